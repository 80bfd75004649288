/*
 * Pins down the exact bytes of CSV, JSON Lines and JSON exports, building up from one cell to a
 * line to a whole file. Cells carry typed values, and the type decides the treatment: the same
 * characters can be guarded as text and left alone as a number. The line tests add the rules for
 * rows that do not match their columns, and the layout test joins openings, rows and closings in
 * the order the format needs.
 */
#include "export/export_writers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace marovent::exports {
namespace {

using Cells = std::vector<ExportCell>;
using namespace std::string_view_literals;

ExportCell text(std::string_view s) {
  return ExportCell(s);
}

TEST(CsvCell, RendersGuardsAndQuotes) {
  // Must outlive the cases, since the NestedJson cell holds its address. Its keys are given as b,
  // a and expected back as a, b.
  const Json nested = Json::parse(R"({"b":[1,"x,y"],"a":null})");
  struct Case {
    ExportCell cell;
    std::string field;
  };
  // Text that starts with =, +, -, @, a tab or a carriage return gets an apostrophe in front, and
  // the quotes then go around the result: "=a,b" becomes '=a,b and, because of the comma, is
  // quoted as a whole. Only the first character counts, so " =x" stays as it is. Doubles are
  // written out in full from 1e-5 to 1e15 and with an exponent at 1e16 or 1.5e-7. NaN gives the
  // same empty field as NULL, and a byte that is not UTF-8 becomes U+FFFD.
  const Case cases[] = {
      {ExportCell(), ""},
      // The empty string is quoted, NULL is nothing: a reader tells them apart.
      {text(""), "\"\""},
      {ExportCell(true), "true"},
      {ExportCell(false), "false"},
      {ExportCell(std::int64_t{42}), "42"},
      // Numbers keep their sign; only text is guarded.
      {ExportCell(std::int64_t{-5}), "-5"},
      {ExportCell(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {ExportCell(1.0), "1.0"},
      {ExportCell(250.0), "250.0"},
      {ExportCell(0.5), "0.5"},
      {ExportCell(0.0), "0.0"},
      {ExportCell(1e15), "1000000000000000.0"},
      {ExportCell(1e16), "1e16"},
      {ExportCell(1e-5), "0.00001"},
      {ExportCell(1.5e-7), "1.5e-7"},
      {ExportCell(1e20), "1e20"},
      {ExportCell(-2.5), "-2.5"},
      {ExportCell(NumberText{"-5.00"}), "-5.00"},
      {ExportCell(NumberText{"-Infinity"}), "-Infinity"},
      {ExportCell(NumberText{"12"}), "12"},
      {text("-5"), "'-5"},
      {ExportCell(std::numeric_limits<double>::quiet_NaN()), ""},
      {text("plain"), "plain"},
      {text("a,b"), "\"a,b\""},
      {text("say \"hi\""), "\"say \"\"hi\"\"\""},
      {text("\""), "\"\"\"\""},
      {text("caf\xC3\xA9, \"x\""), "\"caf\xC3\xA9, \"\"x\"\"\""},
      {text("two\nlines"), "\"two\nlines\""},
      {text("cr\rin"), "\"cr\rin\""},
      {text(" tabs\tand; spaces "), " tabs\tand; spaces "},
      {text("=SUM(A1)"), "'=SUM(A1)"},
      {text("+1"), "'+1"},
      {text("@x"), "'@x"},
      {text("\tx"), "'\tx"},
      {text("\rx"), "\"'\rx\""},
      {text("=a,b"), "\"'=a,b\""},
      {text(" =x"), " =x"},
      {text("bad \xFF byte"), "bad \xEF\xBF\xBD byte"},
      {ExportCell(NestedJson{&nested}), "\"{\"\"a\"\":null,\"\"b\"\":[1,\"\"x,y\"\"]}\""},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_cell(c.cell), c.field) << c.field;
}

TEST(CsvLine, HasOneFieldPerColumnWhateverTheRowHolds) {
  // Column names pass through the same guard and quoting as text cells, hence the apostrophe
  // before =name.
  const ExportColumns columns({"id", "=name", "a,b"});
  EXPECT_EQ(csv_header(columns), "id,'=name,\"a,b\"");
  struct Case {
    Cells cells;
    std::string line;
  };
  // The column count fixes the number of fields: with three columns a single cell 1 gives "1,,",
  // and a fourth cell is dropped.
  const Case cases[] = {
      {{ExportCell(std::int64_t{1}), text("x"), ExportCell()}, "1,x,"},
      {{ExportCell(std::int64_t{1})}, "1,,"},
      {{}, ",,"},
      {{text("a"), text("b"), text("c"), text("extra")}, "a,b,c"},
      {{text(""), ExportCell(), NumberText{"-1"}}, "\"\",,-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_line(columns, c.cells), c.line) << c.line;
  EXPECT_EQ(csv_header(ExportColumns()), "");
}

TEST(JsonlLine, KeysInByteOrderTheLaterDuplicateWinning) {
  struct Case {
    std::vector<std::string> names;
    Cells cells;
    std::string line;
  };
  // Objects inside a cell are sorted too, at each depth: Z (0x5A) comes before a (0x61), and x
  // before y within a.
  const Json nested = Json::parse(R"({"z":1,"Z":[true,"\u0001"],"a":{"y":2,"x":3}})");
  // Byte order is not numeric order: "a10" precedes "a9" because '1' is less than '9'. A repeated
  // name yields one key with the later value, a column without a cell yields null, and a cell
  // without a column is left out. Infinity has no JSON form and turns into null, while NumberText
  // is written as a string, so "-5.00" keeps its digits.
  const Case cases[] = {
      {{"id", "b"}, {ExportCell(std::int64_t{1}), text("x")}, R"({"b":"x","id":1})"},
      {{"a", "Z"}, {ExportCell(), text("")}, R"({"Z":"","a":null})"},
      {{"a9", "a10"},
       {ExportCell(std::int64_t{9}), ExportCell(std::int64_t{10})},
       R"({"a10":10,"a9":9})"},
      {{"\xC3\xA9", "z"}, {ExportCell(true), ExportCell(false)}, "{\"z\":false,\"\xC3\xA9\":true}"},
      {{"k", "x", "k"},
       {text("first"), ExportCell(), text("second")},
       R"({"k":"second","x":null})"},
      {{"n", "m"}, {ExportCell(1e15)}, R"({"m":null,"n":1000000000000000.0})"},
      {{"n"}, {ExportCell(NumberText{"-5.00"})}, R"({"n":"-5.00"})"},
      {{"u", "d"},
       {ExportCell(std::numeric_limits<std::uint64_t>::max()), ExportCell(1e-5)},
       R"({"d":0.00001,"u":18446744073709551615})"},
      {{"big", "inf"},
       {ExportCell(1e16), ExportCell(std::numeric_limits<double>::infinity())},
       R"({"big":1e16,"inf":null})"},
      {{"s"},
       {text("q\" b\\ / \b\f\n\r\t\x1f \xC3\xA9 \xFF")},
       "{\"s\":\"q\\\" b\\\\ / \\b\\f\\n\\r\\t\\u001f \xC3\xA9 \xEF\xBF\xBD\"}"},
      {{"j"},
       {ExportCell(NestedJson{&nested})},
       R"({"j":{"Z":[true,"\u0001"],"a":{"x":3,"y":2},"z":1}})"},
      {{}, {text("ignored")}, "{}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonl_line(ExportColumns(c.names), c.cells), c.line) << c.line;
  }
}

// Whole files as the runners put them together: opening, rows, closing.
std::string whole_file(ExportFormat format, const ExportColumns& columns,
                       const std::vector<Cells>& rows, bool csv_header_first) {
  std::string out;
  // Only CSV has a preamble, and the caller chooses whether it is written, so an export without
  // rows can be either a header alone or zero bytes.
  if (format == ExportFormat::Csv && csv_header_first) out += csv_preamble(columns);
  out += file_opening(format);
  bool first = true;
  for (const auto& row : rows) {
    // The first flag lets JSON put its separator before each later row instead of after each row,
    // so the closing bracket can follow the last row directly, without knowing in advance which
    // row is last.
    write_row(out, format, columns, row, first);
    first = false;
  }
  out += file_closing(format);
  return out;
}

TEST(ExportLayout, EachFormatAndItsEmptyForm) {
  const ExportColumns columns({"id", "name"});
  const std::vector<Cells> two = {{ExportCell(std::int64_t{1}), text("a")},
                                  {ExportCell(std::int64_t{2}), ExportCell()}};
  const std::vector<Cells> one = {two[0]};
  struct Case {
    ExportFormat format;
    std::vector<Cells> rows;
    bool header;
    std::string bytes;
  };
  // The three bytes EF BB BF before the CSV header are the UTF-8 byte order mark; the JSON forms
  // start without one.
  const Case cases[] = {
      {ExportFormat::Csv, two, true, "\xEF\xBB\xBFid,name\n1,a\n2,\n"},
      {ExportFormat::Csv, {}, true, "\xEF\xBB\xBFid,name\n"},  // SQLite: header before a row
      {ExportFormat::Csv, {}, false, ""},  // PostgreSQL, MySQL: no row, no header
      {ExportFormat::JsonLines, two, false,
       "{\"id\":1,\"name\":\"a\"}\n{\"id\":2,\"name\":null}\n"},
      {ExportFormat::JsonLines, {}, false, ""},
      {ExportFormat::Json, two, false, "[{\"id\":1,\"name\":\"a\"},\n{\"id\":2,\"name\":null}]\n"},
      {ExportFormat::Json, one, false, "[{\"id\":1,\"name\":\"a\"}]\n"},
      {ExportFormat::Json, {}, false, "[]\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole_file(c.format, columns, c.rows, c.header), c.bytes) << c.bytes;
  }
}

}  // namespace
}  // namespace marovent::exports
