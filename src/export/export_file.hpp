#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace marovent::exports {

// The file an export writes. Rows go to a new file of a random name in the target's folder,
// behind an 8 MiB buffer; only `commit` puts it at the target path, by renaming it over
// whatever is there. Until then, and after any failure, the target is left as it was, and a
// file that is dropped without a successful commit is removed.
class ExportFile {
 public:
  static constexpr std::size_t kBufferSize = 8 * 1024 * 1024;

  // Fails with "cannot create file: {}" and the system's text, also when `path` names a folder.
  static Result<ExportFile> create(const std::string& path);

  ExportFile(ExportFile&& other) noexcept;
  ExportFile& operator=(ExportFile&&) = delete;
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;
  ~ExportFile();

  // Fails with the system's text when the buffer had to be written out and that failed.
  Result<void> write(std::string_view bytes);

  // Writes out the buffer, closes the file and renames it over the target path. On failure the
  // new file is removed and the system's text returned.
  Result<void> commit();

 private:
  ExportFile(int fd, std::string temp_path, std::string target_path);
  Result<void> flush();
  void discard();

  int fd_ = -1;
  std::string temp_path_;
  std::string target_path_;
  std::string buffer_;
};

}  // namespace marovent::exports
