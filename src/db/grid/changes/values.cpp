/*
 * Turns JSON values into the parameters each database driver takes. PostgreSQL gets text or null,
 * either one value at a time or gathered in PgTextParams, where `values` is called after the last
 * `add`. SQLite and MySQL share one conversion by JSON type and differ only in what they pass for
 * true and false.
 */
#include "db/grid/changes/values.hpp"

#include "util/json_writer.hpp"

namespace marovent::db {
namespace {

// SQLite's and MySQL's conversions agree on all but booleans.
template <class Out, class Number>
Out convert(const Json& value, Number&& number, Out true_value, Out false_value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      // For SqliteValue the default is monostate, which is bound as NULL.
      return Out();
    case Json::value_t::boolean:
      return value.get<bool>() ? true_value : false_value;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return number(value);
    case Json::value_t::string:
      return Out(value.get<std::string>());
    default:
      return Out(json_text(value));
  }
}

// Integers that fit the signed 64-bit range stay integers; larger ones and fractions are floats.
template <class Out>
Out native_number(const Json& value) {
  // is_number_integer is also true for unsigned numbers, so those are left to the range check
  // below.
  if (value.is_number_integer() && !value.is_number_unsigned())
    return Out(value.get<std::int64_t>());
  // 9223372036854775807 still goes as an integer; 9223372036854775808 falls through and becomes a
  // double.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT64_MAX)
    return Out(static_cast<std::int64_t>(value.get<std::uint64_t>()));
  return Out(value.get<double>());
}

}  // namespace

// Booleans, numbers, arrays and objects go as their JSON text, which the server reads as it
// reads a literal of the column's type.
PgParam pg_box_value(const Json& value) {
  if (value.is_null() || value.is_discarded()) return std::nullopt;
  if (value.is_string()) return value.get<std::string>();
  return json_text(value);
}

void PgTextParams::clear() {
  values_.clear();
  written_.clear();
  buffer_.clear();
}

bool PgTextParams::add(const Json& value) {
  if (value.is_null() || value.is_discarded()) {
    values_.push_back(nullptr);
  } else if (value.is_string()) {
    // A reference to the stored string, not a copy, so the pointer kept below lasts as long as the
    // JSON value stays unchanged.
    const auto& text = value.get_ref<const std::string&>();
    if (pg_holds_nul(text)) return false;
    values_.push_back(text.c_str());
  } else {
    // An offset is kept instead of a pointer, since the buffer may move as it grows. Adding "a",
    // 12 and true records (1, 0) and (2, 3): "12" and its NUL take three bytes, so "true" starts
    // at 3.
    written_.emplace_back(values_.size(), buffer_.size());
    values_.push_back(nullptr);
    JsonWriter(buffer_).value(value);
    buffer_.push_back('\0');
  }
  return true;
}

std::span<const char* const> PgTextParams::values() {
  // Fills in the slots left null by `add`, now that the buffer has stopped moving; calling it
  // again gives the same pointers.
  for (auto [index, offset] : written_) values_[index] = buffer_.data() + offset;
  return values_;
}

SqliteValue json_to_sqlite_value(const Json& value) {
  return convert<SqliteValue>(value, native_number<SqliteValue>, SqliteValue(std::int64_t{1}),
                              SqliteValue(std::int64_t{0}));
}

Result<void> bind_sqlite_value(SqliteStatement& statement, int index, const SqliteValue& value) {
  return std::visit(
      [&](const auto& v) -> Result<void> {
        using V = std::decay_t<decltype(v)>;
        // The choice is made at compile time, as each alternative needs a different bind call.
        if constexpr (std::is_same_v<V, std::monostate>)
          return statement.bind_null(index);
        else if constexpr (std::is_same_v<V, std::string>)
          return statement.bind(index, std::string_view(v));
        else
          return statement.bind(index, v);
      },
      value);
}

Result<void> bind_sqlite_json(SqliteStatement& statement, int index, const Json& value) {
  // Strings skip the copy that going through SqliteValue would make.
  if (value.is_string()) return statement.bind_in_place(index, value.get_ref<const std::string&>());
  return bind_sqlite_value(statement, index, json_to_sqlite_value(value));
}

MySqlParam json_to_mysql_param(const Json& value) {
  return convert<MySqlParam>(value, native_number<MySqlParam>, MySqlParam(true), MySqlParam(false));
}

// One parameter per value in the same order, so each meets its "?".
std::vector<MySqlParam> bind_mysql_params(const std::vector<Json>& values) {
  std::vector<MySqlParam> params;
  params.reserve(values.size());
  for (const auto& value : values) params.push_back(json_to_mysql_param(value));
  return params;
}

}  // namespace marovent::db
