/*
 * Compares two ways of writing a JSON document with sorted keys and the last repeat kept: the
 * direct path of append_json_document_text, from text to text, and the value path, which parses
 * first and then writes. Fixed tables cover accepted and refused spellings, and a seeded generator
 * adds random documents. The direct path must match the value path byte for byte or return false
 * with the output untouched. In both cases write_json_document has to end with the value path's
 * text.
 */
#include "util/json_document_text.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "util/json_document.hpp"
#include "util/json_writer.hpp"
#include "util/utf8.hpp"

namespace marovent {
namespace {

// What the cells wrote before the direct path: the parsed value, or null.
std::string through_value(std::string_view text) {
  auto document = parse_json_document(text);
  return document ? json_text(*document) : "null";
}

// Uses the entry point that writes something for every text, where append_json_document_text may
// decline.
std::string direct(std::string_view text) {
  std::string out;
  JsonWriter writer(out);
  write_json_document(writer, text);
  return out;
}

// Objects and arrays take turns from the outside in: nested(4) is {"k":[{"k":[]}]}.
std::string nested(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += i % 2 ? "[" : "{\"k\":";
  for (std::size_t i = depth; i-- > 0;) text += i % 2 ? "]" : "}";
  return text;
}

// An object long enough to be sorted by more than insertion, each of its few keys repeated.
std::string many_repeats() {
  std::string text = "{";
  // The index i * 7 % 5 runs through 0, 2, 4, 1, 3, so the keys come as q, z, w, a, x over and
  // over, twelve times each. Only the last round, 55 to 59, may survive:
  // {"a":58,"q":55,"w":57,"x":59,"z":56}.
  for (int i = 0; i < 60; ++i)
    text += (i ? ",\"" : "\"") + std::string(1, "qazxw"[i * 7 % 5]) + "\":" + std::to_string(i);
  return text + "}";
}

// Documents the direct path writes itself, byte for byte as the value would be written.
TEST(JsonDocumentText, WritesWhatTheParsedValueWrites) {
  const std::string cases[] = {
      R"({"b":1,"a":2})",
      R"({"a":1,"a":2})",
      R"({"a":1,"b":0,"a":{"z":1,"Z":2,"z":3}})",
      R"({"qty": 7, "note": null, "tags": ["a", "b"]})",
      R"([{"a9":0,"a10":1}, [], {}, {"":1,"":2}])",
      R"({"é":1,"z":2,"😀":3,"e":4})",
      R"({"a":1,"\u0061":2,"ab":3,"a\u0000":4,"a\u0000b":5})",
      R"({"\n":1,"A":2,"\"":3,"\\":4,"\/":5})",
      " \t\r\n{ \"b\" : [ 1 , 2 ] , \"a\" : { } } \n",
      R"("text")",
      R"("\u0000\u001f\u007f\u0080\u00e9\u20ac\ud83d\ude00\uD83D\uDE00")",
      R"("\b\f\n\r\t\"\\\/ plain / slash")",
      R"("\u0008\u0009\u000a\u000c\u000d\u0022\u005c\u002f")",
      "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F\"",
      "0",
      "-0",
      "-0.0",
      "0.0",
      "0e5",
      "1.50",
      "-1.5E+3",
      "1e-7",
      "123456789012345678",
      "1234567890123456789",
      "-123456789012345678",
      "9223372036854775807",
      "-9223372036854775808",
      "-9223372036854775809",
      "18446744073709551615",
      "18446744073709551616",
      "123456789012345678901234567890",
      "1e300",
      "1.7976931348623157e308",
      "4.9e-324",
      "2.2250738585072014e-308",
      "1e-320",
      "0.1",
      "100",
      "1E2",
      "12.5e-1",
      "true",
      "false",
      "null",
      "[true,false,null]",
      R"({"x":[{"c":1,"b":2,"a":3},{"b":{"y":1,"x":2}}],"w":{"b":1,"a":1,"b":2}})",
      nested(kMaxJsonDocumentDepth),
      many_repeats(),
  };
  for (const auto& text : cases) {
    // The bracket stands for output that is already there: the function must append after it and
    // leave it alone.
    std::string out = "[";
    ASSERT_TRUE(append_json_document_text(out, text)) << text;
    EXPECT_EQ(out, "[" + through_value(text)) << text;
  }
}

