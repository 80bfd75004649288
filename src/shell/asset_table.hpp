#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace marovent::shell {

// One file of the interface, stored Brotli-compressed in the program.
struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/…"
  std::string_view content_type;
  const unsigned char* data;
  std::size_t size;
  std::size_t original_size;
};

// The embedded interface, keyed by path. Generated at build time (tools/embed_assets).
class AssetTable {
 public:
  explicit AssetTable(std::span<const EmbeddedAsset> assets) : assets_(assets) {}

  // The asset for a request path; every path not in the table is the single page's
  // "index.html", so that the interface handles its routes itself.
  const EmbeddedAsset& resolve(std::string_view path) const;
  std::span<const EmbeddedAsset> assets() const { return assets_; }

 private:
  std::span<const EmbeddedAsset> assets_;
};

Result<std::string> decompress(const EmbeddedAsset& asset);

// The interface's own build output, linked into the program.
const AssetTable& ui_assets();

}  // namespace marovent::shell
