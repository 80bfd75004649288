/*
 * Checks the import and export rules as plain functions, with no app or database.
 * read_import_document turns text into records or refuses the whole document, import_skip_reason
 * then judges one record at a time, to_json writes the report and connections_document_text the
 * export. The split matters: a malformed document yields no records at all, while a well-formed
 * record that breaks a rule costs only itself.
 */
#include <gtest/gtest.h>

#include "commands/catalog/import_export.hpp"

namespace {

using namespace marovent;
using namespace marovent::commands;

// Objects and seven-element arrays may be mixed in one list.
TEST(ImportDocument, ReadsObjectAndArrayElementsIgnoringOtherKeys) {
  auto records = read_import_document(
      R"([{"name":"a","db_type":"mysql","host":"h","port":3306,"database":"ignored","id":"x"},)"
      R"(["b","sqlite","/tmp/b.db",null,null,null,["t1"]],)"
      R"({"db_type":"redis","host":"r","name":null,"tag_ids":null}])");
  ASSERT_TRUE(records) << records.error();
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0].record.port, 3306);
  // Despite its text, this value is kept: fields beyond the basic seven go into details, while an
  // unknown key such as id raises no error.
  EXPECT_EQ((*records)[0].details.database, "ignored");
  EXPECT_EQ((*records)[1].record.tag_ids, (std::vector<std::string>{"t1"}));
  // The array form has no place for the further fields, so they stay unset.
  EXPECT_EQ((*records)[1].details.database, std::nullopt);
  // A null name reads as a missing one and is no parse error; import_skip_reason refuses it later.
  EXPECT_EQ((*records)[2].record.name, std::nullopt);
  EXPECT_EQ(read_import_document("[]")->size(), 0u);
}

// What export_connections writes reads as its list of connections, every non-secret field
// with it.
TEST(ImportDocument, ReadsTheExportDocument) {
  // The leading space is deliberate input: the object form must be recognised after whitespace
  // too.
  auto records = read_import_document(
      R"( {"connections":[{"name":"a","db_type":"postgresql","host":"h","database":"d",)"
      R"("ssh_host":"b","ssh_port":2222,"ssl_mode":"verify-full","favorite":true,)"
      R"("use_keychain":false,"id":"x","created_at":"t"}],"version":1})");
  ASSERT_TRUE(records) << records.error();
  ASSERT_EQ(records->size(), 1u);
  const auto& d = (*records)[0].details;
  EXPECT_EQ(d.database, "d");
  EXPECT_EQ(d.ssh_host, "b");
  EXPECT_EQ(d.ssh_port, 2222);
  EXPECT_EQ(d.ssl_mode, "verify-full");
  EXPECT_EQ(d.favorite, true);
  EXPECT_EQ(d.use_keychain, false);
  EXPECT_EQ(read_import_document(R"({"connections":[],"version":1})")->size(), 0u);
}

// The column is where the reader notices the fault. A missing field shows at the closing brace,
// column 13 of the 13 characters in the first case; a duplicate shows at the end of the second
// key, column 29.
TEST(ImportDocument, RefusesWholeDocumentsWithThePositionedReason) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"version":1})", "invalid JSON: missing field `connections` at line 1 column 13"},
      {R"({"connections":{}})",
       "invalid JSON: invalid type: map, expected a sequence at line 1 column 16"},
      {R"({"connections":[{"db_type":"mysql","host":"h","ssh_port":"22"}]})",
       "invalid JSON: invalid type: string \"22\", expected i64 at line 1 column 62"},
      {R"("text")",
       "invalid JSON: invalid type: string \"text\", expected a sequence at line 1 "
       "column 6"},
      {R"([{"name":"a","host":"h"}])", "invalid JSON: missing field `db_type` at line 1 column 24"},
      {R"([{"name":"a","db_type":"mysql"}])",
       "invalid JSON: missing field `host` at line 1 column 31"},
      {R"([{"db_type":"mysql","db_type":"pg","host":"h"}])",
       "invalid JSON: duplicate field `db_type` at line 1 column 29"},
      {R"([{"db_type":"mysql","host":"h","port":"5432"}])",
       "invalid JSON: invalid type: string \"5432\", expected i64 at line 1 column 44"},
      {R"([{"db_type":"mysql","host":"h","port":5432.5}])",
       "invalid JSON: invalid type: floating point `5432.5`, expected i64 at line 1 column 44"},
      {R"([{"db_type":"mysql","host":"h","tag_ids":[1]}])",
       "invalid JSON: invalid type: integer `1`, expected a string at line 1 column 43"},
      {R"([["a","mysql","h"]])",
       "invalid JSON: invalid length 3, expected struct ImportRecord with 7 elements at line 1 "
       "column 18"},
  };
  for (auto [text, error] : cases) {
    // The texts are compared whole, so a change in wording or position counts as a failure.
    auto r = read_import_document(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), error) << text;
  }
}

