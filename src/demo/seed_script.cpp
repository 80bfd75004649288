#include "demo/seed_script.hpp"

namespace marovent::demo {

const std::string& seed_script() {
  static const std::string script = [] {
    std::string s;
    for (auto part :
         {seed_sections::kSchema, seed_sections::kCategoriesAndUsers,
          seed_sections::kProductsAddressesFilesSettings, seed_sections::kGeneratedRows})
      s.append(part);
    return s;
  }();
  return script;
}

}  // namespace marovent::demo
