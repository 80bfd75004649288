#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "drivers/sqlite/statement.hpp"
#include "util/result.hpp"

namespace marovent::catalog {

// Gives each row of `statement` to `on_row`, which returns nothing or a Result<void> whose
// failure ends the walk. A step that fails ends it with SQLite's message: a busy or damaged
// catalog must never pass for the end of the rows.
template <class F>
Result<void> for_each_row(db::SqliteStatement& statement, F&& on_row) {
  for (;;) {
    auto row = statement.step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return {};
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      on_row();
    } else if (auto done = on_row(); !done) {
      return fail(std::move(done.error()));
    }
  }
}

// The rows `from_row` can read, in order; it answers nothing for a row it leaves out.
template <class F, class T = typename std::invoke_result_t<F&>::value_type>
Result<std::vector<T>> read_rows(db::SqliteStatement& statement, F&& from_row) {
  std::vector<T> list;
  auto walked = for_each_row(statement, [&] {
    if (std::optional<T> value = from_row()) list.push_back(std::move(*value));
  });
  if (!walked) return fail(std::move(walked.error()));
  return list;
}

}  // namespace marovent::catalog
