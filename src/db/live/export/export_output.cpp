/*
 * Carries an export from file creation to commit, keeping the format, columns and row count
 * between calls. Columns must be set by start_rows before the first write_row. For JSON start_rows
 * writes nothing, so it may come before or after write_opening.
 */
#include "db/live/export/export_output.hpp"

#include <utility>

namespace marovent::db {

Result<ExportOutput> ExportOutput::create(const ExportRequest& request) {
  auto file = exports::ExportFile::create(request.path);
  if (!file) return fail(std::move(file.error()));
  return ExportOutput(std::move(*file), request);
}

Result<void> ExportOutput::write_opening() {
  return file_.write(exports::file_opening(format_));
}

Result<void> ExportOutput::check_names(std::span<const std::string> names) const {
  if (auto refusal = exports::repeated_name_refusal(format_, names)) return fail(*refusal);
  return {};
}

Result<void> ExportOutput::start_rows(std::vector<std::string> names) {
  if (auto checked = check_names(names); !checked) return checked;
  columns_ = exports::ExportColumns(std::move(names));
  has_columns_ = true;
  if (format_ != exports::ExportFormat::Csv) return {};
  return file_.write(exports::csv_preamble(columns_));
}

Result<void> ExportOutput::write_row(exports::ExportRow cells) {
  line_.clear();
  // The last argument marks the first row, so rows_ may go up only after the row is written.
  exports::write_row(line_, format_, columns_, cells, rows_ == 0);
  if (auto written = file_.write(line_); !written) return written;
  ++rows_;
  if (rows_ % kProgressStep == 0 && progress_) progress_(rows_);
  return {};
}

Result<void> ExportOutput::write_closing() {
  return file_.write(exports::file_closing(format_));
}

Result<std::uint64_t> ExportOutput::finish() {
  // With 12,000 rows, progress gets 5000 and 10000 from write_row and 12000 here, before the
  // commit that can still fail.
  if (progress_) progress_(rows_);
  if (auto committed = file_.commit(); !committed) return fail(std::move(committed.error()));
  return rows_;
}

}  // namespace marovent::db
