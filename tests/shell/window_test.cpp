/*
 * Tests a running shell from both of its sides: scripts sent through page_call act as the
 * interface, while the test itself opens gates, emits events and closes the window. Each
 * ShellWindow test gets its own shell with the commands of test_registry and begins once the
 * page's module script has run. The ShellStart tests start a shell themselves, because they look
 * at the setup hook, the run events and the end of the loop. Page state such as window.events is
 * polled with run_until, since replies and events arrive only while the main context is iterated.
 */
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "../support/eventually.hpp"
#include "lib/command_builder.hpp"
#include "shell/content_security_policy.hpp"
#include "shell/reply_parts.hpp"
#include "shell_fixture.hpp"

namespace marovent::shell {
namespace {

using namespace std::string_literals;

using testing_support::page_call;
using testing_support::run_until;
using testing_support::start_test_shell;

// Gates that async test commands wait on until the test opens them. A gate a failed test never
// opens lets its command go after a while, so that the shell can still be stopped.
class Gates {
 public:
  // Counts itself before it blocks, so a test that reads waiting() == 2 knows that both commands
  // have come this far. The wait gives up the mutex while it sleeps, which lets open() and
  // waiting() in. Returns false when the bound passes with the gate still shut.
  bool wait(const std::string& gate) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    bool opened =
        changed_.wait_for(lock, test_support::wait_bound, [&] { return open_.contains(gate); });
    --waiting_;
    return opened;
  }
  // Names stay in the set, so a gate opened before its command arrives lets that command straight
  // through.
  void open(const std::string& gate) {
    std::lock_guard lock(mutex_);
    open_.insert(gate);
    // Waiters for different gates share one condition variable; waking just one could wake a
    // command whose own gate is still shut, and the right one would sleep on.
    changed_.notify_all();
  }
  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> open_;
  // Guarded by mutex_, like open_: commands change it on their threads while the test reads it.
  int waiting_ = 0;
};

// wait_gate captures `gates` by reference, so the gates must outlive the registry's use by a
// shell.
Registry test_registry(Gates& gates) {
  Registry r;
  r.add(make_command<Inject::None>(
      "take_int", Mode::Sync, [](std::int64_t n) -> Result<Json> { return Json(n); },
      arg<std::int64_t>("n")));
  r.add(make_command<Inject::None>(
      "optional_name", Mode::Async,
      [](std::optional<std::string> name) -> Result<Json> {
        // Taken both for an explicit null and for an absent `name`.
        return name ? Json(*name) : Json("(not given)");
      },
      arg<std::optional<std::string>>("name")));
  r.add(make_command<Inject::None>(
      "wait_gate", Mode::Async,
      [&gates](std::string gate) -> Result<Json> {
        // Running out of time becomes an ordinary error reply, which frees the command's thread.
        if (!gates.wait(gate)) return fail("gate " + gate + " was never opened");
        return Json(gate);
      },
      arg<std::string>("gate")));
  r.add(make_command<Inject::Handle>(
      "emit_from_worker", Mode::Async,
      [](AppHandle& app, std::string text) -> Result<Json> {
        app.emit("worker-event", {{"text", text}, {"worker", true}});
        return Json(nullptr);
      },
      arg<std::string>("text")));
  r.add(make_command<Inject::None>(
      "long_text", Mode::Async,
      [](std::int64_t n) -> Result<Json> {
        std::string text;
        // Appends whole numbers until the text is long enough, then cuts it. For n = 5 the text
        // grows "0 ", "0 1 ", "0 1 2 " and is cut to "0 1 2". As the content depends on the
        // position, a lost or swapped part of a reply shows up in a comparison.
        for (std::int64_t i = 0; std::ssize(text) < n; ++i) text += std::to_string(i) + ' ';
        text.resize(static_cast<std::size_t>(n));
        return Json(text);
      },
      arg<std::int64_t>("n")));
  r.add(make_command<Inject::None>("fails", Mode::Async,
                                   []() -> Result<Json> { return fail("it went wrong"); }));
  // The `s` suffix keeps the literal's full length; as a plain C string the text would end at the
  // NUL and the test would prove nothing.
  r.add(make_command<Inject::None>("fails_with_nul", Mode::Sync,
                                   []() -> Result<Json> { return fail("it went\0wrong"s); }));
  return r;
}

// Holds one shell per test, so page variables and open gates do not carry over from one test to
// the next.
class ShellWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_ = start_test_shell(registry_);
    ASSERT_TRUE(shell_);
    // The end of loading does not tell that the module script has run, and the tests rely on what
    // it sets up, such as window.events. Each poll is itself a page_call, so one run_until runs
    // inside another here.
    run_until([&] { return page_call(view(), "return window.fixtureLoaded === true;") == true; },
              "the page's module script");
  }
  WebKitWebView* view() { return shell_->web_view(); }

  // The order of these members matters: the registry's commands refer to gates_, and the shell is
  // given a pointer to registry_. Members are destroyed in reverse, so the shell goes first, while
  // both still exist.
  Gates gates_;
  Registry registry_ = test_registry(gates_);
  std::unique_ptr<Shell> shell_;
};

