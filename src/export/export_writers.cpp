#include "export/export_writers.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <type_traits>
#include <unordered_set>

#include "util/json_writer.hpp"
#include "util/utf8.hpp"

namespace marovent::exports {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
const ExportCell kNullCell;

const ExportCell& cell_at(ExportRow cells, std::size_t column) {
  return column < cells.size() ? cells[column] : kNullCell;
}

// The cell's text before guarding and quoting.
void render_csv_text(std::string& out, const ExportCell& cell) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
        } else if constexpr (std::is_same_v<T, bool>) {
          out += value ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          JsonWriter(out).integer(value);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          JsonWriter(out).unsigned_integer(value);
        } else if constexpr (std::is_same_v<T, double>) {
          if (std::isfinite(value)) append_json_number(out, value);
        } else if constexpr (std::is_same_v<T, std::string_view>) {
          append_lossy_utf8(out, value);
        } else if constexpr (std::is_same_v<T, NumberText>) {
          append_lossy_utf8(out, value.digits);
        } else {
          if (value.value) JsonWriter(out).value(*value.value);
        }
      },
      cell);
}

bool needs_formula_guard(char first) {
  switch (first) {
    case '\t':
    case '\r':
    case '+':
    case '-':
    case '=':
    case '@':
      return true;
    default:
      return false;
  }
}

// What a byte of text asks of its CSV field: quoting (a comma, a quote, LF or CR), or a
// check as UTF-8 (any byte of a non-ASCII character). One table look-up per byte, as every
// text cell of an export passes through here.
constexpr unsigned char kMustQuote = 1;
constexpr unsigned char kNotAscii = 2;
constexpr auto kByteNeeds = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned char c : {',', '"', '\n', '\r'}) table[c] = kMustQuote;
  for (std::size_t c = 0x80; c < table.size(); ++c) table[c] = kNotAscii;
  return table;
}();

unsigned char needs_of(std::string_view text) {
  unsigned char needs = 0;
  for (char c : text) needs |= kByteNeeds[static_cast<unsigned char>(c)];
  return needs;
}

// The rendered text as a field: guarded when it is text that a spreadsheet would read as a
// formula, then quoted when it must be; `needs` is its needs_of.
void append_csv_field(std::string& out, std::string_view text, unsigned char needs, bool is_text) {
  if (text.empty()) return;
  bool guard = is_text && needs_formula_guard(text.front());
  if (!(needs & kMustQuote)) {
    if (guard) out += '\'';
    out += text;
    return;
  }
  out += '"';
  if (guard) out += '\'';
  // Each quote is doubled: the text up to and including it, then the quote again.
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    out.append(text.substr(0, quote + 1));
    out += '"';
    text.remove_prefix(quote + 1);
  }
  out += text;
  out += '"';
}

void write_json_cell(JsonWriter& writer, const ExportCell& cell) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          writer.null();
        } else if constexpr (std::is_same_v<T, bool>) {
          writer.boolean(value);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          writer.integer(value);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          writer.unsigned_integer(value);
        } else if constexpr (std::is_same_v<T, double>) {
          writer.number(value);
        } else if constexpr (std::is_same_v<T, std::string_view>) {
          writer.string(value);
        } else if constexpr (std::is_same_v<T, NumberText>) {
          writer.string(value.digits);
        } else if (value.value) {
          writer.value(*value.value);
        } else {
          writer.null();
        }
      },
      cell);
}

void append_csv_line(std::string& out, const ExportColumns& columns, const ExportRow& cells) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ',';
    append_csv_cell(out, cell_at(cells, i));
  }
}

void append_csv_header(std::string& out, const ExportColumns& columns) {
  auto names = columns.names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ',';
    append_csv_cell(out, ExportCell(std::string_view(names[i])));
  }
}

void append_jsonl_line(std::string& out, const ExportColumns& columns, const ExportRow& cells) {
  JsonWriter writer(out);
  writer.begin_object();
  auto names = columns.names();
  for (std::size_t column : columns.members()) {
    writer.key(names[column]);
    write_json_cell(writer, cell_at(cells, column));
  }
  writer.end_object();
}

}  // namespace

void append_csv_cell(std::string& out, const ExportCell& cell) {
  const auto* text = std::get_if<std::string_view>(&cell);
  if (text) {
    // Quoted, so that a reader tells the empty string from NULL, whose field is empty.
    if (text->empty()) {
      out += "\"\"";
      return;
    }
    // Text in ASCII is already what the field holds: it goes out without an intermediate copy.
    if (auto needs = needs_of(*text); !(needs & kNotAscii)) {
      append_csv_field(out, *text, needs, true);
      return;
    }
  }
  thread_local std::string rendered;
  rendered.clear();
  render_csv_text(rendered, cell);
  append_csv_field(out, rendered, needs_of(rendered), text != nullptr);
}

// The text that an append function writes into an empty string.
template <class... Args>
std::string built(void (*append)(std::string&, const Args&...), const Args&... args) {
  std::string out;
  append(out, args...);
  return out;
}

std::string csv_cell(const ExportCell& cell) {
  return built(append_csv_cell, cell);
}

std::string csv_line(const ExportColumns& columns, ExportRow cells) {
  return built(append_csv_line, columns, cells);
}

std::string csv_header(const ExportColumns& columns) {
  return built(append_csv_header, columns);
}

std::string jsonl_line(const ExportColumns& columns, ExportRow cells) {
  return built(append_jsonl_line, columns, cells);
}

void write_row(std::string& out, ExportFormat format, const ExportColumns& columns, ExportRow cells,
               bool first_row) {
  switch (format) {
    case ExportFormat::Csv:
      append_csv_line(out, columns, cells);
      out += '\n';
      return;
    case ExportFormat::JsonLines:
      append_jsonl_line(out, columns, cells);
      out += '\n';
      return;
    case ExportFormat::Json:
      if (!first_row) out += ",\n";
      append_jsonl_line(out, columns, cells);
      return;
  }
}

std::optional<std::string> repeated_name_refusal(ExportFormat format,
                                                 std::span<const std::string> names) {
  if (format == ExportFormat::Csv) return std::nullopt;
  std::unordered_set<std::string_view> seen;
  for (const auto& name : names) {
    if (!seen.insert(name).second) {
      return fmt::format(
          "Column name {} appears more than once; give each column its own name (AS \u2026) to "
          "export as JSON",
          name);
    }
  }
  return std::nullopt;
}

std::string csv_preamble(const ExportColumns& columns) {
  std::string out(kByteOrderMark);
  append_csv_header(out, columns);
  out += '\n';
  return out;
}

std::string_view file_opening(ExportFormat format) {
  return format == ExportFormat::Json ? "[" : "";
}

std::string_view file_closing(ExportFormat format) {
  return format == ExportFormat::Json ? "]\n" : "";
}

}  // namespace marovent::exports
