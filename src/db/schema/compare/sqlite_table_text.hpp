#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marovent::db::schema_diff {

// One column of a stored CREATE TABLE: its name as SQLite reads it, and its clauses after the
// name as written (type, NOT NULL, DEFAULT, COLLATE, CHECK, REFERENCES, GENERATED …).
struct SqliteColumnText {
  std::string name;
  std::string clauses;
  std::string collation;             // the COLLATE clause's name, "" when none
  std::string generated_expression;  // the AS (…) expression of a computed column
};

// What a stored CREATE TABLE says beyond SQLite's catalog PRAGMAs.
struct SqliteTableText {
  std::vector<SqliteColumnText> columns;
  std::vector<std::string> constraints;  // the table constraints, each as sqlite_same_text reads it
  bool strict = false;
  bool without_rowid = false;
  bool autoincrement = false;  // its key counts in sqlite_sequence
};

// A name as SQLite reads it: "…", `…` and […] without their quotes, doubled quotes made single.
std::string sqlite_unquoted_name(std::string_view name);

SqliteTableText sqlite_table_text(std::string_view create_table);

// A text's tokens joined by single blanks, keywords and names in capitals and unquoted,
// strings as written, so that two texts that SQLite reads alike compare equal.
std::string sqlite_same_text(std::string_view text);

}  // namespace marovent::db::schema_diff
