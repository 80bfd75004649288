/*
 * Turns the differences between the domains of two snapshots into report items whose statements
 * bring the target to the source. diff_domains pairs the domains by name: a pair with both sides
 * goes to changed_domain, which adds one item for each property or check that differs, while a
 * domain of the source alone becomes a single added item. Those go straight into out.items; a
 * removal waits in out.domain_removals until append_waiting moves it behind the tables, views and
 * sequences.
 */
#include <utility>

#include "db/schema/compare/diff.hpp"

namespace marovent::db::schema_diff {
namespace {

constexpr std::string_view kBaseTypeNote =
    "PostgreSQL cannot change a domain's base type or collation: create a domain as the source "
    "has it, move the columns to it, and drop this one";

// The clauses of CREATE DOMAIN after its base type, in the order the server prints them.
std::string domain_clauses(const SnapshotDomain& d) {
  // Each clause brings its own leading space, so default 0 with not_null gives " DEFAULT 0 NOT
  // NULL", and a domain with none of the three gives an empty text.
  std::string out;
  if (!d.collation.empty()) out += " COLLATE " + d.collation;
  if (d.default_value) out += " DEFAULT " + *d.default_value;
  if (d.not_null) out += " NOT NULL";
  return out;
}

void changed_domain(DiffItems& out, Dialect dialect, std::string_view qn, const SnapshotDomain& s,
                    const SnapshotDomain& t) {
  // Takes the target's value before the source's. An empty statement list means that no statement
  // can make the change, and it is what adds the base type note, so a new caller that passes {}
  // gets that note too.
  auto changed = [&](std::string_view label, std::string old, std::string new_,
                     std::vector<std::string> statements, bool destructive) {
    std::vector<DiffDetailLine> detail{
        detail_line(std::string(label), std::move(old), std::move(new_))};
    if (statements.empty()) detail.push_back(detail_line("note", "", std::string(kBaseTypeNote)));
    out.items.push_back(
        item("domain", s.name, "changed", std::move(detail), std::move(statements), destructive));
  };
  if (s.base_type != t.base_type) changed("type", t.base_type, s.base_type, {}, true);
  if (s.collation != t.collation) changed("collation", t.collation, s.collation, {}, true);
  // The optionals are compared, not their texts: no default and an empty default differ, though
  // the detail line shows both as "".
  if (s.default_value != t.default_value)
    changed("default", t.default_value.value_or(""), s.default_value.value_or(""),
            {s.default_value ? sql(Sql::domain_default_set, qn, *s.default_value)
                             : sql(Sql::domain_default_dropped, qn)},
            false);
  // The label is the inverse of the field: not_null set is shown as nullable "false".
  if (s.not_null != t.not_null)
    changed("nullable", t.not_null ? "false" : "true", s.not_null ? "false" : "true",
            {sql(Sql::domain_nullability, qn, s.not_null ? "SET NOT NULL" : "DROP NOT NULL")},
            false);
  for (const auto& [name, pair] : merge_by_name(s.checks, t.checks)) {
    const auto [sc, tc] = pair;
    const std::string quoted = quote(dialect, name);
    if (sc && tc && trim_blank(sc->definition) == trim_blank(tc->definition)) continue;
    if (sc && tc) {
      // The old check is dropped first because the new one takes the same name.
      changed("check " + std::string(name), tc->definition, sc->definition,
              {sql(Sql::domain_check_removed, qn, quoted),
               sql(Sql::domain_check_added, qn, quoted, trim_blank(sc->definition))},
              true);
    } else if (sc) {
      changed("check " + std::string(name), "", sc->definition,
              {sql(Sql::domain_check_added, qn, quoted, trim_blank(sc->definition))}, false);
    } else {
      changed("check " + std::string(name), tc->definition, "",
              {sql(Sql::domain_check_removed, qn, quoted)}, true);
    }
  }
}

}  // namespace

// The schema given by diff_snapshots is the target's, so the statements name the domains where
// they will run, even if the source's schema is called something else.
void diff_domains(DiffItems& out, Dialect dialect, std::string_view schema,
                  const SchemaSnapshot& source, const SchemaSnapshot& target) {
  for (const auto& [name, pair] :
       merge_kept_by_name(source.domains, target.domains, source.cut.domains, target.cut.domains)) {
    const auto [s, t] = pair;
    const std::string qn = qualified(dialect, schema, name);
    if (s && t) {
      changed_domain(out, dialect, qn, *s, *t);
    } else if (s) {
      std::vector<std::string> statements{
          sql(Sql::domain_added, qn, s->base_type, domain_clauses(*s))};
      // domain_clauses leaves the checks out, so each follows as a statement of its own, after the
      // one that creates the domain: two checks make an item of three statements.
      for (const auto& c : s->checks)
        statements.push_back(
            sql(Sql::domain_check_added, qn, quote(dialect, c.name), trim_blank(c.definition)));
      out.items.push_back(
          item("domain", std::string(name), "added", {}, std::move(statements), false));
    } else {
      // It goes once no column or view the report removes or changes uses it.
      out.domain_removals.push_back(
          item("domain", std::string(name), "removed", {}, {sql(Sql::domain_removed, qn)}, true));
    }
  }
}

}  // namespace marovent::db::schema_diff
