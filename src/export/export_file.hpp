#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/replaced_file.hpp"
#include "util/result.hpp"

namespace marovent::exports {

inline constexpr std::string_view kPathHoldsNul = "Export path must not hold a NUL character";
inline constexpr std::string_view kNotRegular = "not a regular file: ";
inline constexpr std::string_view kCannotCreate = "cannot create file: ";

// The file an export writes, behind an 8 MiB buffer, replaced as ReplacedFile replaces files:
// the target keeps what it had until `commit`, a link is followed, the replaced file's mode is
// kept, and a file dropped without a successful commit is removed. What is written out is on
// disk and out of the page cache one buffer later, so that a large export keeps no more of
// itself in memory than two buffers' worth.
class ExportFile {
 public:
  static constexpr std::size_t kBufferSize = 8 * 1024 * 1024;

  // Fails with kCannotCreate and the system's text; with kNotRegular and the path
  // when something other than a regular file is there (a device, a pipe, a socket, a folder);
  // with kPathHoldsNul for a path the system would cut short.
  static Result<ExportFile> create(const std::string& path);
  // Over a file already made, for a caller that words the refusals itself.
  explicit ExportFile(ReplacedFile file);

  ExportFile(ExportFile&& other) noexcept = default;
  ExportFile& operator=(ExportFile&&) = delete;
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;
  ~ExportFile() = default;

  // Fails with the system's text when the buffer had to be written out and that failed.
  Result<void> write(std::string_view bytes);

  // Writes out the buffer and puts the file at the target path, synced to disk. On failure
  // the new file is removed and the system's text returned.
  Result<void> commit();

 private:
  Result<void> flush();
  Result<void> write_out(std::string_view bytes);

  ReplacedFile file_;
  std::string buffer_;
  std::uint64_t written_ = 0;  // bytes in the file so far
  std::uint64_t settled_ = 0;  // bytes on disk and out of the cache
};

}  // namespace marovent::exports
