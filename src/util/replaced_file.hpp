#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace marovent {

// The system reads a path only up to its first NUL: such a path names another file.
bool path_holds_nul(std::string_view path);

// What keeps a file (or folder) from being put at a path.
struct ReplaceError {
  enum class Kind {
    HoldsNul,     // the system would stop reading the path at the NUL and write another name
    NotRegular,   // something of another kind is there: a device, a pipe, a socket, a folder
                  // (for a folder's place: anything but an empty folder; `code` says what)
    System,       // the system refused: `code` is its error number
    SystemPlace,  // the path leads into /proc or /dev, which hold no files of the user's
    HeldOpen,     // the file of a database the program has open
  };
  Kind kind;
  int code = 0;
};

// Why, in the system's words where it gave them: "No such file or directory", "not a regular
// file", "Is a directory".
std::string replace_error_reason(const ReplaceError& error);

// The one way the program replaces a file that a user named (exports, backups, dumps, the
// window's saves). The new content goes to a hidden file (or folder) of a fresh name beside the
// target; only `commit` puts it at the path, once it is on disk. Until then, and after any
// failure, whatever was at the path is left as it was, and what is dropped without a commit is
// removed.
//
// Refused before anything is made, besides what is not a regular file (a device such as
// /dev/null): a path that leads into /proc or /dev (itself, a folder on the way, or a link it
// passes: /dev/stdout, when the program's output is its log file, would write into that log), a
// file the program holds open (held_files.hpp), and a name longer than the target's file
// system allows, which would fail only at the commit.
//
// A symbolic link at the path is followed: the file it names is replaced and the link stays.
// The new file takes the replaced one's mode (and, as root, its owner); a new one is 0666
// (a folder 0777) before the umask. Only a regular file is replaced by a file, and only an
// empty folder by a folder.
class ReplacedFile {
 public:
  enum class Shape { File, Folder };

  static std::expected<ReplacedFile, ReplaceError> create(const std::string& path,
                                                          Shape shape = Shape::File);

  ReplacedFile(ReplacedFile&& other) noexcept;
  ReplacedFile& operator=(ReplacedFile&&) = delete;
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ~ReplacedFile();

  // The new file, open for writing (a folder: open for reading, to be synced).
  int fd() const { return fd_; }
  // Where the new file or folder is until the commit: what a tool is told to write to.
  const std::string& path() const { return temp_path_; }

  // Writes all of `bytes` to the new file, at most 1 MiB a call, resuming after short writes
  // and interrupted calls.
  // Fails with the system's error number (ENOSPC on a full disk).
  std::expected<void, int> write_all(std::string_view bytes);

  // Syncs the new file (a folder: each file in it, then the folder) to disk, closes it, renames
  // it over the target and syncs the target's folder. Fails with the system's error number; the
  // new file is then removed.
  std::expected<void, int> commit();

 private:
  ReplacedFile(int fd, std::string temp_path, std::string target_path, Shape shape)
      : fd_(fd),
        temp_path_(std::move(temp_path)),
        target_path_(std::move(target_path)),
        shape_(shape) {}
  void discard();

  int fd_ = -1;
  std::string temp_path_;
  std::string target_path_;
  Shape shape_ = Shape::File;
};

}  // namespace marovent
