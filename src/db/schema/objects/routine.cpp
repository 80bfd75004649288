/*
 * Writes CREATE OR REPLACE and DROP statements for PostgreSQL functions and procedures.
 * routine_ddl assembles the statement, arg_sql supplies each argument, and dollar_quote wraps the
 * body in a delimiter the body cannot end early. Argument types and the return type go in as
 * received, while names and the language are quoted.
 */
#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/kinds.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace marovent::db::object_crud {
namespace {

// The delimiter encloses the body when the body followed by it holds it only at its end.
bool encloses(std::string_view body, const std::string& delimiter) {
  // Searching the body alone would miss one that ends in part of the delimiter. For "cost $" and
  // "$$" the text is "cost $$$": the first match is at 5, not at 6, so "$$" is rejected.
  std::string text = std::string(body) + delimiter;
  return text.find(delimiter) == text.size() - delimiter.size();
}

}  // namespace

std::string dollar_quote(std::string_view body) {
  std::string delimiter = "$$";
  // The loop ends because a finite body can clash with only so many delimiters. A body of "a $$ b"
  // gets "$body$".
  for (int n = 0; !encloses(body, delimiter); ++n)
    delimiter = n == 0 ? "$body$" : fmt::format("$body{}$", n);
  return delimiter + std::string(body) + delimiter;
}

Result<std::string> arg_sql(const FunctionArg& arg) {
  // The mode is matched without regard to case or outer blanks. Blank and IN both write no word,
  // IN being the default.
  std::string mode = ascii_upper(trim_white_space(arg.mode));
  std::string prefix;
  if (mode == "OUT" || mode == "INOUT" || mode == "VARIADIC") {
    prefix = mode + " ";
  } else if (!mode.empty() && mode != "IN") {
    return fail(fmt::format("Invalid argument mode: {}", arg.mode));
  }
  std::string name = trim_white_space(arg.name).empty() ? "" : quote_ident(arg.name);
  return prefix + name + " " + arg.type;
}

Result<Statements> routine_ddl(const FunctionParams& params) {
  const char* keyword = params.is_procedure ? "PROCEDURE" : "FUNCTION";
  auto name = qual(params.schema, params.name);
  if (!name) return fail(std::move(name.error()));
  // The argument types tell overloads apart, so they belong to the name of the routine to drop.
  if (const auto* drop = std::get_if<FunctionDrop>(&params.action.value))
    return Statements{
        fmt::format("DROP {} {}({})", keyword, *name, fmt::join(drop->arg_types, ", "))};

  const auto& create = std::get<FunctionCreateOrReplace>(params.action.value);
  std::vector<std::string> args;
  for (const auto& arg : create.args) {
    auto text = arg_sql(arg);
    if (!text) return fail(std::move(text.error()));
    args.push_back(std::move(*text));
  }
  // A procedure returns nothing; a function without RETURNS takes its result from OUT arguments.
  std::string returns;
  if (!params.is_procedure && create.return_type) returns = " RETURNS " + *create.return_type;
  static constexpr std::array<std::string_view, 3> kVolatility = {"VOLATILE", "STABLE",
                                                                  "IMMUTABLE"};
  std::string volatility;
  // The match is exact, capitals included. Another value adds no clause, and PostgreSQL then
  // assumes VOLATILE.
  if (create.volatility && std::ranges::find(kVolatility, *create.volatility) != kVolatility.end())
    volatility = " " + *create.volatility;
  return Statements{fmt::format("CREATE OR REPLACE {} {}({}){} LANGUAGE {}{}{} AS {}", keyword,
                                *name, fmt::join(args, ", "), returns, quote_ident(create.language),
                                volatility, create.strict ? " STRICT" : "",
                                dollar_quote(create.body))};
}

}  // namespace marovent::db::object_crud
