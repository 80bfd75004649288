#pragma once

namespace marovent {

inline constexpr const char* kProductName = "Marovent";
inline constexpr const char* kVersion = "0.8.0";
// Names the data directory and the password-store service: never change it, or saved
// connections and secrets are no longer found.
inline constexpr const char* kAppIdentifier = "dev.marovent.app";

}  // namespace marovent
