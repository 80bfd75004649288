/*
 * Sends commands through the registry and the dispatcher and checks the reply text: name lookup,
 * argument errors, results written as JSON, exceptions turned into errors, and the mode a command
 * runs in. A small sample registry serves the argument rules, while the real command table serves
 * names and modes. Synchronous commands answer through Reply before the dispatch returns; replies
 * from the executor come through a promise that the test waits on.
 */
#include <gtest/gtest.h>

#include <future>

#include "../support/catalog_app.hpp"
#include "../support/eventually.hpp"
#include "../support/in_child.hpp"
#include "../support/no_new_threads.hpp"
#include "app/command_table.hpp"
#include "lib/command_builder.hpp"
#include "lib/dispatch.hpp"

namespace marovent {
namespace {

struct Reply {
  // Empty until a reply comes, which keeps no reply apart from an error reply.
  std::optional<Result<std::string>> value;
  ReplyFn fn() {
    // The callback holds this, so the Reply must stay where it is and outlive the callback's use.
    return [this](Result<std::string> r) { value = std::move(r); };
  }
};

// These commands hand their converted arguments back as the result, so a reply shows what the
// conversion made of the JSON.
Registry sample_registry() {
  Registry r;
  r.add(make_command<Inject::None>(
      "get_recent_connections", Mode::Sync,
      [](std::int64_t limit) -> Result<Json> { return Json(limit); }, arg<std::int64_t>("limit")));
  r.add(make_command<Inject::None>(
      "get_tables", Mode::Sync,
      [](std::string id, std::optional<std::string> schema) -> Result<Json> {
        // An absent schema and a null one both arrive as an empty optional, and both come back as
        // null.
        return Json::array({id, schema ? Json(*schema) : Json()});
      },
      arg<std::string>("connectionId"), arg<std::optional<std::string>>("schema")));
  // A raw Json parameter accepts null as a value, so a null argument replies null while a missing
  // key is still an error.
  r.add(make_command<Inject::None>(
      "build_object_ddl", Mode::Sync, [](Json params) -> Result<Json> { return params; },
      arg<Json>("params")));
  r.add(make_command<Inject::None>(
      "add_folder_tags", Mode::Sync,
      [](std::vector<std::string> ids) -> Result<Json> { return Json(ids); },
      arg<std::vector<std::string>>("tagIds")));
  return r;
}

// For Mode::Sync commands only: the reply is read as soon as the dispatch returns, when an
// asynchronous command might not have answered yet.
Result<std::string> call(const Registry& r, std::string name, Json args) {
  runtime::Executor executor;
  Reply reply;
  bool handled = dispatch_command(r, {}, {std::move(name), std::move(args)}, reply.fn(), executor);
  EXPECT_TRUE(handled);
  return *reply.value;
}

TEST(Registry, NamesMatchExactlyAndCaseSensitively) {
  auto table = build_command_table();
  runtime::Executor executor;
  // Near misses of greet: other capitals, a trailing space and a bare prefix. The dispatcher
  // returns false for an unknown name, and the caller words the error with command_not_found_text.
  for (std::string name : {"Greet", "greet ", "gree", "GREET"}) {
    Reply reply;
    EXPECT_FALSE(dispatch_command(table, {}, {name, Json::object()}, reply.fn(), executor)) << name;
  }
  EXPECT_EQ(command_not_found_text("Greet"), "Command Greet not found");
}

TEST(Registry, GreetAnswersWithTheName) {
  auto r = call(build_command_table(), "greet", {{"name", "Ada"}});
  ASSERT_TRUE(r);
  EXPECT_NE(r->find("Ada"), std::string::npos);
  // The reply is JSON text, so a string result begins with its quote.
  EXPECT_EQ(r->front(), '"');
}

struct ArgCase {
  const char* command;
  Json args;
  Result<std::string> expected;
};

TEST(Registry, ArgumentRules) {
  auto r = sample_registry();
  // Arguments are converted in declared order and the first failure is the one reported:
  // get_tables with only a schema of 3 complains about the missing connectionId, not about the
  // integer. Keys the command does not declare, such as extra, are ignored.
  const std::vector<ArgCase> cases = {
      {"get_recent_connections", {{"limit", 5}}, "5"},
      {"get_recent_connections",
       {{"limit", 5.5}},
       fail("invalid args `limit` for command `get_recent_connections`: invalid type: floating "
            "point `5.5`, expected i64")},
      {"get_recent_connections",
       {{"limit", "5"}},
       fail("invalid args `limit` for command `get_recent_connections`: invalid type: string "
            "\"5\", expected i64")},
      {"get_recent_connections", Json::object(),
       fail("invalid args `limit` for command `get_recent_connections`: command "
            "get_recent_connections missing required key limit")},
      {"get_recent_connections",
       {{"limit", nullptr}},
       fail("invalid args `limit` for command `get_recent_connections`: invalid type: null, "
            "expected i64")},
      {"get_tables", {{"connectionId", "c1"}, {"extra", 1}}, "[\"c1\",null]"},
      {"get_tables", {{"connectionId", "c1"}, {"schema", nullptr}}, "[\"c1\",null]"},
      {"get_tables", {{"connectionId", "c1"}, {"schema", "public"}}, "[\"c1\",\"public\"]"},
      {"get_tables",
       {{"schema", 3}},
       fail("invalid args `connectionId` for command `get_tables`: command get_tables missing "
            "required key connectionId")},
      {"get_tables",
       {{"connectionId", "c1"}, {"schema", 3}},
       fail("invalid args `schema` for command `get_tables`: invalid type: integer `3`, expected "
            "a string")},
      {"build_object_ddl", {{"params", nullptr}}, "null"},
      {"build_object_ddl", Json::object(),
       fail("invalid args `params` for command `build_object_ddl`: command build_object_ddl "
            "missing required key params")},
      {"add_folder_tags", {{"tagIds", {"a", "b"}}}, "[\"a\",\"b\"]"},
      {"add_folder_tags",
       {{"tagIds", {"a", 1}}},
       fail("invalid args `tagIds` for command `add_folder_tags`: invalid type: integer `1`, "
            "expected a string")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(r, c.command, c.args), c.expected) << c.command << " " << c.args.dump();
  }
}

TEST(Registry, IntegerRangeIsSigned64Bit) {
  auto r = sample_registry();
  // The limit is inclusive: 9223372036854775807 comes back digit for digit and one more is
  // refused. 5e0 is refused although its value is whole, because the exponent makes it a floating
  // point number to the parser.
  EXPECT_EQ(call(r, "get_recent_connections", Json::parse(R"({"limit":9223372036854775807})")),
            "9223372036854775807");
  EXPECT_FALSE(call(r, "get_recent_connections", Json::parse(R"({"limit":9223372036854775808})")));
  EXPECT_FALSE(call(r, "get_recent_connections", Json::parse(R"({"limit":5e0})")));
}

TEST(Registry, AsyncCommandRepliesFromTheExecutorWithTheSameErrors) {
  Registry r;
  r.add(make_command<Inject::None>(
      "get_schemas", Mode::Async, [](std::string id) -> Result<Json> { return Json(id); },
      arg<std::string>("connectionId")));
  runtime::Executor executor;
  std::promise<Result<std::string>> done;
  // True says only that the command was found; the argument error still arrives through the reply,
  // as it does for a synchronous command.
  ASSERT_TRUE(dispatch_command(
      r, {}, {"get_schemas", Json::object()},
      [&](Result<std::string> v) { done.set_value(std::move(v)); }, executor));
  EXPECT_EQ(test_support::reply_within(done.get_future(), "the async reply"),
            fail("invalid args `connectionId` for command `get_schemas`: command get_schemas "
                 "missing required key connectionId"));
}

// An asynchronous command whose thread the system refuses is answered at once with the
// reason, never left without a reply.
TEST(Registry, ACommandWhoseThreadCannotStartIsAnswered) {
  Registry r;
  r.add(make_command<Inject::None>("later", Mode::Async, []() -> Result<Json> { return 1; }));
  // The limit on threads is set inside a child, so the test program itself can go on starting
  // threads.
  std::string outcome = test_support::in_child([&] {
    test_support::NoNewThreads limit;
    // Where the limit cannot be set, this text fails the check at the end instead of letting the
    // test pass without having tried anything.
    if (!limit.ok()) return std::string("no limit");
    // Left to the child's end, as a stop would wait for every worker it counts.
    auto& executor = *new runtime::Executor;
    std::optional<Result<std::string>> answered;
    bool handled = dispatch_command(
        r, {}, {"later", Json::object()}, [&](Result<std::string> v) { answered = std::move(v); },
        executor);
    // Looked at right after the dispatch and without waiting, as the refusal has to be answered
    // before the call returns.
    if (!handled || !answered) return std::string("no reply");
    return answered->has_value() ? **answered : "error: " + answered->error();
  });
  // Only the beginning is compared, since the reason that follows is the system's.
  EXPECT_TRUE(outcome.starts_with("error: internal error in later: ")) << outcome;
}

TEST(Registry, EscapedExceptionBecomesAnErrorReply) {
  Registry r;
  r.add(make_command<Inject::None>("boom", Mode::Sync,
                                   []() -> Result<Json> { throw std::runtime_error("bad"); }));
  auto result = call(r, "boom", Json::object());
  ASSERT_FALSE(result);
  // The exception's own message must survive somewhere in the reply; the words around it are left
  // open.
  EXPECT_NE(result.error().find("bad"), std::string::npos);
}

// Arguments carry U+0000 like any other character, and so must the error texts built from them.
TEST(Registry, ErrorTextsKeepEveryCharacter) {
  using namespace std::string_literals;
  test_support::CatalogApp catalog;
  // The context points into the catalog's application, so the catalog is declared first and
  // outlives it.
  CommandContext ctx{catalog.app.state(), &catalog.app};
  auto table = build_command_table();
  runtime::Executor executor;
  std::promise<Result<std::string>> done;
  // The s suffix keeps the full length of three characters; a plain literal would be read up to
  // the U+0000 and only the a would be sent.
  Json config = {{"db_type", "a\0b"s}, {"host", "h"}};
  ASSERT_TRUE(dispatch_command(
      table, ctx, {"db_connect", {{"connectionId", "c"}, {"config", config}}},
      [&](Result<std::string> v) { done.set_value(std::move(v)); }, executor));
  EXPECT_EQ(test_support::reply_within(done.get_future(), "the async reply"),
            fail("Database type 'a\0b' not yet supported for DB viewer"s));

  Reply reply;
  // The name is nine characters long here, so a lookup that stopped at U+0000 would wrongly take
  // it for get_tags.
  EXPECT_FALSE(dispatch_command(table, ctx, {"get_tags\0"s, Json::object()}, reply.fn(), executor));
  EXPECT_EQ(command_not_found_text("get_tags\0"s), "Command get_tags\0 not found"s);
}

// What may wait on the Secret Service (a D-Bus call, an unlock prompt) runs on the executor,
// never on the main thread that paints the window.
TEST(Registry, KeychainCommandsAndRecreatingTheDemoRunOnTheExecutor) {
  auto table = build_command_table();
  for (const char* name :
       {"save_connection_password", "get_connection_password", "delete_connection_password",
        "save_connection_ssh_password", "get_connection_ssh_password",
        "delete_connection_ssh_password", "save_connection_ssh_passphrase",
        "get_connection_ssh_passphrase", "delete_connection_ssh_passphrase", "recreate_demo_db",
        "delete_connection"}) {
    // The command is looked up and never run, so the test needs no keychain and changes no stored
    // password.
    const Command* command = table.find(name);
    ASSERT_TRUE(command) << name;
    EXPECT_EQ(command->mode, Mode::Async) << name;
  }
}

}  // namespace
}  // namespace marovent
