/*
 * Hands records from callers to one writer thread through a vector guarded by mutex_. record
 * appends and counts, run swaps the whole vector out and writes it unlocked, and flush compares
 * the two counters.
 */
#include "store/history_writer.hpp"

#include <utility>

namespace marovent {

HistoryWriter::HistoryWriter(Poisonable<Store>& store)
    : store_(store), thread_([this] { run(); }) {}

HistoryWriter::~HistoryWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void HistoryWriter::record(HistoryRecord record) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(record));
    ++handed_in_;
  }
  wake_.notify_one();
}

void HistoryWriter::flush() {
  std::unique_lock lock(mutex_);
  // Fixed on entry, so later records cannot prolong the wait.
  const std::uint64_t wanted = handed_in_;
  written_.wait(lock, [&] { return done_ >= wanted; });
}

void HistoryWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, and nothing left
    std::vector<HistoryRecord> batch = std::exchange(waiting_, {});
    lock.unlock();
    if (auto store = store_.lock()) [[maybe_unused]]
      auto written = catalog::insert_query_history(**store, batch);
    lock.lock();
    // Counts failed batches too, or flush would wait forever.
    done_ += batch.size();
    written_.notify_all();
  }
}

}  // namespace marovent
