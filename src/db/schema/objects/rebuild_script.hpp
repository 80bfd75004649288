#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/object_params/table_params.hpp"
#include "util/result.hpp"

namespace marovent::db::object_crud {

// Catalog facts of one PostgreSQL table, each `definition` the server's own text, used as is.
struct RebuildConstraint {
  std::string name;
  std::string definition;  // PRIMARY KEY, UNIQUE, CHECK or EXCLUDE clause
};
struct RebuildIndex {
  std::string name;
  std::string definition;  // the whole CREATE INDEX statement
};
struct RebuildFk {
  std::string name;
  std::string definition;
};
struct RebuildFkIn {  // a key of another table that references this one
  std::string name;
  std::string own_schema;
  std::string own_table;
  std::string definition;
};
// The privileges one grantee holds from one grantor with or without the grant option: on the
// table, or on one column of it.
struct RebuildGrant {
  std::optional<std::string> grantee;  // nothing for PUBLIC
  std::vector<std::string> privileges;
  bool grantable = false;
  std::optional<std::string> column;
  std::optional<std::string> grantor;  // nothing, or the owner: granted as the table's owner
};
struct RebuildOwnedSequence {
  std::string seq_schema;
  std::string seq_name;
  std::string column;
};
// A live column's type as the catalog writes it (with its collation when not the type's own),
// its comment as a quoted literal, and the settings a new column would not have by default.
struct RebuildColumn {
  std::string name;
  std::string type;
  std::optional<std::string> comment_literal;
  std::optional<std::string> storage;      // PLAIN, EXTERNAL, MAIN or EXTENDED, not the type's own
  std::optional<std::string> statistics;   // a statistics target set on the column
  std::vector<std::string> options;        // attribute options, "name=value"
  std::optional<std::string> compression;  // a compression method set on the column
};

struct RebuildInput {
  std::string schema;
  std::string table;
  std::vector<RebuildConstraint> constraints;  // by name
  std::vector<RebuildIndex> indexes;           // by name
  std::vector<RebuildFk> fks_out;
  std::vector<RebuildFkIn> fks_in;  // without the table's keys on itself
  std::vector<RebuildGrant> grants;
  std::vector<RebuildOwnedSequence> owned_sequences;
  std::vector<RebuildColumn> columns;  // the live columns
  std::string owner;
  bool has_acl = false;  // privileges were ever changed: the grants are the whole list
  std::optional<std::string> comment_literal;
  bool rls_enabled = false;
  bool rls_forced = false;
  std::vector<std::string> options;        // storage parameters, "name=value"
  std::vector<std::string> toast_options;  // the same of its TOAST table
  std::optional<std::string> tablespace;
  bool unlogged = false;  // the table skips the write-ahead log
};

// The script that rebuilds the table with its columns in the order of `columns`: a new table
// made (with each column's storage, statistics, options and compression) and filled by column
// name replaces the old one, then its owner, constraints, indexes, keys in both directions,
// privileges (each from its own grantor), sequence ownership, comments and row security come
// back.
// Statements end with ";" and are separated by line breaks; nothing runs here.
Result<std::string> rebuild_script(const RebuildInput& input,
                                   const std::vector<TableColumn>& columns);

}  // namespace marovent::db::object_crud
