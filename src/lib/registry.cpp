/*
 * Keeps commands in a hash map for lookup by name, and their names separately in registration
 * order.
 */
#include "lib/registry.hpp"

#include <stdexcept>

namespace marovent {

void Registry::add(Command command) {
  std::string name = command.name;
  if (!commands_.emplace(name, std::move(command)).second)
    throw std::logic_error("command registered twice: " + name);
  order_.push_back(std::move(name));
}

const Command* Registry::find(std::string_view name) const {
  auto it = commands_.find(std::string(name));
  // Later additions leave this pointer valid, since unordered_map does not relocate its elements.
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::names() const {
  return order_;
}

}  // namespace marovent
