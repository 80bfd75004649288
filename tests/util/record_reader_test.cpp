/*
 * Checks that JSON is read into records through the field list each record declares, with exact
 * error texts. Most tables run every text twice: once as an already parsed Json value, which has
 * no positions, and once straight from text, where the message ends with a line and column. A
 * record may be written as an object or as an array in declaration order. The later tests add
 * lists, maps, whole documents and types that bring their own read function.
 */
#include "util/record_reader.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace marovent {
namespace {

// Used both nested inside Sample and as the element of lists. Only id is required, yet the array
// form needs both elements, with null for a missing size.
struct Inner {
  std::string id;
  std::optional<std::int64_t> size;

  static auto fields() {
    return record("Inner", field("id", &Inner::id), field("size", &Inner::size));
  }
  static Result<Inner> read(const Json& v) { return read_json<Inner>(v); }
};

// Shaped like the request records: required text, optional integer, a required list, a nested
// optional record, and a trailing flag that is true when left out but refuses null.
struct Sample {
  std::string name;
  std::optional<std::int64_t> port;
  std::vector<std::string> tag_ids;
  std::optional<Inner> inner;
  // A record that leaves the flag out comes out with true, the same as this initial value.
  bool use_keychain = true;

  static auto fields() {
    // The order given here has meaning: it is the order of elements in the array form, and it
    // decides which of several missing fields is named. may_be_absent lets the last field be left
    // out of either form but does not make null acceptable.
    return record("Sample", field("name", &Sample::name), field("port", &Sample::port),
                  field("tag_ids", &Sample::tag_ids), field("inner", &Sample::inner),
                  field("use_keychain", &Sample::use_keychain).may_be_absent());
  }
  static Result<Sample> read(const Json& v) { return read_json<Sample>(v); }
};

// One input with the outcome expected on each of the two ways in. The outcomes are separate
// because some faults, such as a repeated key, can be seen only in the text.
struct Case {
  const char* label;
  std::string text;
  // From the bridge (Json parsed elsewhere, no positions); nullopt: reads successfully.
  std::optional<std::string> bridge_error;
  // From text; nullopt: reads successfully.
  std::optional<std::string> text_error;
};

// The text is also given to Json::parse, so a table may hold only well-formed JSON; a syntax error
// has to be tested on its own. A failed ASSERT leaves just this helper, so the remaining cases of
// the table still run.
void expect_reading(const Case& c, const auto& read_from_json, const auto& read_from_text) {
  SCOPED_TRACE(c.label);
  auto from_text = read_from_text(c.text);
  if (c.text_error) {
    ASSERT_FALSE(from_text) << c.text;
    EXPECT_EQ(from_text.error(), *c.text_error);
  } else {
    EXPECT_TRUE(from_text) << from_text.error();
  }
  auto from_json = read_from_json(Json::parse(c.text));
  if (c.bridge_error) {
    ASSERT_FALSE(from_json) << c.text;
    EXPECT_EQ(from_json.error(), *c.bridge_error);
  } else {
    EXPECT_TRUE(from_json) << from_json.error();
  }
}

// The same message from the bridge and from text, where the text adds the position.
Case both(const char* label, std::string text, std::string error, std::size_t line,
          std::size_t column) {
  return {label, std::move(text), error,
          error + " at line " + std::to_string(line) + " column " + std::to_string(column)};
}
Case reads(const char* label, std::string text) {
  // The two empty braces are empty optionals, meaning that no error is expected either way.
  return {label, std::move(text), {}, {}};
}

TEST(RecordReader, ObjectAndArrayFormsGiveTheReaderTexts) {
  // A wrong scalar is reported at its last character: in {"name":"a","port":"5432" the value fills
  // columns 20 to 25, so 25 is named. A missing field or a wrong array length is reported at the
  // closing bracket, and a duplicate at the closing quote of the second key. Four or five elements
  // are accepted, though the message always speaks of 5. Wrong types are found in the order
  // written, before missing fields or length are judged, so tag_ids is blamed before name when it
  // comes first. That holds for the bridge too, so Json has to keep the written order.
  const Case cases[] = {
      reads("minimal object", R"({"name":"a","tag_ids":[]})"),
      reads("unknown keys, even twice", R"({"name":"a","tag_ids":[],"x":{"y":[1]},"x":2})"),
      reads("null optionals", R"({"name":"a","port":null,"tag_ids":[],"inner":null})"),
      reads("lowest i64", R"({"name":"a","port":-9223372036854775808,"tag_ids":[]})"),
      reads("highest i64", R"({"name":"a","port":9223372036854775807,"tag_ids":[]})"),
      both("missing name", R"({"tag_ids":[]})", "missing field `name`", 1, 14),
      both("missing list", R"({"name":"a"})", "missing field `tag_ids`", 1, 12),
      both("missing fields are named in declaration order", R"({"port":1})", "missing field `name`",
           1, 10),
      // Json drops the first of two equal keys, so only the text can tell.
      {"duplicate", R"({"name":"a","name":"b","tag_ids":[]})", std::nullopt,
       "duplicate field `name` at line 1 column 18"},
      both("port as text", R"({"name":"a","port":"5432","tag_ids":[]})",
           R"(invalid type: string "5432", expected i64)", 1, 25),
      both("port with a fraction", R"({"name":"a","port":5432.0,"tag_ids":[]})",
           "invalid type: floating point `5432.0`, expected i64", 1, 25),
      both("port as boolean", R"({"name":"a","port":true,"tag_ids":[]})",
           "invalid type: boolean `true`, expected i64", 1, 23),
      both("port above i64", R"({"name":"a","port":9223372036854775808,"tag_ids":[]})",
           "invalid value: integer `9223372036854775808`, expected i64", 1, 38),
      both("null flag", R"({"name":"a","tag_ids":[],"use_keychain":null})",
           "invalid type: null, expected a boolean", 1, 44),
      both("null required text", R"({"name":null,"tag_ids":[]})",
           "invalid type: null, expected a string", 1, 12),
      both("a tag that is no string", R"({"name":"a","tag_ids":["x",5]})",
           "invalid type: integer `5`, expected a string", 1, 28),
      both("a list that is no list", R"({"name":"a","tag_ids":"x"})",
           R"(invalid type: string "x", expected a sequence)", 1, 25),
      // A container of the wrong type is reported where it opens.
      both("object for text", R"({"name":{"x":1},"tag_ids":[]})",
           "invalid type: map, expected a string", 1, 9),
      both("the first bad key in the order written", R"({"tag_ids":7,"name":5})",
           "invalid type: integer `7`, expected a sequence", 1, 12),
      both("a string for the record", R"("abc")",
           R"(invalid type: string "abc", expected struct Sample)", 1, 5),
      both("a number for the record", "5", "invalid type: integer `5`, expected struct Sample", 1,
           1),
      both("null for the record", "null", "invalid type: null, expected struct Sample", 1, 4),
      // Array form.
      reads("all five", R"(["a",1,[],null,false])"),
      reads("the flag left off", R"(["a",null,[],{"id":"i"}])"),
      both("too short", R"(["a",1,[]])", "invalid length 3, expected struct Sample with 5 elements",
           1, 10),
      both("empty", "[]", "invalid length 0, expected struct Sample with 5 elements", 1, 2),
      both("too long", R"(["a",1,[],null,true,1])",
           "invalid length 6, expected fewer elements in array", 1, 22),
      both("an element of the wrong type comes first", R"(["a","x",[]])",
           R"(invalid type: string "x", expected i64)", 1, 8),
      both("null flag in the array", R"(["a",1,[],null,null])",
           "invalid type: null, expected a boolean", 1, 19),
      // Nested records report their own texts.
      both("nested missing", R"({"name":"a","tag_ids":[],"inner":{"size":1}})",
           "missing field `id`", 1, 43),
      both("nested wrong type", R"({"name":"a","tag_ids":[],"inner":"x"})",
           R"(invalid type: string "x", expected struct Inner)", 1, 36),
      both("nested array form", R"({"name":"a","tag_ids":[],"inner":["i",2,3]})",
           "invalid length 3, expected fewer elements in array", 1, 42),
      {"nested duplicate", R"({"name":"a","tag_ids":[],"inner":{"id":"i","id":"j"}})", std::nullopt,
       "duplicate field `id` at line 1 column 47"},
  };
  for (const auto& c : cases)
    expect_reading(
        c, [](const Json& v) { return Sample::read(v); },
        [](std::string_view t) { return read_json_text<Sample>(t); });
}

TEST(RecordReader, FillsEveryFieldFromEitherForm) {
  // The keys are not in declaration order here, which must make no difference for an object.
  auto object = Sample::read(
      Json::parse(R"({"tag_ids":["t1","t2"],"name":"n","port":5432,"inner":{"id":"i"}})"));
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->name, "n");
  EXPECT_EQ(object->port, 5432);
  EXPECT_EQ(object->tag_ids, (std::vector<std::string>{"t1", "t2"}));
  ASSERT_TRUE(object->inner);
  EXPECT_EQ(object->inner->id, "i");
  // A field that is left out and one given as null both end as an empty optional.
  EXPECT_EQ(object->inner->size, std::nullopt);
  EXPECT_TRUE(object->use_keychain);  // absent: true

