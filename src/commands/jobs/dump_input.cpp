#include "commands/jobs/dump_input.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace marovent::commands {
namespace {

namespace fs = std::filesystem;

constexpr int kMostLinks = 40;

bool in_proc(const fs::path& absolute) {
  auto part = absolute.begin();
  return part != absolute.end() && ++part != absolute.end() && *part == "proc";
}

// Whether the way to `path`, link by link, enters /proc. Its folder is resolved whole; a link in
// the last place is followed by hand, since /proc's own links (/proc/self/fd/0) resolve to the
// file they stand for and would hide that they were passed.
bool leads_into_proc(fs::path path) {
  std::error_code error;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    fs::path folder = fs::canonical(path.has_parent_path() ? path.parent_path() : ".", error);
    if (error) return false;
    if (in_proc(folder)) return true;
    fs::path last = folder / path.filename();
    if (!fs::is_symlink(last, error)) return in_proc(last);
    fs::path target = fs::read_symlink(last, error);
    if (error) return false;
    path = target.is_absolute() ? target : folder / target;
  }
  return false;
}

}  // namespace

Result<void> check_dump_input(const std::string& path, DumpInputShape shape) {
  const bool folder = shape == DumpInputShape::Folder;
  auto refused = [&] {
    return fail(fmt::format("cannot read \"{}\": {}", path,
                            folder ? "not a directory" : "not a regular file"));
  };
  if (leads_into_proc(path)) return refused();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return refused();
  return {};
}

}  // namespace marovent::commands