// Each case compares the whole object that ipc() resolves to, so a value that comes back as an
// error, or the other way round, fails as well.
TEST_F(ShellWindow, ArgumentsAndRepliesCrossTheBridge) {
  struct Case {
    const char* call;
    Json expected;
  };
  const Case cases[] = {
      {"ipc('take_int', {n: 5})", {{"ok", 5}}},
      {"ipc('take_int', {n: 5.5})",
       {{"err",
         "invalid args `n` for command `take_int`: invalid type: floating point `5.5`, "
         "expected i64"}}},
      {"ipc('optional_name', {name: 'Ada'})", {{"ok", "Ada"}}},
      {"ipc('optional_name', {name: null})", {{"ok", "(not given)"}}},
      {"ipc('optional_name', {})", {{"ok", "(not given)"}}},
      // Text beyond ASCII, whether it goes as escapes (mostly ASCII) or as it is.
      {"ipc('optional_name', {name: 'plain letters then Zürich and a smile 🙂'})",
       {{"ok", "plain letters then Zürich and a smile 🙂"}}},
      {"ipc('optional_name', {name: '漢字かな'})", {{"ok", "漢字かな"}}},
      {"ipc('fails', {})", {{"err", "it went wrong"}}},
      {"ipc('take_Int', {n: 5})", {{"err", "Command take_Int not found"}}},
      // Error texts cross whole, past a U+0000.
      {"ipc('fails_with_nul', {})", {{"err", "it went\0wrong"s}}},
      {"ipc('take_int\\u0000', {n: 5})", {{"err", "Command take_int\0 not found"s}}},
      {"ipc('plugin:window|set_size', {})",
       {{"err", "plugin:window|set_size not allowed: the window \"main\" has no grant for it"}}},
      {"ipc('plugin:app|version', {})", {{"ok", "0.8.0"}}},
      // The page sends the arguments as their JSON text; it must hold an object.
      {"ipc('take_int', '{\"n\": 5}')", {{"ok", 5}}},
      {"ipc('optional_name', '{}')", {{"ok", "(not given)"}}},
      {"ipc('take_int', '{\"n\": 5.5}')",
       {{"err",
         "invalid args `n` for command `take_int`: invalid type: floating point `5.5`, "
         "expected i64"}}},
      {"ipc('take_int', '[5]')", {{"err", "invalid message: expected {cmd, args}"}}},
      {"ipc('take_int', '{\"n\": 5')", {{"err", "invalid message: expected {cmd, args}"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_call(view(), std::string("return await ") + c.call + ";"), c.expected) << c.call;
  }
}

// Posts to the message handler directly, because ipc() would take the object that announces a
// parted reply for an error. Part 0 comes in `first`, and the loop fetches parts 1 and 2 by id and
// index. The page rebuilds the expected text by the same counting as long_text and cuts it at the
// same length.
TEST_F(ShellWindow, ALongReplyComesWithItsFirstPartAndThePageTakesTheRest) {
  // 2.5 MB of numbers: three parts of a string's own text.
  const std::string call = R"JS(
    const post = (cmd, args) => window.webkit.messageHandlers.ipc.postMessage({ cmd, args });
    const reply = await post('long_text', '{"n": 2500000}');
    const parts = [reply.first];
    // The first is not handed over again.
    const again = await post('shell:reply_part', JSON.stringify({ id: reply.parted.id, index: 0 }));
    for (let index = 1; index < reply.parted.parts; index++)
      parts.push(await post('shell:reply_part', JSON.stringify({ id: reply.parted.id, index })));
    const text = parts.join('');
    let expected = '';
    for (let i = 0; expected.length < 2500000; i++) expected += i + ' ';
    return { parts: reply.parted.parts, string: reply.parted.string, whole: text === expected.slice(0, 2500000),
             again: again.error };
  )JS";
  // Asking for index 0 again must give the error for a part already taken, although the later
  // parts are still to come.
  EXPECT_EQ(page_call(view(), call),
            Json({{"parts", 3}, {"string", true}, {"whole", true}, {"again", kReplyPartTaken}}));
}

TEST_F(ShellWindow, ATooDeepMessageIsRefusedAndTheBridgeGoesOnServing) {
  // Arguments nested `levels` deep, as their JSON text (as the interface sends them) and as an
  // object handed to the page's bridge.
  auto deep = [](int levels, const char* form) {
    // Doubled braces are fmt's escape for single ones. With levels = 2 the script's text is {"n":
    // [[]]}.
    return fmt::format(
        "const text = '{{\"n\": ' + '['.repeat({0}) + ']'.repeat({0}) + '}}';\n"
        "return await ipc('take_int', {1});",
        levels, form);
  };
  const Json too_deep{{"err", "invalid message: nested too deeply"}};
  // At 100 levels the message is parsed and fails just on the argument's type, so the depth limit
  // lies somewhere between 100 and 2000.
  const Json not_a_number{
      {"err", "invalid args `n` for command `take_int`: invalid type: sequence, expected i64"}};
  struct Case {
    const char* form;
    int levels;
    // Refers to the two locals above, which outlive the table.
    const Json& expected;
  };
  // WebKit itself drops an object of 50,000 levels before it reaches the bridge; the interface
  // sends its arguments as text.
  const Case cases[] = {
      {"text", 100, not_a_number},
      {"text", 2000, too_deep},
      {"text", 20000, too_deep},
      {"text", 50000, too_deep},
      {"JSON.parse(text)", 100, not_a_number},
      {"JSON.parse(text)", 2000, too_deep},
      {"JSON.parse(text)", 20000, too_deep},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_call(view(), deep(c.levels, c.form)), c.expected) << c.form << " " << c.levels;
    // A plain call after each deep one shows that the refusal left the page and the bridge
    // working.
    EXPECT_EQ(page_call(view(), "return await ipc('take_int', {n: 5});"), (Json{{"ok", 5}}))
        << "after " << c.form << " " << c.levels;
  }
}

