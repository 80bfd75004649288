/*
 * Tests the helpers that work on a snapshot in memory: the cap on its number of objects, the
 * splitting of a name list and the comparison of two foreign keys. The cap tests build a snapshot
 * of given sizes, let apply_snapshot_cap trim it in place, and read back the sizes, object_count
 * and truncated. No database is opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/schema/compare/snapshot.hpp"

namespace marovent::db::schema_diff {
namespace {

// Only the tables get names, t0 onward, so a test can tell which end of the list was cut.
SchemaSnapshot sized(std::size_t tables, std::size_t views, std::size_t sequences,
                     std::size_t enums) {
  SchemaSnapshot s;
  s.tables.resize(tables);
  for (std::size_t i = 0; i < tables; ++i) s.tables[i].name = "t" + std::to_string(i);
  s.views.resize(views);
  s.sequences.resize(sequences);
  s.enums.resize(enums);
  return s;
}

// The kinds share one budget of 5000, spent on tables, views, sequences and enums in that order.
// With 4990 tables and 20 views, 10 views still fit, and the 3 sequences and 2 enums are dropped.
TEST(SnapshotCap, KeepsTheFirstObjectsInKindOrder) {
  struct Case {
    std::size_t t, v, s, e;      // before
    std::size_t kt, kv, ks, ke;  // kept
    bool truncated;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, false},
      {4997, 1, 1, 1, 4997, 1, 1, 1, false},  // exactly the cap
      {5001, 0, 0, 0, 5000, 0, 0, 0, true},
      {6000, 10, 0, 0, 5000, 0, 0, 0, true},
      {4990, 20, 3, 2, 4990, 10, 0, 0, true},
      {10, 4980, 20, 5, 10, 4980, 10, 0, true},
      {0, 0, 4999, 2, 0, 0, 4999, 1, true},
  };
  for (const auto& c : cases) {
    auto s = sized(c.t, c.v, c.s, c.e);
    apply_snapshot_cap(s);
    SCOPED_TRACE(::testing::Message() << c.t << "/" << c.v << "/" << c.s << "/" << c.e);
    EXPECT_EQ(s.tables.size(), c.kt);
    EXPECT_EQ(s.views.size(), c.kv);
    EXPECT_EQ(s.sequences.size(), c.ks);
    EXPECT_EQ(s.enums.size(), c.ke);
    // object_count is the number kept, not the number found.
    EXPECT_EQ(s.object_count, c.kt + c.kv + c.ks + c.ke);
    EXPECT_EQ(s.truncated, c.truncated);
  }
  auto s = sized(5001, 0, 0, 0);
  apply_snapshot_cap(s);
  EXPECT_EQ(s.tables.back().name, "t4999");  // the last in list order went
}

TEST(SnapshotCap, ColumnsAndKeysAreNotObjects) {
  auto s = sized(5000, 0, 0, 0);
  s.tables[0].columns.resize(300);
  s.tables[0].indexes.resize(10);
  apply_snapshot_cap(s);
  EXPECT_FALSE(s.truncated);
  EXPECT_EQ(s.tables[0].columns.size(), 300u);
}

// Since the separator is a comma with a blank after it, "a,b" stays one name. Parts are trimmed
// and empty ones dropped.
TEST(CsvNames, SplitsOnlyAtCommaBlank) {
  using Names = std::vector<std::string>;
  const std::pair<std::string, Names> cases[] = {
      {"a, b", {"a", "b"}},       {"", {}},
      {"a, , b", {"a", "b"}},     {"a,b", {"a,b"}},
      {"  a  ,  b ", {"a", "b"}}, {"a ,b, c", {"a ,b", "c"}},
      {"one", {"one"}},           {", a, ", {"a"}},
  };
  for (const auto& [text, names] : cases) EXPECT_EQ(csv_names(text), names) << text;
}

TEST(ForeignKeyDefinition, IgnoresSchemaAndName) {
  const SnapshotFk base{"fk", {"a", "b"}, "s", "p", {"x", "y"}, "CASCADE", "NO ACTION"};
  auto same = base;
  same.name = "other";
  same.ref_schema = "elsewhere";
  EXPECT_FALSE(base.definition_differs(same));
  // Pointers to members let one loop alter a single text field at a time, the others staying
  // equal.
  auto members = {&SnapshotFk::ref_table, &SnapshotFk::on_delete, &SnapshotFk::on_update};
  for (auto m : members) {
    auto changed = base;
    changed.*m += "x";
    EXPECT_TRUE(base.definition_differs(changed));
  }
  // Columns pair up with ref_columns by position, so b, a against x, y is another key.
  auto reordered = base;
  reordered.columns = {"b", "a"};
  EXPECT_TRUE(base.definition_differs(reordered));
  auto shorter = base;
  shorter.ref_columns = {"x"};
  EXPECT_TRUE(base.definition_differs(shorter));
}

}  // namespace
}  // namespace marovent::db::schema_diff
