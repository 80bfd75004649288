#pragma once

#include <string>
#include <string_view>

namespace marovent::demo {

// The whole SQL script that fills a new demonstration database, run as one batch. Its first
// statement sets the file's user version, which marks the file as current.
const std::string& seed_script();

// The script's sections, in the order the script runs them.
namespace seed_sections {
extern const std::string_view kSchema;
extern const std::string_view kCategoriesAndUsers;
extern const std::string_view kProductsAddressesFilesSettings;
extern const std::string_view kGeneratedRows;
}  // namespace seed_sections

}  // namespace marovent::demo
