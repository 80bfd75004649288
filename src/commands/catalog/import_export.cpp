/*
 * Writes the saved connections out as one JSON document and reads such a document, or a bare array
 * of elements, back into new catalog rows. An import parses the text twice, once for the records
 * and once for their details, pairs the two lists by position, and only then takes the store lock,
 * so malformed text changes nothing. Each element is then either stored or skipped with a reason,
 * and the reply reports both. An export copies each connection into a key-sorted value before it
 * is written as text.
 */
#include "commands/catalog/import_export.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "lib/app_state.hpp"
#include "models/connection.hpp"
#include "models/engines.hpp"
#include "store/connections.hpp"

namespace marovent::commands {

namespace {

// The sorted variant orders keys with std::string's comparison, which is byte order.
nlohmann::json with_sorted_keys(const Json& value) {
  // Assignment order does not matter, because the target object sorts its own keys, and the
  // recursion sorts nested objects too: {"b":1,"a":{"d":1,"c":2}} becomes
  // {"a":{"c":2,"d":1},"b":1}.
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, member] : value.items()) out[key] = with_sorted_keys(member);
    return out;
  }
  // Arrays keep their element order; only objects inside them are rearranged.
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& element : value) out.push_back(with_sorted_keys(element));
    return out;
  }
  // Each scalar is copied through its own stored type, so an unsigned value above the signed
  // 64-bit range is not squeezed through int64 or double.
  switch (value.type()) {
    case Json::value_t::null:
      return nullptr;
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>();
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::string:
      return value.get<std::string>();
    default:
      return nullptr;
  }
}

// The export document, read for the records or for their details.
template <class Element>
struct ExportDocument {
  std::vector<Element> connections;
  std::optional<std::int64_t> version;

  static auto fields() {
    return record("ExportDocument", field("connections", &ExportDocument::connections),
                  field("version", &ExportDocument::version));
  }
};

// The first character that is not JSON whitespace decides the shape. Blank text counts as no
// document, so read_elements gives it to the array reader, whose error is then the one reported.
bool is_export_document(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

// The elements of the text in one of its two shapes.
template <class Element>
Result<std::vector<Element>> read_elements(std::string_view text) {
  if (!is_export_document(text)) return read_json_text<std::vector<Element>>(text);
  auto document = read_json_text<ExportDocument<Element>>(text);
  if (!document) return fail(std::move(document.error()));
  return std::move(document->connections);
}

// The name must be present, as it is dereferenced unchecked; import_connections ensures this by
// running import_skip_reason first.
ConnectionInput connection_input(const ImportElement& element) {
  const auto& r = element.record;
  const auto& d = element.details;
  ConnectionInput input;
  input.name = *r.name;
  input.db_type = r.db_type;
  input.host = r.host;
  input.port = r.port;
  input.username = r.username;
  input.folder_id = r.folder_id;
  input.tag_ids = r.tag_ids.value_or(std::vector<std::string>{});
  input.database = d.database;
  input.environment = d.environment;
  input.ssh_host = d.ssh_host;
  input.ssh_port = d.ssh_port;
  input.ssh_user = d.ssh_user;
  input.ssh_auth_method = d.ssh_auth_method;
  input.ssh_private_key_path = d.ssh_private_key_path;
  input.ssl_mode = d.ssl_mode;
  input.ssl_ca_path = d.ssl_ca_path;
  input.ssl_cert_path = d.ssl_cert_path;
  input.ssl_key_path = d.ssl_key_path;
  // An element that does not say, which includes every one in the older array form, is taken to
  // use the keychain.
  input.use_keychain = d.use_keychain.value_or(true);
  return input;
}

// Stores one element whole or not at all: a favourite that cannot be marked takes its new
// connection back out.
Result<void> store_element(Store& store, const ImportElement& element) {
  auto created = catalog::create_connection(store, connection_input(element));
  if (!created) return fail(std::move(created.error()));
  // An absent favorite counts as false, and the new row is then already complete.
  if (!element.details.favorite.value_or(false)) return {};
  if (auto marked = catalog::set_connection_favorite(store, created->id, true); !marked) {
    (void)catalog::delete_connection(store, created->id);
    // The marking's error goes back to import_connections, which lists it as the reason for the
    // skip.
    return marked;
  }
  return {};
}

}  // namespace

