#pragma once

#include <string>
#include <vector>

#include "models/folder.hpp"
#include "store/store.hpp"
#include "util/result.hpp"

namespace marovent::catalog {

inline constexpr const char* kFolderCycleText =
    "a folder cannot be moved into itself or into one of its subfolders";

// Folders in the catalog; each takes the store's connection lock for its whole run.

// Every folder with its tag ids, ordered by name (byte order); unreadable rows are left out.
Result<std::vector<Folder>> get_folders(Store& store);
// The row and its tag links are written together or not at all.
Result<Folder> create_folder(Store& store, const FolderInput& input);
// Renames, re-parents and re-tags together, refusing a parent inside the folder's own subtree;
// replies the stored record.
Result<Folder> update_folder(Store& store, const std::string& id, const FolderInput& input);
// Moves the folder's child folders and connections to its parent, then deletes it.
Result<void> delete_folder(Store& store, const std::string& id);
Result<void> add_folder_tags(Store& store, const std::string& id,
                             const std::vector<std::string>& tag_ids);

}  // namespace marovent::catalog
