#include "commands/jobs/dump_input.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "util/os_error.hpp"
#include "util/regular_file.hpp"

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

// The first entry of a directory archive that is no regular file, as "{folder}/{entry}": the tool
// opens each by name inside the folder, and a pipe among them would hold it for ever.
std::optional<std::string> irregular_entry(int folder, const std::string& path) {
  DIR* entries = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!entries) return std::nullopt;  // the tool says what is wrong with the folder
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(folder, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) continue;
    found = (fs::path(path) / name).string();
    break;
  }
  ::closedir(entries);
  return found;
}

}  // namespace

std::expected<net::UniqueFd, DumpInputError> open_dump_input(const std::string& path,
                                                             DumpInputShape shape) {
  const ReadShape read_shape =
      shape == DumpInputShape::Folder ? ReadShape::Folder : ReadShape::File;
  if (leads_into_proc(path))
    return std::unexpected(DumpInputError{wrong_kind_text(path, read_shape)});
  auto input = open_for_reading(path, read_shape);
  // Above the standard streams, so that a tool can keep it at its number.
  if (input && input->get() <= STDERR_FILENO)
    input->reset(::fcntl(input->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (input && !*input) return std::unexpected(DumpInputError{"", errno});
  if (input && shape == DumpInputShape::Folder) {
    if (auto entry = irregular_entry(input->get(), path))
      return std::unexpected(DumpInputError{wrong_kind_text(*entry)});
  }
  if (input) return std::move(*input);
  if (input.error().code == 0)
    return std::unexpected(DumpInputError{wrong_kind_text(path, read_shape)});
  return std::unexpected(DumpInputError{"", input.error().code});
}

std::string dump_input_error_text(const DumpInputError& error, std::string_view prefix) {
  if (!error.refusal.empty()) return error.refusal;
  return fmt::format("{}{}", prefix, os_error_text(error.code));
}

}  // namespace marovent::commands