  // The nested record may use the array form as well, independently of the form of the record
  // around it.
  auto array = read_json_text<Sample>(R"(["n", -1, [], ["i", 7], false])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->port, -1);
  EXPECT_EQ(array->inner->size, 7);
  EXPECT_FALSE(array->use_keychain);

  // Port and inner still need their null here, because elements are matched by position; only the
  // trailing flag can simply be dropped.
  auto left_off = read_json_text<Sample>(R"(["n", null, [], null])");
  ASSERT_TRUE(left_off) << left_off.error();
  EXPECT_EQ(left_off->port, std::nullopt);
  EXPECT_TRUE(left_off->use_keychain);

  // Numbers built in code (signed, not parsed) read the same.
  Json built = {{"name", "n"}, {"port", std::int64_t{80}}, {"tag_ids", Json::array()}};
  EXPECT_EQ(Sample::read(built)->port, 80);
}

// Has a field list but no read function, which is enough for read_json and read_json_text.
struct Document {
  std::uint32_t version = 0;
  std::vector<Inner> items;
  std::map<std::string, std::optional<std::int64_t>> ports;
  // Takes a value of any kind, null included, but the key itself must be present.
  Json extra;

  static auto fields() {
    return record("Document", field("version", &Document::version),
                  field("items", &Document::items), field("ports", &Document::ports),
                  field("extra", &Document::extra));
  }
};

TEST(RecordReader, ListsMapsAndOtherNumberTypes) {
  // 4294967295 is the highest u32 and is accepted; one more, or a negative number, is an invalid
  // value, while text is an invalid type. Faults inside a list or map keep the inner message and
  // position: the second item lacks id, so its own closing brace at column 43 is named, not the
  // end of the list. A list given for the map is reported at its opening bracket, column 33.
  const Case cases[] = {
      reads("full", R"({"version":4294967295,"items":[{"id":"a"},["b",1]],
                       "ports":{"pg":5432,"my":null},"extra":{"any":[1,"x"]}})"),
      both("u32 too large", R"({"version":4294967296,"items":[],"ports":{},"extra":0})",
           "invalid value: integer `4294967296`, expected u32", 1, 21),
      both("u32 negative", R"({"version":-1,"items":[],"ports":{},"extra":0})",
           "invalid value: integer `-1`, expected u32", 1, 13),
      both("u32 as text", R"({"version":"1","items":[],"ports":{},"extra":0})",
           R"(invalid type: string "1", expected u32)", 1, 14),
      both("second item bad",
           R"({"version":1,"items":[{"id":"a"},{"size":2}],"ports":{},"extra":0})",
           "missing field `id`", 1, 43),
      both("map member bad", R"({"version":1,"items":[],"ports":{"pg":"x"},"extra":0})",
           R"(invalid type: string "x", expected i64)", 1, 41),
      both("map that is a list", R"({"version":1,"items":[],"ports":[],"extra":0})",
           "invalid type: sequence, expected a map", 1, 33),
      both("any value may be null but not absent", R"({"version":1,"items":[],"ports":{}})",
           "missing field `extra`", 1, 35),
  };
  for (const auto& c : cases)
    expect_reading(
        c, [](const Json& v) { return read_json<Document>(v); },
        [](std::string_view t) { return read_json_text<Document>(t); });