TEST(ImportRules, FirstBrokenRuleIsTheReason) {
  // Sets only the fields the rules look at; a port left out stays unset, which is allowed for
  // every type.
  auto with = [](std::optional<std::string> name, std::string db_type, std::string host,
                 std::optional<std::int64_t> port = std::nullopt) {
    ImportRecord r;
    r.name = std::move(name);
    r.db_type = std::move(db_type);
    r.host = std::move(host);
    r.port = port;
    return r;
  };
  // The record with no name, an unknown type and no host reports the name. Types match exactly,
  // without trimming or folding case, hence the two spaces in "invalid db_type:  postgresql".
  // Ports 1 and 65535 are the accepted ends of the range.
  const std::pair<ImportRecord, std::optional<std::string>> cases[] = {
      {with("a", "postgresql", "h", 5432), std::nullopt},
      {with(" ", "sqlite", "/tmp/x.db"), std::nullopt},
      {with("a", "redis", "h", 1), std::nullopt},
      {with("a", "mariadb", "h", 65535), std::nullopt},
      {with(std::nullopt, "nope", ""), "missing or empty name"},
      {with("", "postgresql", "h"), "missing or empty name"},
      {with("a", "PostgreSQL", "h"), "invalid db_type: PostgreSQL"},
      {with("a", " postgresql", "h"), "invalid db_type:  postgresql"},
      {with("a", "sqlite", ""), "missing or empty host"},
      {with("a", "mysql", "h", 0), "port must be an integer between 1 and 65535"},
      {with("a", "mysql", "h", 70000), "port must be an integer between 1 and 65535"},
      {with("a", "mysql", "h", -3306), "port must be an integer between 1 and 65535"},
      // A SQLite file has no port to check.
      {with("a", "sqlite", "/tmp/x.db", 0), std::nullopt},
      {with("a", "sqlite", "/tmp/x.db", 70000), std::nullopt},
  };
  // nullopt means that no rule is broken and the record may go on to the database.
  for (const auto& [record, reason] : cases)
    EXPECT_EQ(import_skip_reason(record), reason) << record.db_type << " " << record.host;
}

TEST(ImportResult, JsonListsCountsThenSkippedRecordsInCamelCase) {
  // Only the imported count and the list are given; the 1 under "skipped" comes from the length of
  // the list.
  ImportResult result{2, {{1, "missing or empty name"}}};
  EXPECT_EQ(
      to_json(result).dump(),
      R"({"imported":2,"skipped":1,"skippedRecords":[{"index":1,"reason":"missing or empty name"}]})");
}

TEST(ConnectionsDocument, EmptyCatalogAndKeyOrderLayout) {
  EXPECT_EQ(connections_document_text({}), "{\n  \"connections\": [],\n  \"version\": 1\n}");
  // The keys go in unsorted, name first, and must come out in alphabetical order from favorite to
  // tag_ids. The name checks that quotes are escaped while non-ASCII letters are written as they
  // are.
  Json c = Json::object();
  c["name"] = "Ünïcode \"quoted\"";
  c["id"] = "i";
  c["tag_ids"] = Json::array();
  c["port"] = nullptr;
  c["favorite"] = true;
  EXPECT_EQ(connections_document_text({c}),
            "{\n  \"connections\": [\n    {\n      \"favorite\": true,\n      \"id\": \"i\",\n"
            "      \"name\": \"Ünïcode \\\"quoted\\\"\",\n      \"port\": null,\n"
            "      \"tag_ids\": []\n    }\n  ],\n  \"version\": 1\n}");
}

}  // namespace
