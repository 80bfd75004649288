#pragma once

#include <string_view>

#include "commands/jobs/job_frame.hpp"
#include "db/jobs/sqlite_dump/byte_sink.hpp"
#include "export/export_file.hpp"

namespace marovent::commands {

inline constexpr const char* kDumpStopped = "dump stopped as the program closes";

// Passes writes on until the program starts closing, then fails them: a dump of a large
// database must not keep the program from ending.
class StoppableSink final : public db::ByteSink {
 public:
  explicit StoppableSink(db::ByteSink& inner) : inner_(inner) {}
  Result<void> write(std::string_view bytes) override {
    if (job_stop_requested()) return fail(kDumpStopped);
    return inner_.write(bytes);
  }

 private:
  db::ByteSink& inner_;
};

// A dump's text into an export file, which takes the target path's place only on commit.
class ExportFileSink final : public db::ByteSink {
 public:
  explicit ExportFileSink(exports::ExportFile& file) : file_(file) {}
  Result<void> write(std::string_view bytes) override { return file_.write(bytes); }

 private:
  exports::ExportFile& file_;
};

}  // namespace marovent::commands
