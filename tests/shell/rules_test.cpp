#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "../support/scratch_dir.hpp"
#include "shell/ascii_reply.hpp"
#include "shell/asset_table.hpp"
#include "shell/close_guard.hpp"
#include "shell/content_security_policy.hpp"
#include "shell/ipc_message.hpp"
#include "shell/ipc_reply.hpp"
#include "shell/plugins/base64.hpp"
#include "shell/plugins/fs_scope.hpp"
#include "shell/plugins/grants.hpp"
#include "shell/plugins/plugin_host.hpp"
#include "shell/plugins/url_opener.hpp"
#include "shell/reply_parts.hpp"
#include "shell/web_extension_dir.hpp"
#include "shell/window_style.hpp"
#include "shell_fixture.hpp"

namespace marovent::shell {
namespace {

using namespace std::string_literals;

namespace fs = std::filesystem;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The bytes of a JavaScript string value, as the page would see them.
std::string string_bytes(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  return text;
}

TEST(IpcReply, ValuesAreTextAndErrorsAnObjectWithTheWholeText) {
  JSCContext* js = jsc_context_new();
  const std::string text = "Database type 'a\0b' not yet supported"s;

  JSCValue* value = reply_value(js, std::string("\"x\""));
  EXPECT_TRUE(jsc_value_is_string(value));
  EXPECT_EQ(string_bytes(value), "\"x\"");
  g_object_unref(value);

  JSCValue* error = reply_value(js, fail(text));
  ASSERT_TRUE(jsc_value_is_object(error));
  JSCValue* message = jsc_value_object_get_property(error, "error");
  EXPECT_EQ(string_bytes(message), text);
  g_object_unref(message);
  g_object_unref(error);
  g_object_unref(js);
}

// What JavaScriptCore's JSON.parse makes of `json_text`, written back as JSON (ASCII-only).
std::string parsed_by_jsc(JSCContext* js, const std::string& json_text) {
  GBytes* bytes = g_bytes_new(json_text.data(), json_text.size());
  JSCValue* text = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  jsc_context_set_value(js, "replyText", text);
  g_object_unref(text);
  JSCValue* written =
      jsc_context_evaluate(js,
                           "JSON.stringify(JSON.parse(replyText)).replace(/[\\u0080-\\uffff]/g,"
                           " (c) => '\\\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'))",
                           -1);
  EXPECT_EQ(jsc_context_get_exception(js), nullptr) << json_text;
  jsc_context_clear_exception(js);
  std::string out = string_bytes(written);
  g_object_unref(written);
  return out;
}

bool all_ascii(const std::string& text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(AsciiReply, MostlyAsciiTextIsEscapedToTheSameValueOtherTextStaysAsItIs) {
  struct Case {
    std::string json;
    bool escaped;
  };
  const std::vector<Case> cases = {
      {R"({"rows": [[1, "item 1 of Zürich"], [2, "item 2 of Zürich"]]})", true},
      // Beyond the Basic Multilingual Plane: a surrogate pair.
      {R"(["a smile 🙂 among enough plain letters", "\u00e9 written as an escape already"])",
       true},
      // An escaped backslash before a character that is then escaped.
      {R"(["a backslash \\ then ü and more plain text here"])", true},
      // Mostly another script: two bytes a character as it is, six escaped.
      {R"(["漢字かな交じり文", "Ελληνικά"])", false},
      {R"({"plain": "ASCII only"})", false},
  };
  JSCContext* js = jsc_context_new();
  for (const auto& c : cases) {
    std::string sent = ascii_json_text(c.json);
    EXPECT_EQ(sent != c.json, c.escaped) << c.json;
    if (c.escaped) {
      EXPECT_TRUE(all_ascii(sent)) << sent;
    }
    EXPECT_EQ(parsed_by_jsc(js, sent), parsed_by_jsc(js, c.json)) << c.json;
  }
  // Not well-formed UTF-8: left for WebKit to read as it always has.
  const std::string ill_formed = "[\"a long enough text with one bad byte \xFF in it\"]";
  EXPECT_EQ(ascii_json_text(ill_formed), ill_formed);
  g_object_unref(js);
}

TEST(ReplyParts, LongTextIsCutOnWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t max_bytes;
    std::vector<std::string> parts;
  };
  const std::vector<Case> cases = {
      {"", 4, {}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"abcd", 4, {"abcd"}},
      // "é" is two bytes, "€" three: neither is split.
      {"abc\xC3\xA9"s + "def",
       4,
       {"abc",
        "\xC3\xA9"
        "de",
        "f"}},
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, {"\xE2\x82\xAC", "\xE2\x82\xAC"}},
      // A part too short for one character takes it whole.
      {"\xE2\x82\xAC"
       "a",
       2,
       {"\xE2\x82\xAC", "a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_parts(c.text, c.max_bytes), c.parts) << c.text;
}

TEST(ReplyParts, AStringReplyIsCutAsItsOwnTextOtherJsonAsItIs) {
  struct Case {
    std::string json;
    std::vector<std::string> parts;
    bool is_string;
  };
  const std::vector<Case> cases = {
      {R"("ab\"c\u0000de")", {"ab\"c\0"s, "de"}, true},
      {R"({"k": 1})", {R"({"k":)", R"( 1})"}, false},
      // Escapes that name no character leave the reply JSON for the page to read.
      {R"("\ud800x")", {R"("\ud8)", R"(00x")"}, false},
  };
  for (const auto& c : cases) {
    PartedReply parted = parted_reply(c.json, 5);
    EXPECT_EQ(parted.parts, c.parts) << c.json;
    EXPECT_EQ(parted.is_string, c.is_string) << c.json;
  }
}

TEST(ReplyParts, EachPartIsTakenOnceAndTheReplyGoesWithItsLast) {
  ReplyParts held;
  Json told = held.hold({{"ab", "cd"}, true});
  ASSERT_TRUE(told.contains("parted"));
  EXPECT_EQ(told["parted"]["parts"], 2);
  EXPECT_EQ(told["parted"]["string"], true);
  Json id = told["parted"]["id"];
  EXPECT_EQ(held.take({{"id", id}, {"index", 0}}), "ab");
  EXPECT_EQ(held.take({{"id", id}, {"index", 1}}), "cd");
  EXPECT_EQ(held.take({{"id", id}, {"index", 0}}), fail(kReplyPartGone));
  EXPECT_EQ(held.take({{"id", id}}), fail("invalid reply part request: expected {id, index}"));
}

TEST(ReplyParts, APartTakenTwiceIsAnErrorNotAnEmptyPart) {
  ReplyParts held;
  Json id = held.hold({{"ab", "cd", "ef"}, false})["parted"]["id"];
  EXPECT_EQ(held.take({{"id", id}, {"index", 0}}), "ab");
  EXPECT_EQ(held.take({{"id", id}, {"index", 0}}), fail(kReplyPartTaken));
  // The parts not yet taken are still there, in any order, and the reply goes with the last.
  EXPECT_EQ(held.take({{"id", id}, {"index", 2}}), "ef");
  EXPECT_EQ(held.take({{"id", id}, {"index", 1}}), "cd");
  EXPECT_EQ(held.take({{"id", id}, {"index", 1}}), fail(kReplyPartGone));
  EXPECT_EQ(held.held_bytes(), 0u);
}

TEST(ReplyParts, TheOldestGoWhenTheHeldBytesPassTheBound) {
  ReplyParts held(10);
  Json first = held.hold({{"abcd"}, false})["parted"]["id"];
  Json second = held.hold({{"ef", "gh"}, false})["parted"]["id"];
  EXPECT_EQ(held.held_bytes(), 8u);
  // Taken parts no longer count.
  EXPECT_EQ(held.take({{"id", second}, {"index", 0}}), "ef");
  Json third = held.hold({{"ijkl"}, false})["parted"]["id"];
  EXPECT_EQ(held.held_bytes(), 10u);
  EXPECT_EQ(held.take({{"id", first}, {"index", 0}}), "abcd");
  // One more byte than the bound: the oldest goes, then the next, while the newest stays.
  Json fourth = held.hold({{"mnopqrstu"}, false})["parted"]["id"];
  EXPECT_EQ(held.take({{"id", second}, {"index", 1}}), fail(kReplyPartGone));
  EXPECT_EQ(held.take({{"id", third}, {"index", 0}}), fail(kReplyPartGone));
  // A reply longer than the bound on its own is still held: the page is about to take it.
  Json fifth = held.hold({{"0123456789", "x"}, false})["parted"]["id"];
  EXPECT_EQ(held.take({{"id", fourth}, {"index", 0}}), fail(kReplyPartGone));
  EXPECT_EQ(held.take({{"id", fifth}, {"index", 0}}), "0123456789");
  EXPECT_EQ(held.take({{"id", fifth}, {"index", 1}}), "x");
  EXPECT_EQ(held.held_bytes(), 0u);
}

TEST(IpcMessage, TheCommandAndItsArgumentsOrWhyNot) {
  auto deep = [](std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  // As JSON text inside the message, the way the interface sends them.
  auto as_text = [](const std::string& args) { return Json(args).dump(); };
  struct Case {
    std::string message;
    std::string expected;  // the command and its arguments, or the error
  };
  const std::string invalid = kInvalidMessage;
  const std::string too_deep = kMessageTooDeep;
  const Case cases[] = {
      {R"({"cmd":"take_int","args":{"n":5}})", R"(take_int {"n":5})"},
      {R"({"cmd":"take_int","args":"{\"n\":5}"})", R"(take_int {"n":5})"},
      {R"({"cmd":"x"})", "x null"},
      {R"({"cmd":"x","args":null})", "x null"},
      {R"({"cmd":5,"args":{}})", invalid},
      {R"({"args":{}})", invalid},
      {R"(["x"])", invalid},
      {"", invalid},
      {R"({"cmd":"x","args":"[5]"})", invalid},
      {R"({"cmd":"x","args":"{\"n\": 5"})", invalid},
      // The whole message may nest 1024 levels (the arguments one less); the arguments as text
      // count from their own outermost value.
      {R"({"cmd":"x","args":{"v":)" + deep(1022) + "}}", R"(x {"v":)" + deep(1022) + "}"},
      {R"({"cmd":"x","args":{"v":)" + deep(1023) + "}}", too_deep},
      {R"({"cmd":"x","args":)" + as_text(R"({"v":)" + deep(1023) + "}") + "}",
       R"(x {"v":)" + deep(1023) + "}"},
      {R"({"cmd":"x","args":)" + as_text(R"({"v":)" + deep(1024) + "}") + "}", too_deep},
      {R"({"cmd":"x","args":{"v":)" + deep(50'000) + "}}", too_deep},
      {R"({"cmd":"x","args":)" + as_text(R"({"v":)" + deep(50'000) + "}") + "}", too_deep},
      // Too deep is told even where the text is cut short after it.
      {R"({"cmd":"x","args":)" + as_text(R"({"v":)" + std::string(50'000, '[')) + "}", too_deep},
  };
  for (const auto& c : cases) {
    auto read = read_ipc_message(c.message);
    EXPECT_EQ(read ? read->cmd + " " + read->args.dump() : read.error(), c.expected)
        << c.message.substr(0, 60);
  }
}

TEST(Assets, EveryPathNotInTheTableIsTheIndexPage) {
  const auto& table = fixture_assets();
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/page.js", "/assets/page.js"},
      {"/settings", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"", "/index.html"},
  };
  for (auto [request, served] : cases) EXPECT_EQ(table.resolve(request).path, served) << request;
  EXPECT_EQ(table.resolve("/assets/page.js").content_type, "text/javascript");
  EXPECT_EQ(table.resolve("/").content_type, "text/html");
}

TEST(Assets, TheInterfacesPageCarriesTheSchemesPolicyInItsOwnMeta) {
  auto page = decompress(ui_assets().resolve("/index.html"));
  ASSERT_TRUE(page) << page.error();
  const std::string opening = R"(<meta http-equiv="Content-Security-Policy" content=")";
  auto at = page->find(opening);
  ASSERT_NE(at, std::string::npos) << "no policy in the page";
  auto start = at + opening.size();
  EXPECT_EQ(page->substr(start, page->find('"', start) - start), kContentSecurityPolicy);
  EXPECT_EQ(page->find(opening, start), std::string::npos) << "a second policy";
}

TEST(Assets, EachFileDecompressesToItsBuildOutput) {
  const auto& table = fixture_assets();
  ASSERT_EQ(table.assets().size(), 2u);
  for (const auto& asset : table.assets()) {
    auto text = decompress(asset);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, file_text(fs::path(SHELL_FIXTURE_DIR) / std::string(asset.path).substr(1)));
    EXPECT_LT(asset.size, asset.original_size) << asset.path;
  }
}

class Scope : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(base_ / "data");
    fs::create_directories(base_ / "outside" / "picked-dir");
    fs::create_directory_symlink(base_ / "outside", base_ / "data" / "link-out");
    std::ofstream(base_ / "outside" / "secret.txt") << "x";
    fs::create_symlink(base_ / "outside" / "secret.txt", base_ / "data" / "file-link");
  }
  ScratchDir scratch_;
  const fs::path& base_ = scratch_.path();
};

TEST_F(Scope, OnlyTheAppDirectoriesAndPickedPathsAreReachable) {
  FsScope scope({base_ / "data", base_ / "cache-not-created-yet"});
  scope.allow_file(base_ / "outside" / "picked.txt");
  scope.allow_directory(base_ / "outside" / "picked-dir");
  const std::pair<fs::path, bool> cases[] = {
      {base_ / "data", true},
      {base_ / "data" / "marovent.db", true},
      {base_ / "data" / "new" / "deeper" / "file.txt", true},
      {base_ / "data" / "sub" / ".." / "file.txt", true},
      {base_ / "cache-not-created-yet" / "x", true},
      {base_ / "outside" / "picked.txt", true},
      {base_ / "outside" / "picked-dir" / "inside.txt", true},
      // A file next to a picked one is not picked.
      {base_ / "outside" / "other.txt", false},
      {base_ / "outside" / "secret.txt", false},
      // `..` and links that lead out.
      {base_ / "data" / ".." / "outside" / "secret.txt", false},
      {base_ / "data" / "link-out" / "secret.txt", false},
      {base_ / "data" / "file-link", false},
      // A sibling whose name merely starts like a root.
      {base_ / "data-evil" / "file.txt", false},
      {"relative/file.txt", false},
      {"", false},
  };
  for (const auto& [path, allowed] : cases) {
    auto checked = scope.check(path.string());
    EXPECT_EQ(checked.has_value(), allowed) << path;
    if (!allowed) {
      EXPECT_EQ(checked.error(), forbidden_path_text(path.string()));
    }
  }
}

TEST_F(Scope, RevealingAFileFollowsTheFileScopeAndTellsNothingOfWhatIsOutside) {
  FsScope scope({base_ / "data"});
  CloseGuard guard([] {});
  PluginHost host(PluginContext{nullptr, nullptr, scope, guard, runtime::Executor::shared()});
  register_opener_plugin(host);
  // The refusal's text, or what was answered instead.
  auto reveal = [&](const fs::path& path) {
    std::string answer = "no reply";
    host.invoke(
        "main", "plugin:opener|reveal_item_in_dir", {{"path", path.string()}},
        [&](Result<Json> reply) { answer = reply ? "done: " + reply->dump() : reply.error(); });
    return answer;
  };
  // Whether or not a file is there, outside the scope the answer is the file access refusal.
  for (const fs::path& outside : {base_ / "outside" / "secret.txt", base_ / "outside" / "none.txt",
                                  base_ / "data" / "file-link", base_ / "data" / "link-out"})
    EXPECT_EQ(reveal(outside), forbidden_path_text(outside.string())) << outside;
  // Inside it, the path is looked at.
  fs::path missing = base_ / "data" / "none.txt";
  EXPECT_EQ(reveal(missing),
            fmt::format("cannot reveal {}: no such file or directory", missing.string()));
}

TEST(Base64, DecodesTheStandardAlphabetWithOrWithoutPadding) {
  const std::pair<const char*, std::string> cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QQ", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"AP8A/w==", "\x00\xff\x00\xff"s},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (auto [text, bytes] : cases) {
    auto decoded = decode_base64(text);
    ASSERT_TRUE(decoded) << text << ": " << decoded.error();
    EXPECT_EQ(*decoded, bytes) << text;
  }
}

TEST(Base64, RefusesWhatNoEncoderWrites) {
  const std::pair<const char*, const char*> cases[] = {
      {"QQ=", "invalid base64: wrong padding"},
      {"Q", "invalid base64: the text ends inside a byte"},
      {"QUJD\n", "invalid base64: unexpected character at position 4"},
      {"QU JD", "invalid base64: unexpected character at position 2"},
      {"QU-_", "invalid base64: unexpected character at position 2"},
      {"Q===", "invalid base64: unexpected character at position 1"},
      {"QR==", "invalid base64: the last character carries extra bits"},
  };
  for (auto [text, message] : cases) {
    auto decoded = decode_base64(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error(), message) << text;
  }
}

TEST(Grants, OnlyTheGrantedOperationsOfTheMainWindowPass) {
  const std::pair<const char*, bool> cases[] = {
      {"plugin:fs|write_text_file", true},
      {"plugin:fs|read_text_file", true},
      {"plugin:fs|mkdir", true},
      {"plugin:dialog|save", true},
      {"plugin:window|set_title", true},
      {"plugin:window|start_dragging", true},
      {"plugin:window|is_maximized", true},
      {"plugin:opener|open_url", true},
      {"plugin:window|guard_close", true},
      {"plugin:window|answer_close", true},
      {"plugin:webview|release_memory", true},
      {"plugin:window|close", false},
      {"plugin:window|hide", false},
      {"plugin:window|set_size", false},
      {"plugin:window|set_position", false},
      {"plugin:fs|remove", false},
      {"plugin:fs|rename", false},
      {"plugin:fs|write_file", true},
      {"plugin:shell|execute", false},
      {"plugin:fs|write_text_file ", false},
      {"Plugin:fs|mkdir", false},
  };
  for (auto [operation, granted] : cases)
    EXPECT_EQ(is_granted("main", operation), granted) << operation;
  EXPECT_FALSE(is_granted("other", "plugin:fs|mkdir"));
  EXPECT_EQ(access_denied_text("plugin:window|close", "main"),
            "plugin:window|close not allowed: the window \"main\" has no grant for it");
}

// WebKit loads every module of the folder into the page's process: only the two that come with
// the executable count, the build tree's before the installed one.
TEST(WebExtensionDir, TheFolderBesideTheExecutableOrUnderItsPrefixOrNone) {
  ScratchDir scratch;
  const fs::path bin = scratch.path() / "bin";
  const fs::path installed = scratch.path() / "lib" / "marovent" / "web-extension";
  fs::create_directories(bin);
  EXPECT_EQ(find_web_extension_dir(bin), std::nullopt);
  // A file of that name is no folder of modules.
  std::ofstream(bin / "web-extension") << "x";
  EXPECT_EQ(find_web_extension_dir(bin), std::nullopt);
  fs::create_directories(installed);
  EXPECT_EQ(find_web_extension_dir(bin), installed);
  fs::remove(bin / "web-extension");
  fs::create_directory(bin / "web-extension");
  EXPECT_EQ(find_web_extension_dir(bin), bin / "web-extension");
}

TEST(CloseGuard, AGuardedCloseAsksAndOnlyTheAnswerToAQuestionCloses) {
  int closed = 0;
  CloseGuard guard([&] { ++closed; });
  EXPECT_TRUE(guard.request(true)) << "unguarded: closes at once";
  EXPECT_FALSE(guard.answer(true)) << "nothing was asked";
  EXPECT_EQ(closed, 0);

  guard.set_guarded(true);
  EXPECT_FALSE(guard.request(true)) << "guarded: the page is asked";
  ASSERT_TRUE(guard.answer(false));
  EXPECT_EQ(closed, 0) << "kept";
  EXPECT_FALSE(guard.answer(true)) << "the question was answered already";
  EXPECT_EQ(closed, 0);

  EXPECT_FALSE(guard.request(true));
  ASSERT_TRUE(guard.answer(true));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(guard.guarded());

  guard.set_guarded(true);
  EXPECT_TRUE(guard.request(false)) << "a page that does not answer keeps nothing";
  guard.set_guarded(true);
  EXPECT_FALSE(guard.request(true));
  guard.page_gone();
  EXPECT_FALSE(guard.answer(true)) << "the page that was asked is gone";
  EXPECT_TRUE(guard.request(true));
  EXPECT_EQ(closed, 1);
}

TEST(Opener, OnlyWebMailAndPhoneAddressesAreOpened) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/docs", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"mailto:someone@example.com", true},
      {"tel:+123456", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"postgres://u:p@host/db", false},
      {"https://", false},
      {"marovent://app/", false},
      {"", false},
  };
  for (auto [url, allowed] : cases) EXPECT_EQ(opener_allows(url), allowed) << url;
  auto refused = open_url("postgres://u:secret@host/db");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().find("secret"), std::string::npos);
}

TEST(WindowStyle, BackgroundColoursAreSixDigitHex) {
  auto colour = parse_hex_colour("#0A0A0B");
  ASSERT_TRUE(colour);
  EXPECT_DOUBLE_EQ(colour->red * 255, 10);
  EXPECT_DOUBLE_EQ(colour->blue * 255, 11);
  EXPECT_DOUBLE_EQ(colour->alpha, 1);
  for (const char* bad : {"0A0A0B", "#0A0A0", "#0A0A0BFF", "#GGGGGG", "", "#0a0a0b "})
    EXPECT_FALSE(parse_hex_colour(bad)) << bad;
}

}  // namespace
}  // namespace marovent::shell
