#pragma once

#include <webkit2/webkit2.h>

#include "shell/asset_table.hpp"

namespace marovent::shell {

// Our own scheme: the page is "marovent://app/", served from the embedded assets.
inline constexpr const char* kAssetScheme = "marovent";
inline constexpr const char* kAppUrl = "marovent://app/";

// Serves `assets` on the context under our scheme, registered as secure and CORS-enabled so
// that module scripts load, each response with kContentSecurityPolicy. `assets` must outlive
// the context.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace marovent::shell