TEST_F(ShellWindow, AsyncRepliesComeInCompletionOrderAndAWaitingCommandHoldsUpNoOther) {
  // The promises are deliberately not awaited: the script returns at once, while both commands
  // stay blocked. Awaiting them here would hold up the test before it could open a gate.
  page_call(view(), R"JS(
    window.order = [];
    ipc('wait_gate', {gate: 'first'}).then((r) => window.order.push(r.ok));
    ipc('wait_gate', {gate: 'second'}).then((r) => window.order.push(r.ok));
  )JS");
  // Without this wait the calls below might be served before the commands had blocked, and would
  // show nothing about waiting ones.
  run_until([&] { return gates_.waiting() == 2; }, "both commands to wait");

  // With both waiting, other commands are still served.
  EXPECT_EQ(page_call(view(), "return await ipc('take_int', {n: 1});"), Json({{"ok", 1}}));
  // take_int is a Sync command and this one is Async, so both modes are shown to get through.
  EXPECT_EQ(page_call(view(), "return await ipc('optional_name', {name: 'x'});"),
            Json({{"ok", "x"}}));

  // Opened against the order of the calls, so that replies sent in call order would fail the test.
  gates_.open("second");
  run_until([&] { return page_call(view(), "return window.order.length;") == 1; },
            "the second command's reply");
  EXPECT_EQ(page_call(view(), "return window.order;"), Json::array({"second"}));

  // The first gate opens only after the page has recorded the second reply; the final order then
  // does not hang on thread timing.
  gates_.open("first");
  run_until([&] { return page_call(view(), "return window.order.length;") == 2; },
            "the first command's reply");
  EXPECT_EQ(page_call(view(), "return window.order;"), Json::array({"second", "first"}));
}

TEST_F(ShellWindow, AnEventFromAWorkerThreadReachesThePageListener) {
  // The quote and U+2028 would be apt to break a payload pasted unescaped into a script.
  // JavaScript reads the escape here, while the expected text below holds the character itself.
  EXPECT_EQ(page_call(view(), "return await ipc('emit_from_worker', {text: 'héllo \"\\u2028'});"),
            Json({{"ok", nullptr}}));
  // The command's reply and its event reach the page separately, so having the one does not mean
  // that the other has arrived.
  run_until([&] { return page_call(view(), "return window.events.length;") == 1; }, "the event");
  EXPECT_EQ(page_call(view(), "return window.events[0];"),
            Json({{"event", "worker-event"},
                  {"payload", {{"text", "héllo \"\u2028"}, {"worker", true}}}}));

  // And from a thread of the test's own.
  std::thread([&] { shell_->emit("thread-event", Json::array({1, 2})); }).join();
  // join() tells that emit() has returned, not that the page has the event; delivery needs the
  // main context to run. The count includes the first event.
  run_until([&] { return page_call(view(), "return window.events.length;") == 2; },
            "the second event");
  EXPECT_EQ(page_call(view(), "return window.events[1];"),
            Json({{"event", "thread-event"}, {"payload", {1, 2}}}));
}

