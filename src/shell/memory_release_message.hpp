#pragma once

namespace marovent::shell {

// The one message the program sends our extension in the web process (src/web_extension): it
// collects the page's JavaScript heap and returns the allocators' free pages, then replies
// with the same name. It carries nothing and the page cannot send it.
inline constexpr const char* kReleaseMemoryMessage = "marovent-release-memory";

}  // namespace marovent::shell
