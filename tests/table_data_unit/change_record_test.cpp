/*
 * Pins how Change::read turns one JSON value into a typed change or refuses it with an exact text.
 * A change comes either as an object tagged by its type member or as an array with the tag first
 * and the fields after it in declared order. The first test runs a table of inputs and compares
 * only success or the error text; the second looks inside the variant to see that the values
 * arrive unaltered.
 */
#include "models/change.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace marovent {
namespace {

// The tag is echoed as it was given, so UPDATE is refused with its capitals kept. The expected
// names are part of the text in this order, so a new kind of change alters this string too.
std::string unknown(const std::string& tag) {
  return "unknown variant `" + tag +
         "`, expected one of `update`, `insert`, `delete`, `alter_table`, `bulk_insert`, "
         "`drop_table`, `empty_table`, `ddl`, `rebuild_table`";
}

// The given count leaves out the tag: ["ddl","ch-3"] holds one of the two Ddl fields, hence 1 and
// 2. An array with too many elements gets another text, which its case spells out.
std::string short_array(const std::string& variant, int given, int fields) {
  return "invalid length " + std::to_string(given) +
         ", expected struct variant Change::" + variant + " with " + std::to_string(fields) +
         " elements";
}

TEST(ChangeRecord, ReadsOrRefusesWithTheReadersTexts) {
  // Kept without its braces so that a case can append further members before closing the object.
  const std::string update =
      R"("type":"update","id":"ch-1","schema":"public","table":"t","primary_key":"{\"id\":7}",)"
      R"("old_data":"{\"name\":\"a\"}","new_data":"{\"name\":\"x\"}")";
  struct Case {
    const char* label;
    std::string json;
    std::optional<std::string> error;  // nullopt: reads
  };
  // Where several fields are missing, declared order decides: the insert that has only data also
  // lacks schema and table, yet id is the one reported. A delete reads with four fields after the
  // tag, because the fifth is optional, but the text for a short array still says 5.
  const Case cases[] = {
      {"update", "{" + update + "}", {}},
      {"extra members ignored", "{" + update + R"(,"status":"pending","description":"d"})", {}},
      {"ddl ignores schema and table",
       R"({"type":"ddl","id":"a","sql":"x","schema":1,"table":[]})",
       {}},
      {"rebuild", R"({"type":"rebuild_table","id":"a","sql":"x;y"})", {}},
      {"tag in capitals", R"({"type":"UPDATE","id":"a"})", unknown("UPDATE")},
      {"tag a number", R"({"type":3,"id":"a"})",
       "invalid type: integer `3`, expected variant identifier"},
      {"no tag", R"({"id":"a","sql":"x"})", "missing field `type`"},
      {"primary key as an object",
       R"({"type":"delete","id":"a","schema":"s","table":"t","primary_key":{"id":1}})",
       "invalid type: map, expected a string"},
      {"null id", R"({"type":"drop_table","id":null,"schema":"s","table":"t"})",
       "invalid type: null, expected a string"},
      {"alter without rollback_sql",
       R"({"type":"alter_table","id":"a","schema":"s","table":"t","sql":"x"})",
       "missing field `rollback_sql`"},
      {"alter with empty rollback_sql",
       R"({"type":"alter_table","id":"a","schema":"s","table":"t","sql":"x","rollback_sql":""})",
       {}},
      {"first missing field in declared order", R"({"type":"insert","data":"{}"})",
       "missing field `id`"},
      {"bulk empty",
       R"({"type":"bulk_insert","id":"b","schema":"s","table":"t","columns":[],"rows":[]})",
       {}},
      {"bulk rows of numbers",
       R"({"type":"bulk_insert","id":"b","schema":"s","table":"t","columns":[],"rows":[1]})",
       "invalid type: integer `1`, expected a sequence"},
      {"bulk columns with a number",
       R"({"type":"bulk_insert","id":"b","schema":"s","table":"t","columns":[1],"rows":[]})",
       "invalid type: integer `1`, expected a string"},
      {"empty array", "[]", "missing field `type`"},
      {"array ddl", R"(["ddl","ch-3","SELECT 1"])", {}},
      {"array ddl too short", R"(["ddl","ch-3"])", short_array("Ddl", 1, 2)},
      {"array ddl too long", R"(["ddl","a","b","c","d"])",
       "invalid length 4, expected fewer elements in array"},
      {"array update short", R"(["update"])", short_array("Update", 0, 6)},
      {"array insert short", R"(["insert"])", short_array("Insert", 0, 4)},
      // A delete may leave out the row it saw, in either form.
      {"array delete short", R"(["delete"])", short_array("Delete", 0, 5)},
      {"array delete without the row seen", R"(["delete","ch-1","s","t","{}"])", {}},
      {"array delete with the row seen", R"(["delete","ch-1","s","t","{}","{\"a\":1}"])", {}},
      {"delete without the row seen",
       R"({"type":"delete","id":"ch-1","schema":"s","table":"t","primary_key":"{}"})",
       {}},
      {"delete with a row seen that is no text",
       R"({"type":"delete","id":"ch-1","schema":"s","table":"t","primary_key":"{}",)"
       R"("old_data":{}})",
       "invalid type: map, expected a string"},
      {"array alter short", R"(["alter_table"])", short_array("AlterTable", 0, 5)},
      {"array bulk short", R"(["bulk_insert"])", short_array("BulkInsert", 0, 5)},
      {"array drop short", R"(["drop_table"])", short_array("DropTable", 0, 3)},
      {"array empty short", R"(["empty_table"])", short_array("EmptyTable", 0, 3)},
      {"array rebuild short", R"(["rebuild_table"])", short_array("RebuildTable", 0, 2)},
      {"null", "null", "invalid type: null, expected internally tagged enum Change"},
      {"string", R"("update")",
       "invalid type: string \"update\", expected internally tagged enum Change"},
      {"number", "5", "invalid type: integer `5`, expected internally tagged enum Change"},
      {"boolean", "true", "invalid type: boolean `true`, expected internally tagged enum Change"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Json::parse runs first, so each input has to be valid JSON; the refusals compared below come
    // from the reader alone.
    auto read = Change::read(Json::parse(c.json));
    if (c.error) {
      // A wrongly accepted input ends the whole test here, before error() is asked of a result
      // that holds a value.
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), *c.error);
    } else {
      // The streamed error() is evaluated only when the expectation fails, so a successful read
      // never reaches it.
      EXPECT_TRUE(read) << read.error();
    }
  }
}

