/*
 * Decides whether a path named by the page may be touched: check resolves it and compares the
 * result with the files and directories held under one mutex. Callers should operate on the path
 * check returns, not on the text they passed in. Files and folders can be added while the program
 * runs, and nothing here removes one.
 */
#include "shell/plugins/fs_scope.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace marovent::shell {

namespace fs = std::filesystem;

namespace {

// Resolves every symbolic link of the part that exists and every `.` and `..`.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(path.lexically_normal(), ec);
  return ec ? path.lexically_normal() : out;
}

// Compares whole components, not characters: /data/app holds /data/app/x but not /data/apple. A
// path equal to the root counts as inside.
bool inside(const fs::path& path, const fs::path& root) {
  auto [root_end, _] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

}  // namespace

std::string forbidden_path_text(std::string_view path) {
  return fmt::format(
      "access to {} is not allowed: it is outside the application's folders and the files "
      "picked in a dialog",
      path);
}

FsScope::FsScope(std::vector<fs::path> roots) : directories_(std::move(roots)) {}

void FsScope::allow_file(const fs::path& path) {
  std::lock_guard lock(mutex_);
  files_.push_back(resolved(path));
}

void FsScope::allow_directory(const fs::path& path) {
  std::lock_guard lock(mutex_);
  directories_.push_back(resolved(path));
}

Result<fs::path> FsScope::check(std::string_view text) const {
  fs::path path(text);
  // Relative text is refused rather than read against the process's working directory.
  if (text.empty() || !path.is_absolute()) return fail(forbidden_path_text(text));
  fs::path target = resolved(path);
  std::lock_guard lock(mutex_);
  for (const auto& file : files_) {
    if (target == file) return target;
  }
  for (const auto& directory : directories_) {
    // Roots are resolved at each check: they may be created, or be links, after start-up.
    if (inside(target, resolved(directory))) return target;
  }
  return fail(forbidden_path_text(text));
}

}  // namespace marovent::shell
