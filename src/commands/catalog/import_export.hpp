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

// The other fields of an element that an export holds and a secret is not: read from an
// object only (the older array form has the seven values of ImportRecord alone). The
// identifier and the times are the catalog's own, so an import makes new ones.
struct ImportDetails {
  std::optional<std::string> database;
  std::optional<std::string> environment;
  std::optional<std::string> ssh_host;
  std::optional<std::int64_t> ssh_port;
  std::optional<std::string> ssh_user;
  std::optional<std::string> ssh_auth_method;
  std::optional<std::string> ssh_private_key_path;
  std::optional<std::string> ssl_mode;
  std::optional<std::string> ssl_ca_path;
  std::optional<std::string> ssl_cert_path;
  std::optional<std::string> ssl_key_path;
  std::optional<bool> favorite;
  std::optional<bool> use_keychain;

  // Not named fields(): the element reads these from an object only, never as an array.
  static auto object_fields() {
    using D = ImportDetails;
    return record(
        "ImportDetails", field("database", &D::database), field("environment", &D::environment),
        field("ssh_host", &D::ssh_host), field("ssh_port", &D::ssh_port),
        field("ssh_user", &D::ssh_user), field("ssh_auth_method", &D::ssh_auth_method),
        field("ssh_private_key_path", &D::ssh_private_key_path), field("ssl_mode", &D::ssl_mode),
        field("ssl_ca_path", &D::ssl_ca_path), field("ssl_cert_path", &D::ssl_cert_path),
        field("ssl_key_path", &D::ssl_key_path), field("favorite", &D::favorite),
        field("use_keychain", &D::use_keychain));
  }
  static Result<ImportDetails> read(const Json& value);
};

struct ImportElement {
  ImportRecord record;
  ImportDetails details;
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

// The whole import text as a list of elements: what export_connections writes (an object whose
// "connections" are the elements), or the older array of elements; "invalid JSON: {}" with the
// reader's positioned message otherwise.
Result<std::vector<ImportElement>> read_import_document(std::string_view text);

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
