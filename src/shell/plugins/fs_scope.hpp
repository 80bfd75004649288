#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace marovent::shell {

// Where the page may read and write: the application's own directories with everything in
// them, and the paths the user picked in a dialog. Paths are compared after resolving `..`
// and symbolic links, so neither can lead out of the scope.
class FsScope {
 public:
  explicit FsScope(std::vector<std::filesystem::path> roots);

  // A file picked in a dialog: that file only.
  void allow_file(const std::filesystem::path& path);
  // A folder picked in a dialog: the folder and everything in it.
  void allow_directory(const std::filesystem::path& path);

  // The resolved path to operate on, or the refusal.
  Result<std::filesystem::path> check(std::string_view path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> directories_;
  std::vector<std::filesystem::path> files_;
};

std::string forbidden_path_text(std::string_view path);

}  // namespace marovent::shell