  // The repeated pg is accepted because map keys are data; the same repetition among the fields of
  // a record is an error when read from text.
  auto doc = read_json_text<Document>(
      R"({"version":7,"items":[],"ports":{"pg":1,"pg":2},"extra":{"k":[true]}})");
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(doc->ports.at("pg"), 2);  // in a map, the later key counts
  EXPECT_EQ(doc->extra, Json::parse(R"({"k":[true]})"));
}

TEST(RecordReader, WholeDocumentsFromText) {
  // Here the outermost value is a list, and several texts span lines, so the line number is tested
  // too. In the case with the accented name, 1.5 ends at character 28; counting bytes would give
  // 29.
  const Case cases[] = {
      reads("empty list", "[]"),
      both("an object where a list of records belongs", R"({"a":1})",
           "invalid type: map, expected a sequence", 1, 1),
      both("the bad element's own text", "[\n  {\"id\": \"a\"},\n  {\"id\": 5}\n]",
           "invalid type: integer `5`, expected a string", 3, 10),
      both("short element on its line", "[\n  [\"a\"]\n]",
           "invalid length 1, expected struct Inner with 2 elements", 2, 7),
      // Columns count characters: "héllo" is five.
      both("columns in characters", "[{\"id\": \"h\xC3\xA9llo\", \"size\": 1.5}]",
           "invalid type: floating point `1.5`, expected i64", 1, 28),
      both("missing field at the closing brace", "[{\n  \"size\": 1\n}]", "missing field `id`", 3,
           1),
  };
  for (const auto& c : cases)
    expect_reading(
        c, [](const Json& v) { return read_json<std::vector<Inner>>(v); },
        [](std::string_view t) { return read_json_text<std::vector<Inner>>(t); });

  // Broken syntax is reported with the parser's own message and a single position. It stands
  // outside the table because Json::parse could not take this text.
  EXPECT_EQ(read_json_text<std::vector<Inner>>("[{\"id\":\"a\"}").error(),
            "EOF while parsing a list at line 1 column 11");
}

