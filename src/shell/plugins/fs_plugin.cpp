#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "shell/plugins/base64.hpp"
#include "shell/plugins/plugin_host.hpp"

namespace marovent::shell {

namespace fs = std::filesystem;

namespace {

// Each operation takes a `path` inside the scope; `body` gets the resolved path.
template <class Body>
SyncPluginOperation on_path(std::string name, Body body) {
  return [name, body](PluginContext& context, const Json& args) -> Result<Json> {
    auto path = plugin_arg<std::string>(args, name, "path");
    if (!path) return fail(path.error());
    auto target = context.scope.check(*path);
    if (!target) return fail(target.error());
    return body(*target, *path, args);
  };
}

Result<Json> exists(const fs::path& target, const std::string&, const Json&) {
  std::error_code ec;
  return Json(fs::exists(target, ec));
}

Result<Json> make_directory(const fs::path& target, const std::string& path, const Json& args) {
  auto recursive = plugin_arg<std::optional<bool>>(args, "plugin:fs|mkdir", "recursive");
  if (!recursive) return fail(recursive.error());
  std::error_code ec;
  if (recursive->value_or(false)) {
    fs::create_directories(target, ec);
  } else if (!fs::create_directory(target, ec) && !ec) {
    ec = std::make_error_code(std::errc::file_exists);
  }
  if (ec) return fail(fmt::format("failed to create directory {}: {}", path, ec.message()));
  return Json(nullptr);
}

Result<Json> read_dir(const fs::path& target, const std::string& path, const Json&) {
  std::error_code ec;
  Json entries = Json::array();
  for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    entries.push_back({{"name", it->path().filename().string()},
                       {"isFile", it->is_regular_file(type_ec)},
                       {"isDirectory", it->is_directory(type_ec)},
                       {"isSymlink", it->is_symlink(type_ec)}});
  }
  if (ec) return fail(fmt::format("failed to read directory {}: {}", path, ec.message()));
  return entries;
}

Result<Json> read_text_file(const fs::path& target, const std::string& path, const Json&) {
  std::ifstream in(target, std::ios::binary);
  if (!in) return fail(fmt::format("failed to open file {}: {}", path, std::strerror(errno)));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return fail(fmt::format("failed to read file {}", path));
  return Json(text.str());
}

Result<Json> write_bytes(const fs::path& target, const std::string& path, std::string_view bytes) {
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return fail(fmt::format("failed to open file {}: {}", path, std::strerror(errno)));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return fail(fmt::format("failed to write file {}: {}", path, std::strerror(errno)));
  return Json(nullptr);
}

Result<Json> write_text_file(const fs::path& target, const std::string& path, const Json& args) {
  auto contents = plugin_arg<std::string>(args, "plugin:fs|write_text_file", "contents");
  if (!contents) return fail(contents.error());
  return write_bytes(target, path, *contents);
}

// Generated files (spreadsheets, images) are bytes, which cross the bridge as base64. The
// text is decoded before the file is opened, so a bad one leaves an existing file as it was.
Result<Json> write_file(const fs::path& target, const std::string& path, const Json& args) {
  auto contents = plugin_arg<std::string>(args, "plugin:fs|write_file", "contents");
  if (!contents) return fail(contents.error());
  auto bytes = decode_base64(*contents);
  if (!bytes) return fail(fmt::format("failed to write file {}: {}", path, bytes.error()));
  return write_bytes(target, path, *bytes);
}

}  // namespace

void register_fs_plugin(PluginHost& host) {
  host.add_sync("plugin:fs|exists", on_path("plugin:fs|exists", exists));
  host.add_sync("plugin:fs|mkdir", on_path("plugin:fs|mkdir", make_directory));
  host.add_sync("plugin:fs|read_dir", on_path("plugin:fs|read_dir", read_dir));
  host.add_sync("plugin:fs|read_text_file", on_path("plugin:fs|read_text_file", read_text_file));
  host.add_sync("plugin:fs|write_text_file", on_path("plugin:fs|write_text_file", write_text_file));
  host.add_sync("plugin:fs|write_file", on_path("plugin:fs|write_file", write_file));
}

}  // namespace marovent::shell
