/*
 * Finds embedded files by exact path and unpacks them with Brotli.
 */
#include "shell/asset_table.hpp"

#include <brotli/decode.h>

#include <fmt/format.h>

namespace marovent::shell {

const EmbeddedAsset& AssetTable::resolve(std::string_view path) const {
  const EmbeddedAsset* index = nullptr;
  for (const auto& asset : assets_) {
    if (asset.path == path) return asset;
    // Remembered in passing, so a miss needs no second search.
    if (asset.path == "/index.html") index = &asset;
  }
  // The generator always embeds an index page.
  return *index;
}

Result<std::string> decompress(const EmbeddedAsset& asset) {
  std::string out(asset.original_size, '\0');
  // Goes in as the room in `out` and comes back as the bytes written; fewer than `original_size`
  // counts as failure too.
  std::size_t size = out.size();
  auto status = BrotliDecoderDecompress(asset.size, asset.data, &size,
                                        reinterpret_cast<uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != asset.original_size)
    return fail(fmt::format("cannot decompress {}", asset.path));
  return out;
}

}  // namespace marovent::shell
