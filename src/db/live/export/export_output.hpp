#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "db/live/export/export_runners.hpp"
#include "export/export_cell.hpp"
#include "export/export_file.hpp"

namespace marovent::db {

// The writing side that the three runners share: the file, the format's opening and closing,
// the header, the rows with their count and the progress calls. Every failure is the system's
// text; dropping the output without `finish` leaves the target path untouched.
class ExportOutput {
 public:
  // Fails with "cannot create file: {}".
  static Result<ExportOutput> create(const ExportRequest& request);

  // "[" for JSON, nothing otherwise.
  Result<void> write_opening();
  bool has_columns() const { return has_columns_; }
  // Refuses names that a JSON object could not keep apart; the runners ask as soon as the
  // statement's columns are known, before any row is read.
  Result<void> check_names(std::span<const std::string> names) const;
  // Fixes the column names (checked as above); for CSV writes the byte-order mark and the
  // header line.
  Result<void> start_rows(std::vector<std::string> names);
  // One data row; every 5000th reports progress.
  Result<void> write_row(exports::ExportRow cells);
  // "]" and a line feed for JSON, nothing otherwise.
  Result<void> write_closing();
  // Reports the final count, then puts the complete file at the target path.
  Result<std::uint64_t> finish();

  std::size_t column_count() const { return columns_.size(); }

 private:
  ExportOutput(exports::ExportFile file, const ExportRequest& request)
      : file_(std::move(file)), format_(request.format), progress_(request.progress) {}

  exports::ExportFile file_;
  exports::ExportFormat format_;
  ProgressCallback progress_;
  exports::ExportColumns columns_;
  bool has_columns_ = false;
  std::uint64_t rows_ = 0;
  std::string line_;  // reused for every row
};

}  // namespace marovent::db
