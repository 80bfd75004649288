/*
 * Represents one query in the registry from construction to destruction, known there by its token.
 * Calling hold makes the run reachable by a cancel and let_go ends that; the destructor also waits
 * for a signal under way.
 */
#include "cancel/running_query.hpp"

#include <utility>

#include "cancel/cancel_registry.hpp"
#include "cancel/running_mysql_session.hpp"

namespace marovent {

RunningQuery::RunningQuery(CancelRegistry& registry, std::string connection_id,
                           std::optional<std::string> run_id)
    : registry_(registry), cancelled_(std::make_shared<std::atomic<bool>>(false)) {
  // The flag is shared with the registry's entry, so a cancel marked there is seen here.
  token_ =
      registry_.add_run({std::move(connection_id), std::move(run_id), std::nullopt, cancelled_});
}

RunningQuery::~RunningQuery() {
  registry_.remove_run(token_);
}

void RunningQuery::hold(CancelHandle target) {
  registry_.hold_run(token_, std::move(target));
}

void RunningQuery::let_go() {
  registry_.let_go_run(token_);
}

void RunningQuery::hold(const db::MySqlLive& live, const RunningMySqlSession& session) {
  // The options of the pool the run leased from, which a replacing connect leaves alone.
  hold(db::MySqlCancelData{live.options(), {session.server_id()}});
}

void RunningQuery::hold(const db::MySqlLive& live, const db::MySqlLive::Lease& lease) {
  hold(db::MySqlCancelData{live.options(), {lease.server_id()}});
}

}  // namespace marovent
