/*
 * Checks how JSON is read into a struct that wraps a std::variant, where a tag inside the JSON
 * picks the alternative and the other members fill its fields. The structs describe themselves
 * through static fields() and variants() functions, which the reader works from. The first test
 * sends each text down two routes, as a parsed Json value and as raw text, and expects the same
 * message from both, with a position added on the text route. The later tests look at the values
 * read and at a tagged union nested as a field of another record.
 */
#include "util/tagged_union_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace marovent {
namespace {

// The tag is not a field here: it belongs to the union that lists this record.
struct InsertChange {
  std::string id, table, data;
  static auto fields() {
    return record("Insert", field("id", &InsertChange::id), field("table", &InsertChange::table),
                  field("data", &InsertChange::data));
  }
};
// Cells are plain Json, so a row may mix numbers, nulls and objects, while columns takes strings
// only. Row length is not checked against columns: a row of five cells reads with an empty column
// list.
struct BulkChange {
  std::string id;
  std::vector<std::string> columns;
  std::vector<std::vector<Json>> rows;
  static auto fields() {
    return record("BulkInsert", field("id", &BulkChange::id),
                  field("columns", &BulkChange::columns), field("rows", &BulkChange::rows));
  }
};
// The record name appears in messages after the union's name, as in "struct variant Change::Ddl
// with 2 elements".
struct DdlChange {
  std::string id, sql;
  static auto fields() {
    return record("Ddl", field("id", &DdlChange::id), field("sql", &DdlChange::sql));
  }
};
// The order of the field() calls is the order of the elements in the array form. All three are
// strings, so swapping schema and table here would misplace the values without any type error.
struct DropChange {
  std::string id, schema, table;
  static auto fields() {
    return record("DropTable", field("id", &DropChange::id), field("schema", &DropChange::schema),
                  field("table", &DropChange::table));
  }
};

struct Change {
  std::variant<InsertChange, BulkChange, DdlChange, DropChange> value;
  // The order of the alternatives is the order in which the unknown variant message lists the
  // tags, so a change here must be matched in kUnknown.
  static auto variants() {
    return tagged_union("Change", "type", &Change::value, alternative<InsertChange>("insert"),
                        alternative<BulkChange>("bulk_insert"), alternative<DdlChange>("ddl"),
                        alternative<DropChange>("drop_table"));
  }
  static Result<Change> read(const Json& v) { return read_json<Change>(v); }
};

const char* const kUnknown =
    "unknown variant `{}`, expected one of `insert`, `bulk_insert`, `ddl`, `drop_table`";

// Fills the {} in kUnknown by hand. The placeholder must be present, because replace throws when
// find returns npos.
std::string unknown(const std::string& tag) {
  std::string text = kUnknown;
  return text.replace(text.find("{}"), 2, tag);
}

// Describes the outcome on both routes. With both optionals empty the text reads either way; with
// only text_position set, just the raw text route fails.
struct UnionCase {
  const char* label;
  std::string text;
  std::optional<std::string> error;  // from the bridge; nullopt: reads
  // Appended to error when there is one, otherwise the complete message of the text route. A case
  // that sets error must set this too, as the test dereferences it.
  std::optional<std::string> text_position;
};

TEST(TaggedUnionReader, ChangeRecordTexts) {
  // The column, counted from 1, is that of the last character consumed when the error shows. A
  // wrong tag "DDL" is reported at its closing quote, column 13, and a missing field at the
  // closing brace, when no more members can come. In the array form the lengths leave out the tag,
  // so ["ddl","a"] has length 1. Members the record does not name, such as status, are ignored.
  const UnionCase cases[] = {
      {"insert", R"({"type":"insert","id":"ch-1","table":"t","data":"{}","status":"x"})", {}, {}},
      {"tag anywhere", R"({"id":"ch-1","sql":"SELECT 1","type":"ddl","schema":"s"})", {}, {}},
      {"bulk with any cells",
       R"({"type":"bulk_insert","id":"b","columns":[],"rows":[[1,null,"x",true,{"a":1}]]})",
       {},
       {}},
      {"array form", R"(["drop_table","ch-2","public","t"])", {}, {}},
      {"tag in capitals", R"({"type":"DDL","id":"a","sql":"x"})", unknown("DDL"),
       " at line 1 column 13"},
      {"tag a number", R"({"type":5,"id":"a"})",
       "invalid type: integer `5`, expected variant identifier", " at line 1 column 9"},
      {"no tag", R"({"id":"a","sql":"x"})", "missing field `type`", " at line 1 column 20"},
      {"null", "null", "invalid type: null, expected internally tagged enum Change",
       " at line 1 column 4"},
      {"a field missing", R"({"type":"ddl","id":"a"})", "missing field `sql`",
       " at line 1 column 23"},
      {"object for text", R"({"type":"insert","id":"a","table":"t","data":{}})",
       "invalid type: map, expected a string", " at line 1 column 46"},
      {"null id", R"({"type":"ddl","id":null,"sql":"x"})", "invalid type: null, expected a string",
       " at line 1 column 23"},
      {"rows of numbers", R"({"type":"bulk_insert","id":"b","columns":[],"rows":[1]})",
       "invalid type: integer `1`, expected a sequence", " at line 1 column 53"},
      {"columns with a number", R"({"type":"bulk_insert","id":"b","columns":[1],"rows":[]})",
       "invalid type: integer `1`, expected a string", " at line 1 column 43"},
      {"empty array", "[]", "missing field `type`", " at line 1 column 2"},
      {"array tag a number", R"([1,"a"])", "invalid type: integer `1`, expected variant identifier",
       " at line 1 column 2"},
      {"array too short", R"(["ddl","a"])",
       "invalid length 1, expected struct variant Change::Ddl with 2 elements",
       " at line 1 column 11"},
      {"array too long", R"(["ddl","a","b","c","d"])",
       "invalid length 4, expected fewer elements in array", " at line 1 column 23"},
      {"tag twice", R"({"type":"ddl","id":"a","sql":"x","type":"ddl"})", std::nullopt,
       "duplicate field `type` at line 1 column 39"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A parsed value no longer shows that a key was repeated, so the "tag twice" case succeeds
    // here and fails only on the text route.
    auto from_json = Change::read(Json::parse(c.text));
    auto from_text = read_json_text<Change>(c.text);
    bool text_fails = c.error || c.text_position;
    if (c.error) {
      ASSERT_FALSE(from_json);
      EXPECT_EQ(from_json.error(), *c.error);
    } else {
      EXPECT_TRUE(from_json) << from_json.error();
    }
    if (text_fails) {
      ASSERT_FALSE(from_text);
      EXPECT_EQ(from_text.error(), c.error ? *c.error + *c.text_position : *c.text_position);
    } else {
      EXPECT_TRUE(from_text) << from_text.error();
    }
  }
}

TEST(TaggedUnionReader, PicksTheAlternativeAndItsFields) {
  // After the tag, the elements go to id, schema and table by position.
  auto drop = Change::read(Json::parse(R"(["drop_table","ch-2","public","t"])"));
  ASSERT_TRUE(drop) << drop.error();
  const auto& d = std::get<DropChange>(drop->value);
  EXPECT_EQ(d.id, "ch-2");
  EXPECT_EQ(d.schema, "public");
  EXPECT_EQ(d.table, "t");
  // The array form and the object form read the same record.
  auto same = Change::read(
      Json::parse(R"({"table":"t","schema":"public","id":"ch-2","type":"drop_table"})"));
  ASSERT_TRUE(same);
  EXPECT_EQ(std::get<DropChange>(same->value).table, "t");

  auto bulk = Change::read(Json::parse(
      R"({"type":"bulk_insert","id":"b","columns":["a"],"rows":[[1,null,{"k":[2]}]]})"));
  ASSERT_TRUE(bulk) << bulk.error();
  const auto& b = std::get<BulkChange>(bulk->value);
  // A nested cell must arrive whole, not flattened or turned into text.
  EXPECT_EQ(b.rows.at(0).at(2), Json::parse(R"({"k":[2]})"));
}

// An action tagged by "op" inside a request record, with an alternative that has no fields.
struct CreateAction {
  std::vector<std::string> columns;
  static auto fields() { return record("Create", field("columns", &CreateAction::columns)); }
};
struct DropAction {
  // With no member pointer to deduce the record type from, it has to be named explicitly.
  static auto fields() { return record<DropAction>("Drop"); }
};
struct Action {
  std::variant<CreateAction, DropAction> value;
  static auto variants() {
    return tagged_union("Action", "op", &Action::value, alternative<CreateAction>("create"),
                        alternative<DropAction>("drop"));
  }
};
// A single alternative brings out the third wording of the unknown variant message: one tag stands
// alone, two are joined with "or", and four follow "one of".
struct OnlyAction {
  std::variant<DropAction> value;
  static auto variants() {
    return tagged_union("OnlyAction", "op", &OnlyAction::value, alternative<DropAction>("drop"));
  }
};
// Holds the union as an ordinary field, so its errors have to come up through the enclosing
// record.
struct Params {
  std::string name;
  Action action;
  static auto fields() {
    return record("Params", field("name", &Params::name), field("action", &Params::action));
  }
};

TEST(TaggedUnionReader, NestedActionsTaggedByOp) {
  // The extra member x is ignored even though the chosen alternative has no fields at all.
  auto drop = read_json<Params>(Json::parse(R"({"name":"t","action":{"op":"drop","x":1}})"));
  ASSERT_TRUE(drop) << drop.error();
  EXPECT_TRUE(std::holds_alternative<DropAction>(drop->action.value));

  auto create =
      read_json_text<Params>(R"({"name":"t","action":{"op":"create","columns":["a","b"]}})");
  ASSERT_TRUE(create) << create.error();
  EXPECT_EQ(std::get<CreateAction>(create->action.value).columns.size(), 2u);

  struct Refusal {
    const char* json;
    const char* error;
  };
  // Errors inside the action surface unchanged, without the path to it: a missing op is reported
  // as such, not as a bad action. In ["drop",1] the single element after the tag is already one
  // too many, since that alternative takes none.
  const Refusal refusals[] = {
      {R"({"name":"t","action":{"columns":[]}})", "missing field `op`"},
      {R"({"name":"t","action":{"op":"edit"}})",
       "unknown variant `edit`, expected `create` or `drop`"},
      {R"({"name":"t","action":{"op":"create"}})", "missing field `columns`"},
      {R"({"name":"t"})", "missing field `action`"},
      {R"({"name":"t","action":["drop",1]})", "invalid length 1, expected fewer elements in array"},
  };
  for (const auto& r : refusals) {
    auto read = read_json<Params>(Json::parse(r.json));
    ASSERT_FALSE(read) << r.json;
    EXPECT_EQ(read.error(), r.error);
  }
  EXPECT_EQ(read_json<OnlyAction>(Json::parse(R"({"op":"create"})")).error(),
            "unknown variant `create`, expected `drop`");
}

}  // namespace
}  // namespace marovent
