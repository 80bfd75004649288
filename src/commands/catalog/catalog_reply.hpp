#pragma once

#include <type_traits>
#include <utility>
#include <vector>

#include "lib/app_state.hpp"
#include "models/json_fields.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// Runs `operation(Store&)` under the application state's store lock.
template <class F>
auto with_store(AppState& state, F&& operation) -> std::invoke_result_t<F, Store&> {
  auto guard = state.store.lock();
  if (!guard) return fail(std::move(guard.error()));
  return std::forward<F>(operation)(**guard);
}

// A catalog result as the command's reply: null, a record, or an array of records.
inline Result<Json> reply(Result<void> r) {
  if (!r) return fail(std::move(r.error()));
  return Json();
}

template <class T>
Result<Json> reply(Result<T> r) {
  if (!r) return fail(std::move(r.error()));
  return to_json(*r);
}

template <class T>
Result<Json> reply(Result<std::vector<T>> r) {
  if (!r) return fail(std::move(r.error()));
  return to_json_array(*r);
}

}  // namespace marovent::commands
