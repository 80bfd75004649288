/*
 * Counts the live holds on each file in one mutex-guarded map keyed by device and inode, so two
 * paths to the same file share an entry.
 */
#include "util/held_files.hpp"

#include <map>
#include <mutex>

namespace marovent {
namespace {

struct Holds {
  std::mutex mutex;
  std::map<std::pair<dev_t, ino_t>, int> count;  // a file may be held by several connections
};

Holds& holds() {
  static Holds* all = new Holds;  // outlives every thread
  return *all;
}

}  // namespace

FileHold FileHold::of(const char* path) {
  struct stat info {};
  if (!path || !*path || ::stat(path, &info) != 0) return {};
  Id id{info.st_dev, info.st_ino};
  std::lock_guard lock(holds().mutex);
  ++holds().count[id];
  return FileHold(id);
}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
  if (this != &other) {
    // The hold being replaced is given up first; otherwise its count would never fall.
    release();
    id_ = std::exchange(other.id_, std::nullopt);
  }
  return *this;
}

void FileHold::release() {
  if (!id_) return;
  std::lock_guard lock(holds().mutex);
  auto it = holds().count.find(*id_);
  // The entry goes at zero, since file_is_held tests only that one exists.
  if (it != holds().count.end() && --it->second == 0) holds().count.erase(it);
  id_.reset();
}

bool file_is_held(const struct stat& info) {
  std::lock_guard lock(holds().mutex);
  return holds().count.contains({info.st_dev, info.st_ino});
}

}  // namespace marovent
