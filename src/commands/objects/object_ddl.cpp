#include <fmt/format.h>

#include "commands/objects/frame.hpp"
#include "commands/objects/inspection.hpp"
#include "commands/schema/table_ddl.hpp"
#include "db/schema/objects/existing_ddl.hpp"
#include "db/schema/objects/inspection_sql.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/pg/transaction.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace marovent::commands {
namespace {

// The DDL text from the one row of the kind's query.
std::string ddl_of_row(db::DdlRow form, db::PgRowReader& r, const db::ObjectKey& key) {
  using db::DdlRow;
  switch (form) {
    case DdlRow::Statement:
      return r.text(0);
    case DdlRow::View:
      return db::view_ddl(key.schema, key.name, r.text(0));
    case DdlRow::MaterializedView:
      return db::matview_ddl(key.schema, key.name, r.text(0));
    case DdlRow::Sequence:
      // The current value is not part of the statement.
      return db::sequence_ddl({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), "",
                               ascii_iequals(r.text(6), "yes")});
    case DdlRow::Enum:
      return db::enum_ddl({r.text(0), r.text(1), r.text_list(2)});
    case DdlRow::Extension:
      return db::extension_ddl({r.text(0), r.text(1), r.text(2), std::nullopt});
    case DdlRow::Constraint:
      return db::constraint_ddl({r.text(0), r.text(1), r.text(2), "", r.text(3), false, false, {}});
  }
  return {};
}

// The one row of a DDL query, read with an empty search path as pg_dump reads the catalog: the
// server then writes every name it prints qualified, so the text means the same on whatever
// session it runs. The setting lives in a transaction of its own (a savepoint inside the user's)
// that is undone afterwards, so the session keeps its own search path.
Result<db::PgResult> qualified_row(db::PgLive::Session& session,
                                   const db::PgLookupStatement& statement) {
  auto scope = db::PgTransaction::begin(session.conn(), db::PgTransaction::Access::ReadOnly);
  if (!scope) return fail(db::sanitize_error(scope.error()));
  if (auto set = pg_rows(session, "SET LOCAL search_path = ''"); !set)
    return fail(std::move(set.error()));
  return pg_row(session, statement.sql, statement.params);
}

}  // namespace

Result<Json> get_object_ddl(AppState& state, AppHandle& app, const std::string& connection_id,
                            const std::string& schema, const std::string& object_type,
                            const std::string& name,
                            const std::optional<std::vector<std::string>>& argument_types,
                            const std::optional<std::string>& table) {
  // The spellings the object search and the explorer use go to the routine of every engine.
  if (object_type == "table" || object_type == "TABLE")
    return get_table_ddl(state, app, connection_id, schema, name);
  const std::string kind = unicode_lower(object_type);
  const db::ObjectKey key{schema, name, argument_types, table};
  return with_postgres(state, connection_id, refused("Copy-as-DDL is PostgreSQL-only"),
                       [&](db::PgLive::Session& session) -> Result<Json> {
                         if (kind == "table") return fail("table DDL uses get_table_ddl");
                         auto lookup = db::pg_object_ddl_lookup(kind, key);
                         if (!lookup)
                           return fail(fmt::format("Unsupported object type for DDL: {}", kind));
                         if (auto fit = lookup_names_fit({schema, name, table}); !fit)
                           return fail(std::move(fit.error()));
                         auto row = qualified_row(session, lookup->statement);
                         if (!row) return fail(std::move(row.error()));
                         db::PgRowReader reader(*row, 0);
                         std::string text = ddl_of_row(lookup->row, reader, key);
                         if (reader.error) return fail(reading_failed(*reader.error));
                         return Json(std::move(text));
                       });
}

}  // namespace marovent::commands
