#pragma once

#include <string>
#include <vector>

#include "models/tag.hpp"
#include "store/store.hpp"
#include "util/result.hpp"

namespace marovent::catalog {

// Tags in the catalog; each takes the store's connection lock for its whole run.
Result<std::vector<Tag>> get_tags(Store& store);  // by name, byte order
Result<Tag> create_tag(Store& store, const TagInput& input);
// Replies the stored record, its creation time included.
Result<Tag> update_tag(Store& store, const std::string& id, const TagInput& input);
Result<void> delete_tag(Store& store, const std::string& id);

}  // namespace marovent::catalog
