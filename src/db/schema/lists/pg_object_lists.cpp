/*
 * Holds a table of PostgreSQL object families, each pairing a catalog query with the function that
 * turns its rows into JSON. A caller picks an entry by name or walks the whole span, then passes
 * it to list_pg_objects, which binds the schema if the entry takes one, runs the query and hands
 * the rows to the entry's function. That function maps each row through a *_record function, which
 * reads cells by position. A new family thus needs a record function and an entry in the table,
 * but no new control flow.
 */
#include "db/schema/lists/pg_object_lists.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "db/schema/inspection/pg_row_reader.hpp"
#include "models/json_fields.hpp"
#include "models/pg_objects.hpp"

namespace marovent::db {
namespace {

// Returns a view into the same characters, so it must not outlive the text it was given. Text made
// up only of blanks gives an empty view.
std::string_view trim_blanks(std::string_view s) {
  // The cast matters: std::isspace is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Spells out the contype letter of pg_constraint. The query lets only c, u and x through; another
// letter would come out unchanged rather than fail.
std::string constraint_word(const std::string& letter) {
  if (letter == "c") return "CHECK";
  if (letter == "u") return "UNIQUE";
  if (letter == "x") return "EXCLUSION";
  return letter;
}

// The braces evaluate their cells from left to right, so the first failure kept by the reader is
// that of the lowest column. The column list in column 6 can be NULL: an index made only of
// expressions matches no attribute, so the text reads as "" and splits into an empty list. The
// tablespace in column 8 is absent when the index lies in the database's default one.
IndexInfo index_record(PgRowReader& r) {
  return {r.text(0),
          r.text(1),
          r.text(2),
          r.text(3),
          r.boolean(4),
          r.text(5),
          split_columns_csv(r.text(6)),
          r.optional_integer(7),
          r.optional_text(8)};
}

// Column 3 goes through constraint_word, and the list in column 7 is split as for indexes. A CHECK
// that refers to no column has a NULL there and gets an empty list.
ConstraintInfo constraint_record(PgRowReader& r) {
  return {r.text(0), r.text(1),    r.text(2),    constraint_word(r.text(3)),
          r.text(4), r.boolean(5), r.boolean(6), split_columns_csv(r.text(7))};
}

TriggerInfo trigger_record(PgRowReader& r) {
  return {r.text(0), r.text(1), r.text(2), r.text(3), r.text(4),
          r.text(5), r.text(6), r.text(7), r.text(8)};
}

// The three lists hold argument types, names and modes. They can differ in length, since
// proargtypes covers input arguments only, so don't pair them by index. Where the catalog has no
// names or modes, ARRAY over no rows gives an empty list, not NULL. The query's prokind filter
// must keep aggregates out, because pg_get_functiondef raises an error for them and that would
// fail the whole list.
FunctionInfo function_record(PgRowReader& r) {
  return {r.text(0),      r.text(1), r.text(2),          r.text_list(3), r.text_list(4),
          r.text_list(5), r.text(6), r.optional_text(7), r.text(8)};
}

// The query casts its numbers to text, so they are read as text here. A sequence that has not been
// used yet has no last value and shows "0". Only the exact word "YES" makes the cycle flag true.
SequenceInfo sequence_record(PgRowReader& r) {
  return {r.text(0), r.text(1), r.text(2), r.text(3),
          r.text(4), r.text(5), r.text(6), r.text(7) == "YES"};
}

// The labels arrive in enumsortorder, which is the order in which the type compares them, not the
// alphabetical one.
EnumInfo enum_record(PgRowReader& r) {
  return {r.text(0), r.text(1), r.text_list(2)};
}

ExtensionInfo extension_record(PgRowReader& r) {
  return {r.text(0), r.text(1), r.text(2), r.optional_text(3)};
}

// Taking the record function as a template argument gives each family a plain function of its own,
// whose address fits the `records` pointer of PgObjectList. A capturing lambda would not fit
// there.
template <auto Map>
Result<Json> records_of(const PgResult& rows) {
  auto records = pg_map_rows(rows, Map);
  if (!records) return fail(records.error());
  return to_json_array(*records);
}

// Each query and its record function agree by column position alone, so a column added in the
// middle of a SELECT shifts all later reads. The flag must match the query as well: true exactly
// where $1 appears.
constexpr std::array kLists{
    PgObjectList{
        "indexes", true,
        "SELECT i.relname AS index_name, ns.nspname AS schema, t.relname AS table_name, "
        "pg_get_indexdef(ix.indexrelid) AS definition, ix.indisunique AS is_unique, "
        "am.amname AS method, (SELECT string_agg(a.attname, ', ' ORDER BY ord.ord) FROM "
        "unnest(ix.indkey) WITH ORDINALITY AS ord(attnum, ord) JOIN pg_attribute a ON "
        "a.attrelid = t.oid AND a.attnum = ord.attnum) AS columns, pg_relation_size(i.oid) AS "
        "size_bytes, ts.spcname AS tablespace FROM pg_index ix JOIN pg_class i ON i.oid = "
        "ix.indexrelid JOIN pg_class t ON t.oid = ix.indrelid JOIN pg_namespace ns ON "
        "t.relnamespace = ns.oid JOIN pg_am am ON i.relam = am.oid LEFT JOIN pg_tablespace ts "
        "ON i.reltablespace = ts.oid WHERE ns.nspname = $1 ORDER BY i.relname",
        records_of<index_record>},
    PgObjectList{
        "constraints", true,
        "SELECT c.conname AS name, ns.nspname AS schema, cl.relname AS table_name, "
        "c.contype::text, pg_get_constraintdef(c.oid) AS definition, c.condeferrable, "
        "c.convalidated, (SELECT string_agg(a.attname, ', ' ORDER BY ord.ord) FROM "
        "unnest(c.conkey) WITH ORDINALITY AS ord(attnum, ord) JOIN pg_attribute a ON "
        "a.attrelid = c.conrelid AND a.attnum = ord.attnum) AS columns FROM pg_constraint c "
        "JOIN pg_class cl ON c.conrelid = cl.oid JOIN pg_namespace ns ON cl.relnamespace = "
        "ns.oid WHERE ns.nspname = $1 AND c.contype IN ('c', 'u', 'x') ORDER BY c.conname",
        records_of<constraint_record>},
    PgObjectList{
        "triggers", true,
        "SELECT t.tgname, tn.nspname AS trigger_schema, cn.nspname AS table_schema, c.relname "
        "AS table_name, CASE WHEN t.tgtype::int2 & 4 = 4 THEN 'INSERT' WHEN t.tgtype::int2 & 8 "
        "= 8 THEN 'DELETE' WHEN t.tgtype::int2 & 16 = 16 THEN 'UPDATE' WHEN t.tgtype::int2 & 32 "
        "= 32 THEN 'TRUNCATE' ELSE 'UNKNOWN' END AS event, CASE WHEN t.tgtype::int2 & 2 = 2 "
        "THEN 'BEFORE' WHEN t.tgtype::int2 & 64 = 64 THEN 'INSTEAD OF' ELSE 'AFTER' END AS "
        "timing, CASE WHEN t.tgtype::int2 & 1 = 1 THEN 'ROW' "
        "ELSE 'STATEMENT' END AS orientation, pg_get_triggerdef(t.oid) AS definition, "
        "t.tgenabled::text FROM pg_trigger t JOIN pg_class c ON t.tgrelid = c.oid JOIN "
        "pg_namespace cn ON c.relnamespace = cn.oid CROSS JOIN LATERAL (SELECT nspname FROM "
        "pg_namespace WHERE oid = (SELECT pronamespace FROM pg_proc WHERE oid = t.tgfoid)) tn "
        "WHERE cn.nspname = $1 AND NOT t.tgisinternal ORDER BY t.tgname",
        records_of<trigger_record>},
    PgObjectList{
        "functions", true,
        "SELECT p.proname, n.nspname, pg_catalog.format_type(p.prorettype, NULL) AS "
        "return_type, ARRAY(SELECT unnest(p.proargtypes::regtype[]::text[])) AS arg_types, "
        "ARRAY(SELECT unnest(p.proargnames::text[])) AS arg_names, ARRAY(SELECT "
        "unnest(p.proargmodes::text[])) AS arg_modes, l.lanname, pg_get_functiondef(p.oid) AS "
        "source, p.prokind::text FROM pg_proc p JOIN pg_namespace n ON p.pronamespace = n.oid "
        "JOIN pg_language l ON p.prolang = l.oid WHERE n.nspname = $1 AND p.prokind IN ('f', "
        "'p') ORDER BY p.proname",
        records_of<function_record>},
    PgObjectList{
        "sequences", true,
        // The schema comes back as bound; the last value is looked up by the quoted name, so
        // mixed-case names and schemas off the search path resolve.
        "SELECT s.sequence_name, $1::text, COALESCE(s.start_value::text, '1'), "
        "COALESCE(s.minimum_value::text, '1'), COALESCE(s.maximum_value::text, "
        "'9223372036854775807'), COALESCE(s.increment::text, '1'), "
        "COALESCE(pg_catalog.pg_sequence_last_value(format('%I.%I', s.sequence_schema, "
        "s.sequence_name)::regclass)::text, '0'), COALESCE(s.cycle_option::text, 'NO') FROM "
        "information_schema.sequences s WHERE s.sequence_schema = $1::text ORDER BY "
        "s.sequence_name",
        records_of<sequence_record>},
    PgObjectList{
        "enums", true,
        "SELECT t.typname, n.nspname, ARRAY(SELECT e.enumlabel FROM pg_enum e WHERE "
        "e.enumtypid = t.oid ORDER BY e.enumsortorder) AS labels FROM pg_type t JOIN "
        "pg_namespace n ON t.typnamespace = n.oid WHERE t.typtype = 'e' AND n.nspname = $1 "
        "ORDER BY t.typname",
        records_of<enum_record>},
    PgObjectList{
        "extensions", false,
        "SELECT e.extname, n.nspname, e.extversion::text, pg_catalog.obj_description(e.oid, "
        "'pg_extension') AS comment FROM pg_extension e JOIN pg_namespace n ON e.extnamespace "
        "= n.oid ORDER BY e.extname",
        records_of<extension_record>},
};

}  // namespace

// The array lives as long as the program, so the span, and the pointers that find_pg_object_list
// returns, stay valid.
std::span<const PgObjectList> pg_object_lists() {
  return kLists;
}

// Compares the name exactly and returns null for an unknown family, which the caller must check
// before calling list_pg_objects.
const PgObjectList* find_pg_object_list(std::string_view family) {
  auto found = std::find_if(kLists.begin(), kLists.end(),
                            [&](const PgObjectList& list) { return list.family == family; });
  return found == kLists.end() ? nullptr : &*found;
}

Result<Json> list_pg_objects(PgLive::Session& session, const PgObjectList& list,
                             const std::string& schema) {
  std::vector<PgParam> params;
  // The server rejects a parameter count that differs from the query's. Extensions take no schema,
  // so for them the argument is ignored and the list covers the whole database.
  if (list.takes_schema) params.emplace_back(schema);
  auto rows = pg_exec(session.conn(), list.query, params);
  if (!rows) return fail(rows.error());
  return list.records(*rows);
}

// Walks the text once and counts open parentheses, so that commas inside a call do not split it.
// "a, lower(b, c)" is cut at the first comma, where the depth is 0; the second comma is met at
// depth 1 and kept, giving "a" and "lower(b, c)".
std::vector<std::string> split_columns_csv(std::string_view text) {
  std::vector<std::string> items;
  text = trim_blanks(text);
  if (text.empty()) return items;
  int depth = 0;
  std::string current;
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      // The trimmed view points into `current`, so the item has to be copied into the list before
      // `current` is cleared.
      items.emplace_back(trim_blanks(current));
      current.clear();
      continue;
    }
    current += c;
  }
  // An empty last item is dropped, while an empty one in the middle stays: "a," gives "a", but
  // "a,,b" gives "a", "" and "b".
  if (auto last = trim_blanks(current); !last.empty()) items.emplace_back(last);
  return items;
}

}  // namespace marovent::db
