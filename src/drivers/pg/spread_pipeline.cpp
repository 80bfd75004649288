#include "drivers/pg/spread_pipeline.hpp"

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>

namespace marovent::db {

std::expected<void, PgRowFailure> pg_exec_spread_each(
    std::span<PGconn* const> sessions, std::span<const PgStatement> statements,
    std::span<const std::vector<std::size_t>> lanes, const PgTakeResult& take) {
  if (lanes.size() == 1) {
    std::vector<PgStatement> mine;
    for (auto i : lanes[0]) mine.push_back(statements[i]);
    auto ran = pg_exec_pipelined_each(sessions[0], mine, [&](std::size_t k, PgResult result) {
      return take(lanes[0][k], std::move(result));
    });
    if (!ran) ran.error().row = lanes[0][ran.error().row];
    return ran;
  }

  // What each statement's lanes gave: its result, or the failure that stopped a lane at it.
  struct Slot {
    std::optional<PgResult> result;
    std::optional<std::string> failure;
    std::size_t lanes_left = 0;  // lanes that have not answered it yet
  };
  std::vector<Slot> slots(statements.size());
  for (const auto& lane : lanes)
    for (auto i : lane) ++slots[i].lanes_left;
  std::mutex mutex;
  std::condition_variable answered;

  auto run_lane = [&](std::size_t s) {
    const auto& lane = lanes[s];
    std::vector<PgStatement> mine;
    for (auto i : lane) mine.push_back(statements[i]);
    auto ran = pg_exec_pipelined_each(sessions[s], mine,
                                      [&](std::size_t k, PgResult result) -> Result<void> {
                                        std::lock_guard lock(mutex);
                                        auto& slot = slots[lane[k]];
                                        if (!slot.result) slot.result = std::move(result);
                                        --slot.lanes_left;
                                        answered.notify_all();
                                        return {};
                                      });
    if (ran) return;
    // The statements after the failing one were never run: they count as answered, and the
    // failure comes first in the order the results are handed on.
    std::lock_guard lock(mutex);
    for (auto k = ran.error().row; k < lane.size(); ++k) {
      auto& slot = slots[lane[k]];
      if (k == ran.error().row && !slot.failure) slot.failure = ran.error().message;
      --slot.lanes_left;
    }
    answered.notify_all();
  };

  // Declared after what the lanes use, so that leaving early still waits for every lane first.
  std::vector<std::future<void>> running;
  for (std::size_t s = 0; s < lanes.size(); ++s)
    running.push_back(std::async(std::launch::async, run_lane, s));

  std::optional<PgRowFailure> failure;
  for (std::size_t i = 0; i < statements.size() && !failure; ++i) {
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return slots[i].lanes_left == 0; });
    if (slots[i].failure) {
      failure = PgRowFailure{i, std::move(*slots[i].failure)};
      break;
    }
    if (!slots[i].result) continue;  // in no lane
    auto result = std::move(*slots[i].result);
    slots[i].result.reset();
    lock.unlock();
    if (auto took = take(i, std::move(result)); !took) failure = PgRowFailure{i, took.error()};
  }
  for (auto& lane : running) lane.get();
  if (failure) return std::unexpected(std::move(*failure));
  return {};
}

}  // namespace marovent::db