TEST(ChangeRecord, KeepsTheTextsAndValuesAsGiven) {
  auto update = Change::read(Json::parse(
      R"({"type":"update","id":"ch-1","schema":"public","table":"t","primary_key":"{\"id\":7}",)"
      R"("old_data":"not json","new_data":"{\"name\":\"x\"}"})"));
  ASSERT_TRUE(update) << update.error();
  // std::get throws if the reader chose another alternative, so this line also checks that the tag
  // picked the right type.
  const auto& u = std::get<UpdateChange>(update->value);
  EXPECT_EQ(u.primary_key, R"({"id":7})");
  // Row texts are not parsed while reading, so even one that is no JSON is kept as it stands.
  EXPECT_EQ(u.old_data, "not json");
  EXPECT_EQ(u.new_data, R"({"name":"x"})");

  auto bulk = Change::read(
      Json::parse(R"({"type":"bulk_insert","id":"b","schema":"s","table":"t","columns":["a"],)"
                  R"("rows":[[1,null,"x",true,{"k":1}]]})"));
  ASSERT_TRUE(bulk) << bulk.error();
  // Comparing Json values rather than text shows that null, the boolean and the nested object keep
  // their JSON types inside a row.
  EXPECT_EQ(std::get<BulkInsertChange>(bulk->value).rows.at(0),
            Json::parse(R"([1,null,"x",true,{"k":1}])").get<std::vector<Json>>());

  auto array = Change::read(Json::parse(R"(["drop_table","ch-2","public","t"])"));
  auto object = Change::read(
      Json::parse(R"({"type":"drop_table","id":"ch-2","schema":"public","table":"t"})"));
  ASSERT_TRUE(array && object);
  const auto& a = std::get<DropTableChange>(array->value);
  const auto& o = std::get<DropTableChange>(object->value);
  // Tying the three fields compares both forms without needing an equality operator on the change
  // type itself.
  EXPECT_EQ(std::tie(a.id, a.schema, a.table), std::tie(o.id, o.schema, o.table));
}

}  // namespace
}  // namespace marovent
