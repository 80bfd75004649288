#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "export/export_cell.hpp"

namespace marovent::exports {

enum class ExportFormat { Csv, JsonLines, Json };

using ExportRow = std::span<const ExportCell>;

// Text builders for export files. They cannot fail and keep nothing between rows. A row may
// hold fewer cells than there are columns (the missing ones are null) or more (ignored).

// One CSV field: the cell as text (null empty, the empty string "", text and number texts as
// they are, everything else its compact JSON); text only gets an apostrophe before a leading
// tab, CR, "+", "-", "=" or "@" so that spreadsheets do not read it as a formula, while
// numbers keep their sign; then quoted with inner quotes doubled when it holds a comma, a
// quote, a LF or a CR.
std::string csv_cell(const ExportCell& cell);
void append_csv_cell(std::string& out, const ExportCell& cell);

// The row's fields, one per column, joined by ","; no line end.
std::string csv_line(const ExportColumns& columns, ExportRow cells);
// The column names as CSV fields joined by ","; no line end.
std::string csv_header(const ExportColumns& columns);

// The row as one compact JSON object keyed by column name, members in byte order of the
// names; no line end.
std::string jsonl_line(const ExportColumns& columns, ExportRow cells);

// Appends the bytes of one data row: CSV and JSON Lines a line and LF; JSON the object,
// preceded by "," and LF unless it is the file's first row.
void write_row(std::string& out, ExportFormat format, const ExportColumns& columns, ExportRow cells,
               bool first_row);

// An object keeps one member per name, so JSON and JSON Lines exports need names that differ:
// gives "Column name {} appears more than once; give each column its own name (AS …) to export
// as JSON" for the first name seen twice, nothing for CSV or distinct names.
std::optional<std::string> repeated_name_refusal(ExportFormat format,
                                                 std::span<const std::string> names);

// What comes before the first row and after the last. The CSV preamble is the byte-order mark
// and the header line; JSON opens with "[" and closes with "]" and LF; the rest is empty.
std::string csv_preamble(const ExportColumns& columns);
std::string_view file_opening(ExportFormat format);
std::string_view file_closing(ExportFormat format);

}  // namespace marovent::exports