// Texts that the value path refuses or that are left to it come out as they did: the direct
// path declines them and leaves the output as it was.
TEST(JsonDocumentText, DeclinesWhatItCannotVouchFor) {
  // Not all of these break the grammar: 1e400 is well formed but too large for a double, so it
  // ends as null. The text with a trailing zero byte is given its length of 4, as the literal
  // would otherwise lose that byte.
  const std::string cases[] = {
      "",
      " ",
      "{",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\":1} x",
      "'a'",
      "{\"a\" 1}",
      "{1:2}",
      "\"\xFF\"",
      "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"a\x01\"",
      "\"\\ud83d\"",
      "\"\\ud83dx\"",
      "\"\\ud83d\\u0041\"",
      "\"\\ude00\"",
      "\"\\u12\"",
      "\"\\x\"",
      "\"open",
      "01",
      "-",
      "1.",
      ".5",
      "1e",
      "+1",
      "1e400",
      "-1e400",
      "NaN",
      "tru",
      "nul",
      "truex",
      std::string("[1]\0", 4),
      "\xEF\xBB\xBF{}",
      "[1] [2]",
      nested(kMaxJsonDocumentDepth + 1),
      std::string(100'000, '[') + std::string(100'000, ']'),
  };
  for (const auto& text : cases) {
    std::string out = "[1,";
    bool taken = append_json_document_text(out, text);
    // Taking a text is fine as long as the result agrees with the value path; declining is fine
    // only if nothing was appended, since the caller goes on with the same output.
    if (taken)
      EXPECT_EQ(out, "[1," + through_value(text)) << text;
    else
      EXPECT_EQ(out, "[1,") << text;
    // Holds whichever way the branch above went, so a declined text must still be written in full,
    // as null when the parser refuses it.
    EXPECT_EQ(direct(text), through_value(text)) << text;
  }
  std::string untouched;
  EXPECT_FALSE(append_json_document_text(untouched, "1e400"));
  EXPECT_EQ(direct("1e400"), "null");
  EXPECT_EQ(direct(nested(kMaxJsonDocumentDepth + 1)), "null");
}

TEST(JsonDocumentText, TakesItsPlaceAmongTheWritersValues) {
  std::string out;
  JsonWriter writer(out);
  // Each write must count as exactly one value for the writer, also when it becomes null;
  // otherwise the commas between elements or the pairing of keys and values would go wrong.
  writer.begin_array();
  write_json_document(writer, R"({"b":1,"a":[2]})");
  write_json_document(writer, "not json");
  write_json_document(writer, "1e400");
  writer.begin_object();
  writer.key("k");
  write_json_document(writer, " 5 ");
  writer.key("l");
  write_json_document(writer, R"({"y":{"b":0,"a":1}})");
  writer.end_object();
  writer.end_array();
  EXPECT_EQ(out, R"([{"a":[2],"b":1},null,null,{"k":5,"l":{"y":{"a":1,"b":0}}}])");
}

// Random documents in every spelling the grammar allows, some of them broken on purpose: the
// direct path must write exactly what the value path writes, or decline.
class DocumentSpeller {
 public:
  // With the same standard library, one seed gives the same run of documents, so a failing text
  // comes up again on the next run.
  explicit DocumentSpeller(std::uint32_t seed) : random_(seed) {}

  std::string document() {
    std::string text;
    space(text);
    value(text, 0);
    space(text);
    // About one text in ten is altered, and an altered text may still be valid, for instance when
    // one digit replaces another. That is why the test asks the value path for the right answer
    // instead of expecting a refusal.
    if (chance(10)) break_one_byte(text);
    return text;
  }

 private:
  bool chance(int percent) { return pick(100) < percent; }
  // Gives 0 to n - 1, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  void space(std::string& text) {
    static constexpr char kSpace[] = {' ', '\t', '\n', '\r'};
    while (chance(20)) text += kSpace[pick(4)];
  }

  void value(std::string& text, int depth) {
    // From depth 5 on only kinds 0 to 5 are drawn, none of which opens an array or object. This
    // ends the recursion, with at most five containers inside one another.
    int kind = pick(depth < 5 ? 8 : 6);
    switch (kind) {
      case 0:
        text += pick(2) ? "true" : "false";
        return;
      case 1:
        text += "null";
        return;
      // Numbers and strings have two kinds each, which makes them twice as likely as null or a
      // boolean.
      case 2:
      case 3:
        number(text);
        return;
      case 4:
      case 5:
        string(text, false);
        return;
      case 6: {
        text += '[';
        int n = pick(5);
        for (int i = 0; i < n; ++i) {
          if (i) text += ',';
          space(text);
          value(text, depth + 1);
          space(text);
        }
        // The loop writes the space around elements, so an empty array needs its own chance of
        // space between the brackets.
        if (n == 0) space(text);
        text += ']';
        return;
      }
      default: {
        text += '{';
        int n = pick(7);
        for (int i = 0; i < n; ++i) {
          if (i) text += ',';
          space(text);
          string(text, true);
          space(text);
          text += ':';
          space(text);
          value(text, depth + 1);
          space(text);
        }
        if (n == 0) space(text);
        text += '}';
        return;
      }
    }
  }

  void number(std::string& text) {
    if (chance(30)) {
      // Random digits would seldom hit these: the 64-bit integer limits and their neighbours, the
      // largest and smallest doubles, numbers just past them that overflow or round to zero, and
      // several spellings of zero.
      static const char* const kEdges[] = {"0",
                                           "-0",
                                           "0.0",
                                           "-0.0",
                                           "1.50",
                                           "1e400",
                                           "1e-400",
                                           "9223372036854775807",
                                           "-9223372036854775808",
                                           "-9223372036854775809",
                                           "18446744073709551615",
                                           "18446744073709551616",
                                           "99999999999999999999999",
                                           "4.9e-324",
                                           "2e-324",
                                           "1.7976931348623157e308",
                                           "1.7976931348623159e308",
                                           "0.1",
                                           "1e16",
                                           "1e-5",
                                           "9.999999999999999e15",
                                           "123.456e-2"};
      text += kEdges[pick(sizeof kEdges / sizeof *kEdges)];
      return;
    }
    if (chance(30)) text += '-';
    // One to 22 digits, where the largest unsigned 64-bit integer has 20, so some numbers cannot
    // be held as integers. The first digit is 1 to 9 because JSON forbids a leading zero.
    int digits = 1 + pick(22);
    text += static_cast<char>('1' + pick(9));
    for (int i = 1; i < digits; ++i) text += static_cast<char>('0' + pick(10));
    if (chance(40)) {
      text += '.';
      int fraction = 1 + pick(8);
      for (int i = 0; i < fraction; ++i) text += static_cast<char>('0' + pick(10));
    }
    if (chance(25)) {
      text += pick(2) ? 'e' : 'E';
      int sign = pick(3);
      if (sign == 1) text += '+';
      if (sign == 2) text += '-';
      // Exponents reach 329 while doubles end near 1e308, so some of these numbers overflow and
      // the direct path has to cope with them.
      text += std::to_string(pick(330));
    }
  }

  // Keys come from a few characters so that they repeat, share prefixes and arrive unsorted.
  void string(std::string& text, bool key) {
    static const char32_t kKeyCharacters[] = {U'a', U'b', U'B', U'\0', U'\n', U'"', U'\\', U'é'};
    static const char32_t kCharacters[] = {U'a',  U'Z',  U' ', U'/',      U'\0',      U'\x1f',
                                           U'\b', U'\t', U'"', U'\\',     U'\x7f',    U'\x80',
                                           U'é',  U'€',  U'😀', U'\xffff', U'\x10ffff'};
    text += '"';
    // Keys have 0 to 3 characters and other strings 0 to 8, so empty keys and empty strings occur
    // too.
    int n = pick(key ? 4 : 9);
    for (int i = 0; i < n; ++i) {
      char32_t c = key ? kKeyCharacters[pick(sizeof kKeyCharacters / sizeof *kKeyCharacters)]
                       : kCharacters[pick(sizeof kCharacters / sizeof *kCharacters)];
      character(text, c);
    }
    text += '"';
  }

  // One character, raw where the grammar allows it, else (or by chance) escaped.
  void character(std::string& text, char32_t c) {
    bool must_escape = c < 0x20 || c == '"' || c == '\\';
    int way = pick(3);
    if (!must_escape && way == 0) {
      append_utf8(text, c);
      return;
    }
    const char* short_escape = nullptr;
    switch (c) {
      case '"':
        short_escape = "\\\"";
        break;
      case '\\':
        short_escape = "\\\\";
        break;
      case '/':
        short_escape = "\\/";
        break;
      case '\b':
        short_escape = "\\b";
        break;
      case '\t':
        short_escape = "\\t";
        break;
      case '\n':
        short_escape = "\\n";
        break;
      default:
        break;
    }
    if (short_escape && way == 1) {
      text += short_escape;
      return;
    }
    // Four hex digits cannot hold a character past U+FFFF, so it is split into a surrogate pair.
    // For U+1F600, v is 0xF600: the upper bits 0x3D give D83D and the lower ten, 0x200, give DE00.
    if (c >= 0x10000) {
      char32_t v = c - 0x10000;
      unit(text, 0xD800 + (v >> 10));
      unit(text, 0xDC00 + (v & 0x3FF));
    } else {
      unit(text, c);
    }
  }

  void unit(std::string& text, char32_t u) {
    // The case of the hex digits is drawn anew for each unit, so the two halves of a pair can
    // differ in it.
    const char* hex = pick(2) ? "0123456789abcdef" : "0123456789ABCDEF";
    text += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) text += hex[(u >> shift) & 0xF];
  }

  void break_one_byte(std::string& text) {
    // A list of single characters and not a string literal, so sizeof counts exactly the bytes to
    // choose from and the zero byte at the end is one of them.
    static const char kBytes[] = {'"', '\\', ',', ':', '{', '}',    '[',    ']',    '0',
                                  'e', '.',  '-', ' ', 'u', '\x01', '\xff', '\xed', '\0'};
    if (text.empty()) return;
    // Picks a byte and not a character, so a change can land inside a UTF-8 sequence and leave
    // invalid text.
    auto at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
    char b = kBytes[pick(sizeof kBytes)];
    switch (pick(3)) {
      case 0:
        text[at] = b;
        break;
      case 1:
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), b);
        break;
      default:
        text.erase(at, 1);
        break;
    }
  }

  // Every choice draws from this one generator, so adding or removing a single pick changes all
  // the documents after it.
  std::mt19937 random_;
};

TEST(JsonDocumentText, RandomDocumentsComeOutAsTheParsedValueWrites) {
  DocumentSpeller speller(20261215);
  // Must end above 3750 of the 5000 documents; without this count a direct path that declined
  // everything would pass.
  int taken = 0;
  constexpr int kDocuments = 5000;
  for (int i = 0; i < kDocuments; ++i) {
    std::string text = speller.document();
    std::string out = "[";
    if (append_json_document_text(out, text)) {
      ++taken;
      // ASSERT ends the test at the first text that differs, and the message shows that text.
      ASSERT_EQ(out, "[" + through_value(text)) << text;
    } else {
      ASSERT_EQ(out, "[") << text;
    }
    ASSERT_EQ(direct(text), through_value(text)) << text;
  }
  // Most documents are well formed and within range: the direct path must be the usual one.
  EXPECT_GT(taken, kDocuments * 3 / 4);
}

}  // namespace
}  // namespace marovent
