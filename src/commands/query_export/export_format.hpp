#pragma once

#include <string_view>

#include "export/export_writers.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// "csv", "jsonl" or "json", exactly so: any other spelling is refused with
// "unsupported export format: {} (csv | jsonl | json)".
Result<exports::ExportFormat> export_format_from_str(std::string_view text);

}  // namespace marovent::commands
