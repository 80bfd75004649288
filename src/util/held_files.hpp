#pragma once

#include <sys/stat.h>

#include <optional>
#include <utility>

namespace marovent {

// The files the program holds open that nothing it writes may take the place of: the database
// files of its open SQLite connections (a backup over one would replace a database in use). A
// file is held as long as a FileHold of it lives.
class FileHold {
 public:
  FileHold() = default;
  // A hold of the file at `path` as it is now; none when there is no such file.
  static FileHold of(const char* path);
  FileHold(FileHold&& other) noexcept : id_(std::exchange(other.id_, std::nullopt)) {}
  FileHold& operator=(FileHold&& other) noexcept;
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;
  ~FileHold() { release(); }

 private:
  using Id = std::pair<dev_t, ino_t>;
  explicit FileHold(Id id) : id_(id) {}
  void release();
  std::optional<Id> id_;
};

// Whether some FileHold holds the file `info` describes.
bool file_is_held(const struct stat& info);

}  // namespace marovent
