#pragma once

#include <optional>
#include <string>

#include "util/json.hpp"
#include "util/record_reader.hpp"
#include "util/result.hpp"

namespace marovent {

// A saved query as the query commands answer it, field for field from the catalog's row.
struct SavedQueryCommand {
  std::string id;
  std::optional<std::string> connection_id;
  std::string name;
  std::string query_text;
  std::string folder;  // empty: no folder
  std::string created_at;
  std::string updated_at;
};

Json to_json(const SavedQueryCommand& query);

// The fields update_saved_query changes; absent or null leaves one as it is. Also read from an
// array of exactly three: name, query text, folder.
struct UpdateSavedQueryPatch {
  std::optional<std::string> name;
  std::optional<std::string> query_text;
  std::optional<std::string> folder;

  static auto fields() {
    return record("UpdateSavedQueryPatch", field("name", &UpdateSavedQueryPatch::name),
                  field("queryText", &UpdateSavedQueryPatch::query_text),
                  field("folder", &UpdateSavedQueryPatch::folder));
  }
  static Result<UpdateSavedQueryPatch> read(const Json& v) {
    return read_json<UpdateSavedQueryPatch>(v);
  }
};

}  // namespace marovent
