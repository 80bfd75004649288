// Build-time tool: compresses every file of the interface's build output with Brotli into a
// generated C++ source holding the asset table the shell serves. Without a build output it
// embeds a small page saying so, so the program still builds and starts.
//
// usage: embed_assets <dist-dir> <output.cpp> <function-name>

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotBuiltPage =
    "<!doctype html>\n<html lang=\"en\"><head><meta "
    "charset=\"utf-8\"><title>Marovent</title></head>"
    "<body style=\"background:#0A0A0B;color:#e4e4e7;font-family:sans-serif\">"
    "<div id=\"root\"><p>The interface was not built. Run <code>make build</code>.</p></div>"
    "</body></html>\n";

struct Entry {
  std::string path;  // "/index.html", "/assets/…"
  // Goes into the table and also selects the Brotli mode in compress().
  std::string content_type;
  std::string original;
};

// Looks the type up by lower-cased extension, so LOGO.PNG gives image/png. A missing or unlisted
// extension falls back to application/octet-stream.
std::string content_type_for(const fs::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},         {".webp", "image/webp"},       {".ico", "image/x-icon"},
      {".woff", "font/woff"},        {".woff2", "font/woff2"},      {".ttf", "font/ttf"},
      {".otf", "font/otf"},          {".txt", "text/plain"},        {".map", "application/json"},
      {".wasm", "application/wasm"}, {".xml", "application/xml"},
  };
  std::string ext = file.extension().string();
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

bool is_text(const std::string& content_type) {
  return content_type.starts_with("text/") || content_type == "application/json" ||
         content_type == "image/svg+xml";
}

// Binary mode keeps the bytes as they are on disk. Assets need that, and so does the comparison
// with the earlier output in main().
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<Entry> collect(const fs::path& dist) {
  std::vector<Entry> entries;
  // The presence of index.html decides whether there is a build. Without it, other files in the
  // directory are not embedded either.
  if (fs::is_regular_file(dist / "index.html")) {
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
      if (!item.is_regular_file()) continue;
      // generic_string() gives forward slashes on every platform, so assets/a.js below dist
      // becomes /assets/a.js.
      entries.push_back({"/" + fs::relative(item.path(), dist).generic_string(),
                         content_type_for(item.path()), read_file(item.path())});
    }
  } else {
    entries.push_back({"/index.html", "text/html", kNotBuiltPage});
  }
  // Directory iteration has no defined order. Sorting makes equal input give equal source, which
  // the unchanged check in main() relies on.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.path < b.path; });
  return entries;
}

std::string compress(const Entry& entry) {
  std::string out(BrotliEncoderMaxCompressedSize(entry.original.size()) + 16, '\0');
  // Passed in as the capacity of the buffer and set by the encoder to the number of bytes written,
  // which resize() then trims to.
  std::size_t size = out.size();
  // The mode only tunes the compression; a decoder does not need to know it.
  BrotliEncoderMode mode = is_text(entry.content_type)               ? BROTLI_MODE_TEXT
                           : entry.content_type.starts_with("font/") ? BROTLI_MODE_FONT
                                                                     : BROTLI_MODE_GENERIC;
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, entry.original.size(),
                             reinterpret_cast<const uint8_t*>(entry.original.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    std::cerr << "embed_assets: cannot compress " << entry.path << "\n";
    // Nothing has been written at this point, so an earlier output file stays as it was.
    std::exit(1);
  }
  out.resize(size);
  return out;
}

// Paths and types come from file names: escape them for a C++ string literal.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      // An octal escape ends after three digits, so a digit that follows in the path cannot be
      // absorbed into it, as could happen with a hex escape. The bytes of é, C3 A9, become
      // \303\251.
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Builds the whole source in memory: one byte array per entry, then a table whose rows refer to
// the arrays by index. Both loops must therefore walk entries in the same order. function_name is
// inserted as it stands and must be a valid C++ identifier.
std::string generate(const std::vector<Entry>& entries, const std::string& function_name) {
  std::ostringstream out;
  out << "// Generated at build time by tools/embed_assets from the interface's build output.\n"
      << "#include \"shell/asset_table.hpp\"\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string data = compress(entries[i]);
    out << "// " << entries[i].path << "\nconst unsigned char asset_" << i << "[] = {";
    for (std::size_t b = 0; b < data.size(); ++b) {
      if (b % 24 == 0) out << "\n";
      // The inner cast keeps bytes from 0x80 up from turning negative where char is signed; the
      // outer one makes the stream print a number instead of a character.
      out << static_cast<unsigned>(static_cast<unsigned char>(data[b])) << ",";
    }
    out << "\n};\n\n";
  }
  // collect() returns at least one entry, so this array is never empty.
  out << "const marovent::shell::EmbeddedAsset assets[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // sizeof gives the compressed size, and the number after it is the size before compression.
    out << "    {" << quoted(entries[i].path) << ", " << quoted(entries[i].content_type)
        << ", asset_" << i << ", sizeof asset_" << i << ", " << entries[i].original.size()
        << "},\n";
  }
  out << "};\n\n}  // namespace\n\nnamespace marovent::shell {\n\n"
      << "const AssetTable& " << function_name << "() {\n"
      << "  static const AssetTable table(assets);\n  return table;\n}\n\n"
      << "}  // namespace marovent::shell\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: embed_assets <dist-dir> <output.cpp> <function-name>\n";
    return 2;
  }
  fs::path output = argv[2];
  std::string source = generate(collect(argv[1]), argv[3]);
  // Leave an unchanged source alone so nothing recompiles needlessly.
  if (fs::exists(output) && read_file(output) == source) return 0;
  fs::create_directories(output.parent_path());
  // Binary mode keeps newlines untranslated, so the next run's comparison can match. The temporary
  // stream is flushed and closed at the end of this statement.
  std::ofstream(output, std::ios::binary) << source;
  return 0;
}
