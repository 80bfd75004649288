/*
 * Maps a format word to its enum value by exact comparison, so "CSV" or an empty text reaches the
 * failure, which quotes the rejected word.
 */
#include "commands/query_export/export_format.hpp"

#include <fmt/format.h>

namespace marovent::commands {

Result<exports::ExportFormat> export_format_from_str(std::string_view text) {
  if (text == "csv") return exports::ExportFormat::Csv;
  if (text == "jsonl") return exports::ExportFormat::JsonLines;
  if (text == "json") return exports::ExportFormat::Json;
  return fail(fmt::format("unsupported export format: {} (csv | jsonl | json)", text));
}

}  // namespace marovent::commands
