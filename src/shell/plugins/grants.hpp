#pragma once

#include <string>
#include <string_view>

namespace marovent::shell {

// Whether the page in `window` may call the plug-in operation `operation`
// ("plugin:<group>|<name>"). Everything not granted is refused before it runs.
bool is_granted(std::string_view window, std::string_view operation);

// The access-control refusal, naming the operation and the window.
std::string access_denied_text(std::string_view operation, std::string_view window);

}  // namespace marovent::shell
