#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "store/history.hpp"
#include "store/store.hpp"
#include "util/poisonable.hpp"

namespace marovent {

// Records runs in the query history after they have replied, in the order they were handed
// in: a thread of its own writes whatever has gathered in one transaction, so that a run never
// waits for the disk and a burst of runs costs one commit rather than one each. Whoever reads
// or changes the history waits for what was handed in before (flush), so it sees every run
// that has replied. A record that cannot be written (a poisoned lock, a connection deleted
// meanwhile) is dropped, as recording never changes the run's outcome.
class HistoryWriter {
 public:
  explicit HistoryWriter(Poisonable<Store>& store);
  // Writes what is still waiting, then stops.
  ~HistoryWriter();
  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  void record(HistoryRecord record);
  // Returns once everything handed in so far is written (or dropped).
  void flush();

 private:
  void run();

  Poisonable<Store>& store_;
  std::mutex mutex_;
  std::condition_variable wake_;     // something to write, or stopping
  std::condition_variable written_;  // a batch is done
  std::vector<HistoryRecord> waiting_;
  std::uint64_t handed_in_ = 0;  // records ever handed in, and of those written or dropped
  std::uint64_t done_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace marovent
