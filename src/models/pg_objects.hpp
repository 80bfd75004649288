#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace marovent {

// PostgreSQL catalog objects of one schema, as the objects view lists them.

struct IndexInfo {
  std::string name;
  std::string schema;
  std::string table;
  std::string definition;  // the full CREATE INDEX text
  bool is_unique = false;
  std::string method;
  std::vector<std::string> columns;  // plain columns in key order; expressions left out
  std::optional<std::int64_t> size_bytes;
  std::optional<std::string> tablespace;  // none for the database's default
};

// A check, unique or exclusion constraint.
struct ConstraintInfo {
  std::string name;
  std::string schema;
  std::string table;
  std::string contype;     // "CHECK", "UNIQUE", "EXCLUSION", or the server's letter
  std::string definition;  // as after ADD CONSTRAINT name
  bool deferrable = false;
  bool validated = false;
  std::vector<std::string> columns;
};

struct TriggerInfo {
  std::string name;
  std::string schema;  // of the trigger's function
  std::string table_schema;
  std::string table_name;
  std::string event_manipulation;  // the first of INSERT, DELETE, UPDATE, TRUNCATE
  std::string action_timing;
  std::string action_orientation;
  std::string action_statement;  // the full CREATE TRIGGER text
  std::string enabled;           // "O", "D", "R" or "A"
};

struct FunctionInfo {
  std::string name;
  std::string schema;
  std::string return_type;
  std::vector<std::string> argument_types;  // input arguments only
  std::vector<std::string> argument_names;  // every argument
  std::vector<std::string> argument_modes;  // empty when all are input arguments
  std::string language;
  std::optional<std::string> source;
  std::string kind;  // "f" or "p"
};

// The numbers travel as decimal text.
struct SequenceInfo {
  std::string name;
  std::string schema;
  std::string start_value;
  std::string min_value;
  std::string max_value;
  std::string increment;
  std::string current_value;  // "0" when never used
  bool cycle = false;
};

struct EnumInfo {
  std::string name;
  std::string schema;
  std::vector<std::string> labels;  // in the type's sort order
};

struct ExtensionInfo {
  std::string name;
  std::string schema;
  std::string version;
  std::optional<std::string> comment;
};

struct HypertableInfo {
  std::string name;
  std::string schema;
  std::int64_t num_dimensions = 0;
  bool compression_enabled = false;
  std::int64_t num_chunks = 0;
  std::optional<std::int64_t> total_size_bytes;
};

struct HypertableListResponse {
  bool available = false;
  std::optional<std::string> reason;
  std::vector<HypertableInfo> items;
};

Json to_json(const IndexInfo& r);
Json to_json(const ConstraintInfo& r);
Json to_json(const TriggerInfo& r);
Json to_json(const FunctionInfo& r);
Json to_json(const SequenceInfo& r);
Json to_json(const EnumInfo& r);
Json to_json(const ExtensionInfo& r);
Json to_json(const HypertableInfo& r);
Json to_json(const HypertableListResponse& r);

}  // namespace marovent
