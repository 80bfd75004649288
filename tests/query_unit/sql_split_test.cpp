/*
 * Checks the splitter that takes no dialect, together with the helpers for quoted runs, dollar
 * quotes and the test for executable text. Scripts go in as UTF-8 bytes and come out as trimmed
 * statements without their semicolons. The helpers are tested on decoded code points, so their
 * positions count characters and not bytes.
 */
#include "db/sql_split.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/utf8.hpp"

namespace marovent::db::sql_split {
namespace {

struct Case {
  std::string script;
  // Pieces that hold nothing but whitespace and comments are dropped, so ";;;" expects an empty
  // list; a comment next to real text stays part of its statement.
  std::vector<std::string> statements;
};

class Splitting : public testing::TestWithParam<Case> {};

TEST_P(Splitting, CutsAtTheSemicolonsOutsideQuotesAndComments) {
  EXPECT_EQ(split_statements(GetParam().script), GetParam().statements) << GetParam().script;
}

using S = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Scripts, Splitting,
    testing::Values(
        Case{"", {}}, Case{" \t\n\r ", {}}, Case{";;;", {}},
        Case{"SELECT 1; SELECT 2;", S{"SELECT 1", "SELECT 2"}}, Case{"SELECT 1", S{"SELECT 1"}},
        Case{"  SELECT 1  ;\n\n  SELECT 2\n", S{"SELECT 1", "SELECT 2"}},
        // No-break spaces, a no-break space inside and an ideographic space (U+3000).
        Case{"\xC2\xA0SELECT\xC2\xA0"
             "1\xC2\xA0;\xE3\x80\x80SELECT 2",
             S{"SELECT\xC2\xA0"
               "1",
               "SELECT 2"}},
        Case{"SELECT 'a;b'; SELECT 1", S{"SELECT 'a;b'", "SELECT 1"}},
        Case{"SELECT \"a;b\"; SELECT `c;d`", S{"SELECT \"a;b\"", "SELECT `c;d`"}},
        Case{"SELECT 'it''s; fine'", S{"SELECT 'it''s; fine'"}},
        Case{"SELECT 'a\\'; SELECT 2'", S{"SELECT 'a\\'", "SELECT 2'"}},
        Case{"SELECT 'x; y", S{"SELECT 'x; y"}}, Case{"'", S{"'"}}, Case{"\"", S{"\""}},
        Case{"SELECT \"a'; b\"; SELECT 'c\"; d'", S{"SELECT \"a'; b\"", "SELECT 'c\"; d'"}},
        Case{"-- only a comment", {}}, Case{"SELECT 1; -- trailing note", S{"SELECT 1"}},
        Case{"SELECT 1; /* c */", S{"SELECT 1"}},
        Case{"-- note\nSELECT 1;", S{"-- note\nSELECT 1"}},
        Case{"--note\r\nSELECT 1", S{"--note\r\nSELECT 1"}},
        Case{"SELECT 1 -- a;b\n, 2", S{"SELECT 1 -- a;b\n, 2"}},
        Case{"/* a; */ SELECT 1", S{"/* a; */ SELECT 1"}},
        Case{"SELECT 1 /* c */ ;", S{"SELECT 1 /* c */"}}, Case{"/* never closed; SELECT 1", {}},
        Case{"/*/ still open; x", {}},
        Case{"/* a /* b */ SELECT 1; */", S{"/* a /* b */ SELECT 1", "*/"}},
        Case{"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; SELECT 2",
             S{"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql", "SELECT 2"}},
        Case{"DO $body$ BEGIN PERFORM 1; END $body$; SELECT 2",
             S{"DO $body$ BEGIN PERFORM 1; END $body$", "SELECT 2"}},
        Case{"$body$ x; $BODY$", S{"$body$ x", "$BODY$"}},
        Case{"SELECT $1, $2; SELECT 3", S{"SELECT $1, $2", "SELECT 3"}},
        Case{"$1$ a; $1$", S{"$1$ a; $1$"}}, Case{"a$$b", S{"a$$b"}}, Case{"$$$$", S{"$$$$"}},
        Case{"$", S{"$"}}, Case{"x $a", S{"x $a"}},
        // The body is never read: quotes, comments and other tags inside it are plain text.
        Case{"$q$ ' -- /* $x$ ; $q$; 2", S{"$q$ ' -- /* $x$ ; $q$", "2"}},
        // A failed opening leaves its tag as text; the closing `$` may open a run itself.
        Case{"$a$; x", S{"$a$", "x"}}, Case{"$a$b$ c; $b$", S{"$a$b$ c; $b$"}},
        // Tags are ASCII only: a letter outside it ends the tag.
        Case{"$\xC3\xA9$ x; $\xC3\xA9$", S{"$\xC3\xA9$ x", "$\xC3\xA9$"}},
        Case{"a - b; c / d", S{"a - b", "c / d"}},
        Case{"# note; SELECT 1", S{"# note", "SELECT 1"}},
        Case{"SELECT '\xE2\x82\xAC;'; SELECT '\xF0\x9F\x98\x80'",
             S{"SELECT '\xE2\x82\xAC;'", "SELECT '\xF0\x9F\x98\x80'"}},
        // Ill-formed bytes become U+FFFD; spaces beyond ASCII (U+2028, U+0085) are trimmed.
        Case{"SELECT '\xFF;'; x\xE2\x80\xA8;\xC2\x85\xC0\xAF",
             S{"SELECT '\xEF\xBF\xBD;'", "x", "\xEF\xBF\xBD\xEF\xBF\xBD"}}));

// An unclosed comment still counts as a comment, but any other leftover character makes the text
// executable, even a lone quote, "$" or "-". The byte \xFF is ill-formed and still counts as
// content.
TEST(ExecutableText, IsAnythingButWhitespaceAndComments) {
  struct {
    const char* text;
    bool executable;
  } cases[] = {{"", false},
               {" \n\xC2\xA0", false},
               {"-- x", false},
               {"-- x\n", false},
               {"/* x */ -- y\n", false},
               {"/* open", false},
               {"/*/", false},
               {"/**/", false},
               {"''", true},
               {"'", true},
               {"$", true},
               {"-", true},
               {"/", true},
               {"/* c */ x", true},
               {"-- c\nx", true},
               {"#", true},
               {"\xC2\x85\xE3\x80\x80", false},
               {"\xFF", true}};
  for (const auto& c : cases) EXPECT_EQ(has_executable_text(c.text), c.executable) << c.text;
}

// The result is a flag and the index just past the delimiter. The text has 16 code points, with
// "$a$" at 0 and 10, "$A$" at 6 and "$$" at 14.
TEST(DollarClose, FindsTheFirstWholeDelimiterAtOrAfterTheStart) {
  auto chars = decode_code_points("$a$ x $A$ $a$ $$");
  // From 3 the search passes "$A$", whose case differs, and matches at 10, so it returns 10 + 3 =
  // 13.
  EXPECT_EQ(find_dollar_close(chars, 3, U"a"), std::make_pair(true, std::size_t{13}));
  EXPECT_EQ(find_dollar_close(chars, 0, U"a"), std::make_pair(true, std::size_t{3}));
  EXPECT_EQ(find_dollar_close(chars, 3, U""), std::make_pair(true, std::size_t{16}));
  // Index 11 lies inside the last "$a$", and a delimiter that began before the start does not
  // count. A start past the end, as in the next line, is a plain miss.
  EXPECT_FALSE(find_dollar_close(chars, 11, U"a").first);
  EXPECT_FALSE(find_dollar_close(chars, 40, U"").first);
  EXPECT_FALSE(find_dollar_close(chars, 0, U"b").first);
}

// The run opens at index 1. The doubled quote at 3 and 4 is copied as content, the double quote
// and backtick mean nothing here, and the quote at 8 closes it, leaving pos at 9. The text is
// appended, so the "x" already in the buffer stays.
TEST(QuotedRun, StopsAfterItsOwnQuoteAndKeepsDoubledOnes) {
  auto chars = decode_code_points("x'a''b\"`'c");
  std::size_t pos = 1;
  std::u32string buffer = U"x";
  copy_quoted(chars, pos, buffer, U'\'');
  EXPECT_EQ(pos, 9u);
  EXPECT_EQ(buffer, U"x'a''b\"`'");
  // The double quote at 6 has no partner, so the copy runs to the end of the text and pos equals
  // the size.
  pos = 6;
  buffer.clear();
  copy_quoted(chars, pos, buffer, U'"');
  EXPECT_EQ(pos, chars.size());
  EXPECT_EQ(buffer, U"\"`'c");
}

}  // namespace
}  // namespace marovent::db::sql_split
