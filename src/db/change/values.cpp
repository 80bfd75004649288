/*
 * Turns JSON values of a change into the parameter types of the three database drivers. One shared
 * template picks the case by JSON type, and each engine supplies just its number conversion and
 * its two boolean values. PostgreSQL gets text for everything but null, while SQLite and MySQL
 * keep numbers native; a SQLite value is then bound to its statement in a separate step.
 */
#include "db/change/values.hpp"

#include "util/json_writer.hpp"

namespace marovent::db {
namespace {

std::string double_text(double v) {
  std::string out;
  append_json_number(out, v);
  return out;
}

// The conversions of every engine agree on all but booleans and numbers.
template <class Out, class Number>
Out convert(const Json& value, Number&& number, Out true_value, Out false_value) {
  // The null cases return a default-built Out, which must mean NULL for the engine: std::monostate
  // has to stay the first alternative of SqliteValue.
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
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
  // is_number_integer is also true for unsigned values, so they are excluded here and
  // range-checked next.
  if (value.is_number_integer() && !value.is_number_unsigned())
    return Out(value.get<std::int64_t>());
  // 9223372036854775807 stays an integer; 9223372036854775808 falls through to the double below.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT64_MAX)
    return Out(static_cast<std::int64_t>(value.get<std::uint64_t>()));
  return Out(value.get<double>());
}

}  // namespace

PgParam pg_box_value(const Json& value) {
  return convert<PgParam>(
      value,
      [](const Json& n) {
        // Integers are written digit for digit without passing through a double, so
        // 9007199254740993 keeps its last digit.
        return n.is_number_float() ? double_text(n.get<double>()) : n.dump();
      },
      PgParam("true"), PgParam("false"));
}

SqliteValue json_to_sqlite_value(const Json& value) {
  return convert<SqliteValue>(value, native_number<SqliteValue>, SqliteValue(std::int64_t{1}),
                              SqliteValue(std::int64_t{0}));
}

Result<void> bind_sqlite_value(SqliteStatement& statement, int index, const SqliteValue& value) {
  return std::visit(
      [&](const auto& v) -> Result<void> {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>)
          return statement.bind_null(index);
        else if constexpr (std::is_same_v<V, std::string>)
          return statement.bind(index, std::string_view(v));
        else
          return statement.bind(index, v);
      },
      value);
}

MySqlParam json_to_mysql_param(const Json& value) {
  return convert<MySqlParam>(value, native_number<MySqlParam>, MySqlParam(true), MySqlParam(false));
}

std::vector<MySqlParam> bind_mysql_params(const std::vector<Json>& values) {
  std::vector<MySqlParam> params;
  params.reserve(values.size());
  for (const auto& value : values) params.push_back(json_to_mysql_param(value));
  return params;
}

}  // namespace marovent::db
