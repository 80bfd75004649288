#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "models/object_params/shared_fields.hpp"
#include "util/json.hpp"
#include "util/result.hpp"
#include "util/tagged_union_reader.hpp"

namespace marovent {

struct FunctionArg {
  std::string mode;  // in, out, inout or variadic in any case; empty means in
  std::string name;  // empty: an unnamed argument
  std::string type;
  static auto fields() {
    return record("FunctionArg", field("mode", &FunctionArg::mode),
                  field("name", &FunctionArg::name), field("type", &FunctionArg::type));
  }
};

struct FunctionCreateOrReplace {
  std::vector<FunctionArg> args;
  std::optional<std::string> return_type;
  std::string language;
  std::string body;
  std::optional<std::string> volatility;  // VOLATILE, STABLE or IMMUTABLE
  bool strict = false;
  static auto fields() {
    using F = FunctionCreateOrReplace;
    return record("CreateOrReplace", field("args", &F::args), field("return_type", &F::return_type),
                  field("language", &F::language), field("body", &F::body),
                  field("volatility", &F::volatility), field("strict", &F::strict));
  }
};

struct FunctionDrop {
  std::vector<std::string> arg_types;  // the signature; empty names the routine without any
  static auto fields() { return record("Drop", field("arg_types", &FunctionDrop::arg_types)); }
};

struct FunctionAction {
  std::variant<FunctionCreateOrReplace, FunctionDrop> value;
  static auto variants() {
    return tagged_union("FunctionAction", "op", &FunctionAction::value,
                        alternative<FunctionCreateOrReplace>("create_or_replace"),
                        alternative<FunctionDrop>("drop"));
  }
};

// Serves the kinds "function" and "procedure"; the kind, not `is_procedure`, picks the keyword.
struct FunctionParams {
  std::string schema;
  std::string name;
  bool is_procedure = false;
  FunctionAction action;
  static auto fields() {
    return record("FunctionParams", field("schema", &FunctionParams::schema),
                  field("name", &FunctionParams::name),
                  field("is_procedure", &FunctionParams::is_procedure),
                  field("action", &FunctionParams::action));
  }
  static Result<FunctionParams> read(const Json& value);
};

}  // namespace marovent
