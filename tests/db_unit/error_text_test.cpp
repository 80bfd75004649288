#include "drivers/common/error_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace marovent::db {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

class DatabaseRule : public testing::TestWithParam<Case> {};
class ToolRule : public testing::TestWithParam<Case> {};

TEST_P(DatabaseRule, MasksAsDocumented) {
  EXPECT_EQ(sanitize_error(GetParam().input), GetParam().expected);
}

TEST_P(ToolRule, MasksAsDocumented) {
  EXPECT_EQ(sanitize_tool_error(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, DatabaseRule,
    testing::Values(Case{"could not connect: postgres://dbhost:5432/app?sslmode=require",
                         "could not connect: [redacted-url:///app?sslmode=require"},
                    Case{"POSTGRESQL://dbhost", "[redacted-url://"},
                    Case{"see mysql://dbhost/app", "see mysql://dbhost/app"},
                    Case{"user=alice dbname=app", "user=alice dbname=app"}, Case{"", ""},
                    Case{"x password=", "x [redacted]"},
                    Case{"PassWord=s3cr\xC3\xA9t rest", "[redacted] rest"},
                    Case{"db_password=hunter2\ttail", "db_[redacted]\ttail"},
                    // The value ends at any Unicode white space, here a no-break space (U+00A0).
                    Case{"password=a\xC2\xA0"
                         "b",
                         "[redacted]\xC2\xA0"
                         "b"},
                    // The authority runs to the next "/" or "?", white space included.
                    Case{"postgres://u:p@h end of text", "[redacted-url://"},
                    Case{"postgresql://u:pw@h?x=1", "[redacted-url://?x=1"},
                    Case{"postgres://h/db?password=x y", "[redacted-url:///db?[redacted] y"}));

// Credentials in any URL, and the values of password, token and secret in both of their forms.
INSTANTIATE_TEST_SUITE_P(
    Secrets, DatabaseRule,
    testing::Values(
        Case{"mysql://u:p@h/app", "[redacted-url:///app"},
        Case{"open MARIADB://root:pw@db:3306 failed", "open [redacted-url://"},
        Case{"redis://:pw@h:6379/0", "[redacted-url:///0"},
        Case{"x_mysql://u:p@h/a", "x_[redacted-url:///a"},
        // Without a password the URL stays, as does a user name.
        Case{"mysql://u@h/app", "mysql://u@h/app"},
        // A password holding "/" or "@" is masked whole.
        Case{"redis://:p/w@x@h:1/0", "[redacted-url:///0"}, Case{"token=abc def", "[redacted] def"},
        Case{"Password: hunter2 rest", "[redacted] rest"}, Case{"password:\tx", "[redacted]"},
        Case{"password: ", "[redacted] "}, Case{"client_secret=abc", "client_[redacted]"},
        Case{"Client_Secret: abc", "Client_[redacted]"},
        Case{"access_token: a b", "access_[redacted] b"}, Case{"secretary", "secretary"}));

INSTANTIATE_TEST_SUITE_P(
    Examples, ToolRule,
    testing::Values(Case{"fetch ftp://mirror/x failed", "fetch [redacted-url:///x failed"},
                    Case{"a_ftp://mirror/x", "a_ftp://mirror/x"},
                    Case{"user=alice dbname=app", "[redacted] dbname=app"},
                    Case{"username=alice", "username=alice"}, Case{"dbuser=alice", "db[redacted]"},
                    Case{"secretary", "secret=[redacted]"}, Case{"", ""},
                    Case{"password=", "[redacted]"}, Case{"password=p w", "[redacted] w"},
                    // A scheme of 17 letters is never a URL; after a "+" the rest can be.
                    Case{"abcdefghijklmnopq://h/x", "abcdefghijklmnopq://h/x"},
                    Case{"abcdefghijklmnopq+s://h/x", "abcdefghijklmnopq+[redacted-url:///x"},
                    // A URL in another URL's query is masked too, and so is a password there.
                    Case{"http://a/?next=https://b/p", "[redacted-url:///?next=[redacted-url:///p"},
                    Case{"http://a/?password=x y", "[redacted-url:///?[redacted] y"}));

INSTANTIATE_TEST_SUITE_P(
    Secrets, ToolRule,
    testing::Values(Case{"Client_Secret: abc", "Client_secret=[redacted]"},
                    Case{"secret: abc def", "secret=[redacted] def"},
                    Case{"secret:", "secret=[redacted]"}, Case{"token=abc", "[redacted]"},
                    Case{"Token: abc d", "[redacted] d"}, Case{"password: hunter2", "[redacted]"},
                    // Credentials are masked whatever stands before the scheme or how long it is.
                    Case{"a_ftp://u:p@mirror/x", "a_[redacted-url:///x"},
                    Case{"abcdefghijklmnopq://u:p@h/x", "[redacted-url:///x"},
                    Case{"redis://:rp@3d/x@127.0.0.1:6379/", "[redacted-url:///"}));

// MariaDB's refusal says whether a password was sent; those words carry no secret and stay.
// Anywhere else "password:" is still followed by a secret.
INSTANTIATE_TEST_SUITE_P(
    PasswordFlag, ToolRule,
    testing::Values(
        Case{"ERROR 1045 (28000): Access denied for user 'app'@'h' (using password: NO)",
             "ERROR 1045 (28000): Access denied for user 'app'@'h' (using password: NO)"},
        Case{"denied (using password: YES)\n", "denied (using password: YES)\n"},
        Case{"(using password: NOPE)", "(using [redacted]"},
        Case{"(using password: NO", "(using [redacted]"},
        Case{"using password: NO)", "using [redacted]"},
        Case{"(using password: hunter2)", "(using [redacted]"}));
INSTANTIATE_TEST_SUITE_P(
    PasswordFlag, DatabaseRule,
    testing::Values(Case{"Access denied for user 'a'@'h' (using password: NO)",
                         "Access denied for user 'a'@'h' (using password: NO)"},
                    Case{"(using password: s3cret)", "(using [redacted]"}));

TEST(Cut, DatabaseRuleKeepsFourHundredBytesAndCutsBeyond) {
  EXPECT_EQ(truncate_error(std::string(400, 'a')), std::string(400, 'a'));
  EXPECT_EQ(truncate_error(std::string(401, 'a')), std::string(397, 'a') + "...");
}

TEST(Cut, ToolRuleKeepsThreeHundredBytesAndCutsBeyond) {
  EXPECT_EQ(sanitize_tool_error(std::string(300, 'a')), std::string(300, 'a'));
  EXPECT_EQ(sanitize_tool_error(std::string(301, 'a')), std::string(297, 'a') + "...");
}

TEST(Cut, NeverSplitsACharacter) {
  // 396 ASCII bytes then a three-byte character covering bytes 396..398.
  std::string text = std::string(396, 'a') + "\xE2\x82\xAC" + std::string(10, 'b');
  EXPECT_EQ(sanitize_error(text), std::string(396, 'a') + "...");
  std::string tool = std::string(296, 'a') + "\xE2\x82\xAC" + std::string(10, 'b');
  EXPECT_EQ(sanitize_tool_error(tool), std::string(296, 'a') + "...");
}

TEST(Cut, ComesAfterMasking) {
  std::string text = std::string(380, 'a') + " password=" + std::string(50, 'x');
  EXPECT_EQ(sanitize_error(text), std::string(380, 'a') + " [redacted]");
}

TEST(ValidUtf8, ReplacesOnlyBrokenSequences) {
  EXPECT_EQ(valid_utf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(valid_utf8("a\xFF"
                       "b\xC3"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(valid_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace marovent::db
