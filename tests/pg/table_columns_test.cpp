#include <gtest/gtest.h>

#include <map>

#include "db/schema/inspection/pg_columns_query.hpp"
#include "drivers/pg/query.hpp"
#include "schema_app.hpp"

namespace marovent {
namespace {

class PgTableColumns : public PgSchemaTest {
 protected:
  Json columns(const std::string& schema, const std::string& table) {
    return ok("get_table_columns", {{"connectionId", "pg"}, {"schema", schema}, {"table", table}});
  }
};

// name, data_type, is_nullable, is_pk, fk_ref, default_value; always editable, never generated.
Json column(const std::string& name, const std::string& type, bool nullable, bool pk,
            Json fk_ref = nullptr, Json default_value = nullptr) {
  return column_json(name, type, nullable, pk, fk_ref, default_value, true, false);
}

TEST_F(PgTableColumns, ColumnsWithTheirKeysTypesAndDefaults) {
  struct Case {
    const char* table;
    Json expected;
  };
  std::vector<Case> cases{
      // A composite foreign key: each column once, paired by position.
      {"c",
       {column("x", "integer", false, true), column("a", "integer", true, false, {"p", "a"}),
        column("b", "integer", true, false, {"p", "b"})}},
      // Two foreign keys on r: the one whose name sorts first. Enum, citext and ltree columns
      // report their type's name.
      {"t2",
       {column("id", "integer", false, true), column("r", "integer", true, false, {"q", "k"}),
        column("feeling", "mood", false, false), column("note", "citext", true, false),
        column("path", "ltree", true, false),
        column("amount", "numeric", true, false, nullptr, "0")}},
      // A foreign key named like q's primary key neither makes r a key nor points elsewhere.
      {"t3", {column("r", "integer", true, false, {"q", "id"})}},
      {"p", {column("a", "integer", false, true), column("b", "integer", false, true)}},
      {"no_such_table", Json::array()},
  };
  for (const auto& c : cases) EXPECT_EQ(columns("cols", c.table), c.expected) << c.table;
  EXPECT_EQ(columns("no_such_schema", "c"), Json::array());
}

TEST_F(PgTableColumns, OutgoingForeignKeysWithTheirDefinitions) {
  auto live = std::get<std::shared_ptr<db::PgLivePool>>(*state->pools.lock()->get("pg"));
  auto lease = live->acquire();
  auto rows = db::pg_exec(lease.session().conn(), db::pg_table_fk_out_query(), {"cols", "t2"});
  ASSERT_TRUE(rows) << rows.error();
  std::map<std::string, std::string> keys;
  for (int row = 0; row < rows->rows(); ++row)
    keys[rows->text(row, 0).value().value()] = rows->text(row, 1).value().value();
  EXPECT_EQ(keys, (std::map<std::string, std::string>{
                      {"aa_r", "FOREIGN KEY (r) REFERENCES cols.q(k)"},
                      {"zz_r", "FOREIGN KEY (r) REFERENCES cols.q(id)"}}));
}

}  // namespace
}  // namespace marovent