Result<ImportDetails> ImportDetails::read(const Json& value) {
  // An element that is not an object yields empty details rather than an error, which is what lets
  // the older array form pass the second parse.
  if (!value.is_object()) return ImportDetails{};
  return read_record(JsonView(value), object_fields());
}

Json to_json(const ImportResult& result) {
  Json skipped = Json::array();
  for (const auto& s : result.skipped_records)
    skipped.push_back(Json{{"index", s.index}, {"reason", s.reason}});
  Json j = Json::object();
  j["imported"] = result.imported;
  // Derived from the list, so count and list cannot disagree: five elements with two refused reply
  // imported 3, skipped 2 and two entries.
  j["skipped"] = static_cast<std::uint64_t>(result.skipped_records.size());
  j["skippedRecords"] = std::move(skipped);
  return j;
}

Result<std::vector<ImportElement>> read_import_document(std::string_view text) {
  // The records first, so that their reader's messages (a duplicate key among them) stand.
  auto records = read_elements<ImportRecord>(text);
  if (!records) return fail(fmt::format("invalid JSON: {}", records.error()));
  auto details = read_elements<ImportDetails>(text);
  if (!details) return fail(fmt::format("invalid JSON: {}", details.error()));
  std::vector<ImportElement> elements;
  elements.reserve(records->size());
  // Both lists were read from the same text, so they have equal length and index i names the same
  // element in each.
  for (std::size_t i = 0; i < records->size(); ++i)
    elements.push_back({std::move((*records)[i]), std::move((*details)[i])});
  return elements;
}

// Rules run in order, so an unknown db_type with an empty host reports only the db_type. The host
// is required of SQLite as well; only the port rule exempts it. For the other engines an absent
// port passes, as do 1 and 65535, while 0 and 65536 are refused.
std::optional<std::string> import_skip_reason(const ImportRecord& r) {
  if (!r.name || r.name->empty()) return "missing or empty name";
  if (!find_engine(r.db_type)) return fmt::format("invalid db_type: {}", r.db_type);
  if (r.host.empty()) return "missing or empty host";
  // A port outside the range would be stored and later dial somewhere else entirely. A SQLite
  // file has no port, and create_connection takes any there.
  if (r.db_type != "sqlite" && r.port && (*r.port < 1 || *r.port > 65535))
    return "port must be an integer between 1 and 65535";
  return std::nullopt;
}

std::string connections_document_text(const std::vector<Json>& connections) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& c : connections) list.push_back(with_sorted_keys(c));
  nlohmann::json document = {{"connections", std::move(list)}, {"version", 1}};
  // Non-ASCII text is written as it is, and invalid UTF-8 becomes the replacement character; the
  // default handler would throw instead.
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<Json> export_connections(AppState& state) {
  auto guard = state.store.lock();
  if (!guard) return fail(guard.error());
  auto connections = catalog::get_connections(**guard);
  if (!connections) return fail(connections.error());
  std::vector<Json> objects;
  objects.reserve(connections->size());
  for (const auto& c : *connections) objects.push_back(to_json(c));
  // The reply is one JSON string holding the document's text, not the document as a nested object.
  return connections_document_text(objects);
}

Result<Json> import_connections(AppState& state, const std::string& json) {
  auto records = read_import_document(json);
  if (!records) return fail(records.error());
  // One hold of the lock covers the whole loop, so other users of the store wait until every
  // element is handled.
  auto guard = state.store.lock();
  if (!guard) return fail(guard.error());
  ImportResult result;
  for (std::size_t index = 0; index < records->size(); ++index) {
    const auto& element = (*records)[index];
    if (auto reason = import_skip_reason(element.record)) {
      // The index is the element's zero-based place in the import: if only the second of three is
      // refused, it is reported as 1.
      result.skipped_records.push_back({index, std::move(*reason)});
      continue;
    }
    // The store writes the row and its tag links together, so a refused record leaves nothing.
    if (auto stored = store_element(**guard, element); !stored)
      result.skipped_records.push_back({index, stored.error()});
    else
      ++result.imported;
  }
  return to_json(result);
}

}  // namespace marovent::commands