// A tagged record that picks its variant itself.
struct Tagged {
  // Has no field list; its read function makes the whole decision and returns messages without a
  // position, since a Json value carries none.
  std::string kind;
  static Result<Tagged> read(const Json& v) {
    // This check has to come first: v is const, so looking up a key that is not there could not
    // add it.
    if (!v.is_object() || !v.contains("type")) return fail("missing field `type`");
    auto kind = read_json<std::string>(v["type"]);
    // A type that is not a string keeps the message from the string reader.
    if (!kind) return fail(kind.error());
    if (*kind != "insert") return fail("unknown variant `" + *kind + "`, expected `insert`");
    return Tagged{*kind};
  }
};

struct Holder {
  std::vector<Tagged> changes;
  // The list of Tagged is declared like any other field, so the reader has to find the element's
  // own read function by itself.
  static auto fields() { return record("Holder", field("changes", &Holder::changes)); }
};

TEST(RecordReader, TypesWithTheirOwnReadingFitIn) {
  auto ok = read_json<Holder>(Json::parse(R"({"changes":[{"type":"insert"}]})"));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->changes.at(0).kind, "insert");
  EXPECT_EQ(read_json<Holder>(Json::parse(R"({"changes":[{"type":"drop"}]})")).error(),
            "unknown variant `drop`, expected `insert`");
  // The position is added from outside, at the end of the element that failed: the second object
  // runs from column 31 to 45. Its type value ends at 44, but the reader knows only that the
  // element as a whole was refused.
  EXPECT_EQ(read_json_text<Holder>(R"({"changes":[{"type":"insert"},{"type":"drop"}]})").error(),
            "unknown variant `drop`, expected `insert` at line 1 column 45");
}

}  // namespace
}  // namespace marovent
