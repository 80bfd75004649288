#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"
#include "util/record_reader.hpp"
#include "util/result.hpp"

namespace marovent {
class AppState;
}

namespace marovent::commands {

// One element of a connections import: the few keys it reads, other keys ignored.
struct ImportRecord {
  std::optional<std::string> name;
  std::string db_type;
  std::string host;
  std::optional<std::int64_t> port;
  std::optional<std::string> username;
  std::optional<std::string> folder_id;
  std::optional<std::vector<std::string>> tag_ids;

  static auto fields() {
    return record("ImportRecord", field("name", &ImportRecord::name),
                  field("db_type", &ImportRecord::db_type), field("host", &ImportRecord::host),
                  field("port", &ImportRecord::port), field("username", &ImportRecord::username),
                  field("folder_id", &ImportRecord::folder_id),
                  field("tag_ids", &ImportRecord::tag_ids));
  }
};

struct SkippedRecord {
  std::uint64_t index = 0;
  std::string reason;
};

struct ImportResult {
  std::uint64_t imported = 0;
  std::vector<SkippedRecord> skipped_records;
};

Json to_json(const ImportResult& result);

// The whole import text as a list of records; "invalid JSON: {}" with the reader's positioned
// message otherwise.
Result<std::vector<ImportRecord>> read_import_document(std::string_view text);

// Why a record is not imported, by the first rule it breaks, or nothing when it may be stored.
std::optional<std::string> import_skip_reason(const ImportRecord& record);

// The connections export: {"connections": […], "version": 1}, every object's keys in byte
// order, two-space indentation, no newline at the end.
std::string connections_document_text(const std::vector<Json>& connections);

// Every saved connection as the export document; no secret is part of it.
Result<Json> export_connections(AppState& state);

// Creates a saved connection from each acceptable element and reports the others with their
// reasons. A record is stored whole or not at all.
Result<Json> import_connections(AppState& state, const std::string& json);

}  // namespace marovent::commands