TEST_F(ShellWindow, NavigationAwayFromOurSchemeIsRefused) {
  page_call(view(), "window.location.href = 'https://example.invalid/'; return null;");
  // A navigation inside the scheme is allowed and shows that the first one never happened.
  page_call(view(), "window.location.href = 'marovent://app/elsewhere'; return null;");
  run_until(
      [&] {
        // Both conditions are needed, as the URI can name the new page while it is still loading.
        return !webkit_web_view_is_loading(view()) &&
               std::string(webkit_web_view_get_uri(view())) == "marovent://app/elsewhere";
      },
      "the in-app navigation");
  // A new document has a fresh window object, so the flag has to be set again. It also shows that
  // the path `elsewhere` is answered with the test page.
  run_until([&] { return page_call(view(), "return window.fixtureLoaded === true;") == true; },
            "the page again");
  EXPECT_EQ(page_call(view(), "return location.href;"), "marovent://app/elsewhere");
}

TEST_F(ShellWindow, OurSchemeServesThePageWithAPolicyThatLetsItLoadFromOurSchemeOnly) {
  // The test page has no policy of its own: what holds here comes with the scheme's responses.
  page_call(view(), R"JS(
    window.violations = [];
    document.addEventListener("securitypolicyviolation", (e) => window.violations.push(
        { directive: e.effectiveDirective, blocked: e.blockedURI, policy: e.originalPolicy }));
    window.fetched = {};
    fetch("/index.html").then((r) => r.text()).then((text) => { window.fetched.own = text.length > 0; });
    fetch("http://127.0.0.1:9/").then(() => { window.fetched.other = "answered"; },
                                      () => { window.fetched.other = "failed"; });
    return null;
  )JS");
  // The violation event and the results of the two fetches come in no fixed order, so all three
  // are awaited before anything is compared.
  run_until(
      [&] {
        return page_call(view(),
                         "return window.violations.length > 0 && window.fetched.own && "
                         "window.fetched.other !== undefined;") == true;
      },
      "the page's two fetches");
  // The failed fetch alone would prove little, since it also fails when nothing listens on that
  // port. The recorded violation shows that the policy blocked it, and there being just one shows
  // that the page's own fetch was let through.
  EXPECT_EQ(page_call(view(), "return window.violations;"),
            Json::array({{{"directive", "connect-src"},
                          {"blocked", "http://127.0.0.1:9/"},
                          {"policy", kContentSecurityPolicy}}}));
  EXPECT_EQ(page_call(view(), "return [window.fetched.own, window.fetched.other];"),
            Json::array({true, "failed"}));
}

