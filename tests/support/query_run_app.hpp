#pragma once

#include <future>
#include <stdexcept>
#include <string>

#include "eventually.hpp"
#include "live_app.hpp"

// Runs scripts and queries on live connection "db" as the query editor does, and reads back
// what the history recorded.
class QueryRunTest : public LiveAppTest {
 protected:
  // History entries belong to saved connections: "db" and "gone" (never opened) are saved.
  QueryRunTest() {
    auto store = state->store.lock();
    if (!store) throw std::runtime_error(store.error());
    for (const char* id : {"db", "gone"}) {
      auto r = (**store).with_connection([&](marovent::db::SqliteConnection& db) {
        return db.execute(std::string("INSERT INTO connections (id, name, db_type, host, "
                                      "created_at, updated_at) VALUES ('") +
                          id +
                          "', 'x', 'sqlite', 'x', '2026-01-01T00:00:00+00:00', "
                          "'2026-01-01T00:00:00+00:00')");
      });
      if (!r) throw std::runtime_error(r.error());
    }
  }
  marovent::Json run_args(const std::string& query,
                          marovent::Json extra = marovent::Json::object()) {
    marovent::Json a{{"connectionId", "db"}, {"query", query}};
    a.update(extra);
    return a;
  }
  marovent::Json multi(const std::string& query, marovent::Json extra = marovent::Json::object()) {
    return ok("execute_query_multi", run_args(query, std::move(extra)));
  }
  marovent::Json single(const std::string& query, marovent::Json extra = marovent::Json::object()) {
    return ok("execute_query", run_args(query, std::move(extra)));
  }
  // The newest history entry of "db".
  marovent::Json last_history() {
    auto entries = ok("get_query_history", {{"connectionId", "db"}, {"limit", 1}});
    return entries.empty() ? marovent::Json() : entries[0];
  }
  std::size_t history_size() { return ok("get_query_history", {{"connectionId", "db"}}).size(); }
  // Runs `query` as a script in the background and calls cancel_query until it returns: a
  // cancel that lands before the statement started is lost, so it is asked again. Cancels are
  // sent only once `started()` says the statement meant to be cancelled is running.
  template <class Started>
  marovent::Json multi_cancelled(const std::string& query, Started started) {
    auto running = std::async(std::launch::async,
                              [&] { return call("execute_query_multi", run_args(query)); });
    marovent::test_support::nudge_until_ready(
        running,
        [&] {
          if (started()) call("cancel_query", {{"connectionId", "db"}});
        },
        "the cancelled script");
    auto reply = running.get();
    EXPECT_TRUE(reply) << reply.error();
    return reply.value_or(marovent::Json());
  }
  marovent::Json multi_cancelled(const std::string& query) {
    return multi_cancelled(query, [] { return true; });
  }
  // The rows' first cells.
  static marovent::Json first_cells(const marovent::Json& result_set) {
    marovent::Json cells = marovent::Json::array();
    for (const auto& row : result_set.at("rows")) cells.push_back(row.at(0));
    return cells;
  }
  static marovent::Json notice(std::size_t index, const std::string& kind, const std::string& text,
                               marovent::Json affected) {
    return {{"statement_index", index}, {"kind", kind}, {"text", text}, {"affected", affected}};
  }
};
