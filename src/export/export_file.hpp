#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace marovent::exports {

inline constexpr std::string_view kPathHoldsNul = "Export path must not hold a NUL character";
inline constexpr std::string_view kNotRegular = "not a regular file: ";
inline constexpr std::string_view kCannotCreate = "cannot create file: ";

// The file an export writes. Rows go to a new file of a random name in the target's folder,
// behind an 8 MiB buffer; only `commit` puts it at the target path, by renaming it over the
// regular file that may be there. Until then, and after any failure, the target is left as it
// was, and a file that is dropped without a successful commit is removed. A symbolic link at
// the path is followed: the file it names is replaced and the link stays. The new file takes
// the replaced one's mode (and, as root, its owner); a new one is 0666 before the umask.
class ExportFile {
 public:
  static constexpr std::size_t kBufferSize = 8 * 1024 * 1024;

  // Fails with kCannotCreate and the system's text; with kNotRegular and the path
  // when something other than a regular file is there (a device, a pipe, a socket, a folder);
  // with kPathHoldsNul for a path the system would cut short.
  static Result<ExportFile> create(const std::string& path);

  ExportFile(ExportFile&& other) noexcept;
  ExportFile& operator=(ExportFile&&) = delete;
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;
  ~ExportFile();

  // Fails with the system's text when the buffer had to be written out and that failed.
  Result<void> write(std::string_view bytes);

  // Writes out the buffer, syncs and closes the file and renames it over the target path. On
  // failure the new file is removed and the system's text returned.
  Result<void> commit();

 private:
  ExportFile(int fd, std::string temp_path, std::string target_path);
  Result<void> flush();
  Result<void> write_out(std::string_view bytes);
  void discard();

  int fd_ = -1;
  std::string temp_path_;
  std::string target_path_;
  std::string buffer_;
  std::uint64_t written_ = 0;  // bytes in the file so far
};

}  // namespace marovent::exports
