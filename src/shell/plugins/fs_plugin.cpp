#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "shell/main_thread.hpp"
#include "shell/plugins/base64.hpp"
#include "shell/plugins/plugin_host.hpp"
#include "util/regular_file.hpp"
#include "util/replaced_file.hpp"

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

// Only a regular file is read, checked on the descriptor opened without waiting: a named pipe
// picked in a dialog would otherwise hold the main thread until something wrote to it.
Result<Json> read_text_file(const fs::path& target, const std::string& path, const Json&) {
  auto text = read_regular_file(target.string());
  if (!text)
    return fail(
        fmt::format("failed to open file {}: {}", path,
                    text.error().code ? std::strerror(text.error().code) : "not a regular file"));
  return Json(std::move(*text));
}

// The new content goes to a file beside the target, which takes the target's place only once
// all of it is on disk: a full disk or any other failure leaves the old file whole, and what is
// not a regular file (a named pipe, a device) is refused before anything is opened.
Result<Json> replace_file(const fs::path& target, const std::string& path, std::string_view bytes) {
  auto file = ReplacedFile::create(target.string());
  if (!file)
    return fail(
        fmt::format("failed to open file {}: {}", path, replace_error_reason(file.error())));
  auto written = file->write_all(bytes);
  if (written) written = file->commit();
  if (!written)
    return fail(fmt::format("failed to write file {}: {}", path, std::strerror(written.error())));
  return Json(nullptr);
}

// What a save's `contents` stand for: the bytes to write, or why there are none.
using SaveContents = Result<std::string> (*)(std::string contents, const std::string& path);

Result<std::string> text_contents(std::string contents, const std::string&) {
  return contents;
}

// Generated files (spreadsheets, images) are bytes, which cross the bridge as base64. The text
// is decoded before the file is opened, so a bad one leaves an existing file as it was.
Result<std::string> base64_contents(std::string contents, const std::string& path) {
  auto bytes = decode_base64(contents);
  if (!bytes) return fail(fmt::format("failed to write file {}: {}", path, bytes.error()));
  return bytes;
}

// A save takes `path` inside the scope and `contents`, and runs on the executor, never on the
// main thread: a slow or stuck disk must not stop the window from painting.
PluginOperation save(std::string name, SaveContents to_bytes) {
  return [name, to_bytes](PluginContext& context, const Json& args, PluginReply reply) {
    auto path = plugin_arg<std::string>(args, name, "path");
    if (!path) return reply(fail(path.error()));
    auto target = context.scope.check(*path);
    if (!target) return reply(fail(target.error()));
    auto contents = plugin_arg<std::string>(args, name, "contents");
    if (!contents) return reply(fail(contents.error()));
    context.executor.spawn([to_bytes, reply, target = std::move(*target), path = std::move(*path),
                            contents = std::move(*contents)]() mutable {
      auto bytes = to_bytes(std::move(contents), path);
      Result<Json> outcome = bytes ? replace_file(target, path, *bytes) : fail(bytes.error());
      run_on_main([reply, outcome = std::move(outcome)] { reply(outcome); });
    });
  };
}

}  // namespace

void register_fs_plugin(PluginHost& host) {
  host.add_sync("plugin:fs|exists", on_path("plugin:fs|exists", exists));
  host.add_sync("plugin:fs|mkdir", on_path("plugin:fs|mkdir", make_directory));
  host.add_sync("plugin:fs|read_dir", on_path("plugin:fs|read_dir", read_dir));
  host.add_sync("plugin:fs|read_text_file", on_path("plugin:fs|read_text_file", read_text_file));
  host.add("plugin:fs|write_text_file", save("plugin:fs|write_text_file", text_contents));
  host.add("plugin:fs|write_file", save("plugin:fs|write_file", base64_contents));
}

}  // namespace marovent::shell