// The listener stores defaultPrevented before it calls preventDefault itself, so the stored value
// is the shell's doing. dispatchEvent runs listeners synchronously, which makes the last entry the
// one for the link just clicked.
TEST_F(ShellWindow, OnlyLinkClicksMeantForABrowserGoToTheOpener) {
  // A listener of the page's, registered after the shell's, sees whether the shell took the
  // click (and keeps the view from following the link either way).
  page_call(view(), R"JS(
    window.clickTaken = [];
    window.addEventListener("click", (e) => { window.clickTaken.push(e.defaultPrevented);
                                              e.preventDefault(); });
    window.clickLink = (href, target, options) => {
      const a = document.createElement("a");
      a.href = href;
      if (target) a.target = target;
      document.body.appendChild(a);
      a.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, ...options }));
      a.remove();
      return window.clickTaken[window.clickTaken.length - 1];
    };
  )JS");
  struct Case {
    const char* call;
    bool opened;
  };
  // The taken clicks use button 0 on an https or mailto link, with a _blank target or with Ctrl or
  // Shift held. Alt, Meta, another button, a plain click, and the ftp and marovent schemes each
  // leave the click alone.
  const Case cases[] = {
      {"clickLink('https://example.invalid/', '_blank', {button: 0})", true},
      {"clickLink('https://example.invalid/', '', {button: 0, ctrlKey: true})", true},
      {"clickLink('https://example.invalid/', '', {button: 0, shiftKey: true})", true},
      {"clickLink('mailto:nobody@example.invalid', '_blank', {button: 0})", true},
      {"clickLink('https://example.invalid/', '_blank', {button: 0, altKey: true})", false},
      {"clickLink('https://example.invalid/', '_blank', {button: 0, metaKey: true})", false},
      {"clickLink('https://example.invalid/', '_blank', {button: 1})", false},
      {"clickLink('https://example.invalid/', '', {button: 0})", false},
      {"clickLink('ftp://example.invalid/', '_blank', {button: 0})", false},
      {"clickLink('marovent://app/settings', '_blank', {button: 0})", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(page_call(view(), std::string("return ") + c.call + ";"), c.opened) << c.call;
}

TEST(ShellStart, AGuardedCloseAsksThePageWhichKeepsOrClosesTheWindow) {
  Registry registry;
  // Declared before the shell because the hook appends to it by reference, and so destroyed after
  // it.
  std::vector<RunEvent> events;
  auto shell = start_test_shell(registry, {}, [&](AppHandle&, RunEvent e) { events.push_back(e); });
  ASSERT_TRUE(shell);
  WebKitWebView* view = shell->web_view();
  run_until([&] { return page_call(view, "return window.fixtureLoaded === true;") == true; },
            "the page's module script");
  const Json ok = {{"ok", nullptr}};
  // An answer is accepted only while a close is pending; here none has been asked yet.
  EXPECT_EQ(page_call(view, "return await ipc('plugin:window|answer_close', {close: true});"),
            Json({{"err", "no close of the window was asked"}}));
  EXPECT_EQ(page_call(view, "return await ipc('plugin:window|guard_close', {guarded: true});"), ok);

  // Counts in the page, where the fixture keeps the received events, so the second close is told
  // from the first by a count of 2.
  auto asked = [&] {
    return page_call(view,
                     "return window.events.filter((e) => e.event === 'close-requested').length;");
  };
  gtk_window_close(shell->window());
  run_until([&] { return asked() == 1; }, "the close to be asked");
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(shell->window())));
  EXPECT_EQ(page_call(view, "return await ipc('plugin:window|answer_close', {close: false});"), ok);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(shell->window())));

  // Keeping the window settles just the one request: the guard still stands, and the next close is
  // asked again.
  gtk_window_close(shell->window());
  run_until([&] { return asked() == 2; }, "the second close to be asked");
  EXPECT_EQ(events, std::vector{RunEvent::Ready}) << "asking is no exit";
  // Answered once the loop runs: a close made before it starts would leave it nothing to end.
  g_idle_add(
      [](gpointer view) -> gboolean {
        // Sent with no callback. page_call would iterate the main context from within the running
        // loop and wait for a reply from a page whose window is closing.
        webkit_web_view_evaluate_javascript(
            WEBKIT_WEB_VIEW(view),
            "window.webkit.messageHandlers.ipc.postMessage("
            "{cmd: 'plugin:window|answer_close', args: {close: true}});",
            -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        return G_SOURCE_REMOVE;
      },
      view);
  shell->run_loop();
  // The refused close left no trace here: the exit events appear once, for the close that was
  // accepted.
  EXPECT_EQ(events, (std::vector{RunEvent::Ready, RunEvent::ExitRequested, RunEvent::Exit}));
}

TEST(ShellStart, TheWindowExistsBeforeSetupAndSetupFailureIsReported) {
  Registry registry;
  bool window_seen = false;
  // Runs inside Shell::start, so window_seen is settled by the time start returns.
  auto setup = [&](AppHandle& app) -> Result<void> {
    auto& shell = static_cast<Shell&>(app);
    window_seen = shell.window() && gtk_widget_get_visible(GTK_WIDGET(shell.window()));
    return fail("boom");
  };
  // start_test_shell is not used, because it would turn the expected failure into a failed test;
  // GTK therefore has to be initialised here.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  auto shell = Shell::start({.registry = &registry, .assets = &fixture_assets(), .setup = setup});
  EXPECT_TRUE(window_seen);
  ASSERT_FALSE(shell);
  EXPECT_EQ(shell.error(), "error encountered during setup hook: boom");
}

TEST(ShellStart, ClosingTheWindowRaisesExitRequestedThenExit) {
  Registry registry;
  std::vector<RunEvent> events;
  auto shell = start_test_shell(registry, {}, [&](AppHandle&, RunEvent e) { events.push_back(e); });
  ASSERT_TRUE(shell);
  // Queued as an idle source, so that the close happens once run_loop is iterating. No guard is
  // set in this test, so the close goes through without asking the page.
  g_idle_add(
      [](gpointer window) -> gboolean {
        gtk_window_close(GTK_WINDOW(window));
        return G_SOURCE_REMOVE;
      },
      shell->window());
  shell->run_loop();
  EXPECT_EQ(events, (std::vector{RunEvent::Ready, RunEvent::ExitRequested, RunEvent::Exit}));
}

}  // namespace
}  // namespace marovent::shell
