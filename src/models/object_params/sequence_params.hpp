/*
 * Describes a request to create, alter, restart or drop one sequence, as read from JSON.
 * SequenceParams names the sequence, and the "op" text of its action selects the struct with the
 * settings. Most settings are optional, which keeps "not given" distinct from a given value.
 */
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "models/object_params/shared_fields.hpp"
#include "util/json.hpp"
#include "util/result.hpp"
#include "util/tagged_union_reader.hpp"

namespace marovent {

// Numbers travel as text (integer literals), so that values beyond a double's precision stay
// exact.
struct SequenceCreate {
  // As a JSON number read into a double, 9007199254740993 would become 9007199254740992; as text
  // it arrives unchanged. An absent setting leaves the choice to PostgreSQL's own default.
  std::optional<std::string> increment;
  std::optional<std::string> min_value;
  std::optional<std::string> max_value;
  std::optional<std::string> start;
  bool cycle = false;
  static auto fields() {
    return record("Create", field("increment", &SequenceCreate::increment),
                  field("min_value", &SequenceCreate::min_value),
                  field("max_value", &SequenceCreate::max_value),
                  field("start", &SequenceCreate::start), field("cycle", &SequenceCreate::cycle));
  }
};

// Holds no start value; moving the sequence to another number is the separate restart action.
struct SequenceAlter {
  std::optional<std::string> increment;
  std::optional<std::string> min_value;
  std::optional<std::string> max_value;
  // Optional here, unlike the plain bool of SequenceCreate, because an alter has three cases:
  // true, false, and absent for a setting the request does not mention.
  std::optional<bool> cycle;
  static auto fields() {
    return record("Alter", field("increment", &SequenceAlter::increment),
                  field("min_value", &SequenceAlter::min_value),
                  field("max_value", &SequenceAlter::max_value),
                  field("cycle", &SequenceAlter::cycle));
  }
};

struct SequenceRestart {
  // In PostgreSQL, restarting with "100" makes the next nextval return 100, while RESTART without
  // a number goes back to the sequence's recorded start value.
  std::optional<std::string> with;
  static auto fields() { return record("Restart", field("with", &SequenceRestart::with)); }
};

struct SequenceDrop {
  static auto fields() { return no_fields<SequenceDrop>("Drop"); }
};

// The first alternative is also the default, so an action that was never read looks like a create
// without settings.
struct SequenceAction {
  std::variant<SequenceCreate, SequenceAlter, SequenceRestart, SequenceDrop> value;
  static auto variants() {
    return tagged_union("SequenceAction", "op", &SequenceAction::value,
                        alternative<SequenceCreate>("create"), alternative<SequenceAlter>("alter"),
                        alternative<SequenceRestart>("restart"), alternative<SequenceDrop>("drop"));
  }
};

struct SequenceParams {
  std::string schema;
  std::string name;
  SequenceAction action;
  static auto fields() {
    return record("SequenceParams", field("schema", &SequenceParams::schema),
                  field("name", &SequenceParams::name), field("action", &SequenceParams::action));
  }
  static Result<SequenceParams> read(const Json& value);
};

}  // namespace marovent
