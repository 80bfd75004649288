#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marovent::db::schema_diff {

// A picture of one schema taken for one comparison: never stored and never sent. Two objects
// are compared field by field as text, so each capture writes its fields in one normal form.

struct SnapshotColumn {
  std::string name;
  std::string data_type;
  bool nullable = true;
  std::optional<std::string> default_value;  // SQL text as the engine prints it
  // MySQL/MariaDB only, so that a statement can restate the column whole: the `extra`
  // column of the catalog (auto_increment, on update …, DEFAULT_GENERATED, INVISIBLE,
  // VIRTUAL/STORED GENERATED) and the comment.
  std::string extra;
  std::string comment;
  // The column's collation where it is not its type's own ("" when none); PostgreSQL writes
  // it as COLLATE takes it (pg_catalog."C").
  std::string collation;
  std::string character_set = {};  // MySQL/MariaDB: the column's character set ("" when none)
  // MariaDB: the CHECK written with the column, which a statement that restates the column must
  // restate too ("" when none).
  std::string check = {};
  // A column the engine computes: its expression as the engine prints it, and "VIRTUAL" or
  // "STORED"; both empty for a column that holds what is written to it.
  std::string generated_expression = {};
  std::string generated_kind = {};
  // SQLite: the column's clauses after its name as the stored CREATE TABLE writes them, blanks
  // made single; what it holds beyond type, NOT NULL and DEFAULT (COLLATE, CHECK, REFERENCES …)
  // differs only here.
  std::string definition = {};
  // PostgreSQL identity columns: "ALWAYS" or "BY DEFAULT" ("" for any other column).
  std::string identity = {};

  friend bool operator==(const SnapshotColumn&, const SnapshotColumn&) = default;
};

struct SnapshotConstraint {
  std::string name;
  std::string kind;        // "unique" or "check"
  std::string definition;  // unique: the columns joined with ", "; check: the engine's text
  // PostgreSQL: the constraint came with the partition from its parent table, and goes with it.
  bool inherited = false;

  friend bool operator==(const SnapshotConstraint&, const SnapshotConstraint&) = default;
};

struct SnapshotIndex {
  std::string name;
  std::vector<std::string> columns;  // the key's plain columns; expressions are left out
  bool unique = false;
  // The whole CREATE INDEX statement as the engine prints it, naming its table in the captured
  // schema: method, expressions, collations, operator classes, order, prefixes, INCLUDE and
  // WHERE all live only here. Empty where nothing printed one.
  std::string definition = {};
  // PostgreSQL partitions: the index of the parent table this index is attached to, a partition
  // of it ("" when none).
  std::string parent_index = {};

  friend bool operator==(const SnapshotIndex&, const SnapshotIndex&) = default;
};

struct SnapshotFk {
  std::string name;
  std::vector<std::string> columns;
  std::string ref_schema;
  std::string ref_table;
  std::vector<std::string> ref_columns;
  std::string on_delete;
  std::string on_update;
  bool deferrable = false;
  bool initially_deferred = false;
  // PostgreSQL: the key came with the partition from its parent table, and goes with it.
  bool inherited = false;

  // Columns, referenced table and columns, both actions and when the key is checked; the schema
  // and name take no part.
  bool definition_differs(const SnapshotFk& other) const;

  friend bool operator==(const SnapshotFk&, const SnapshotFk&) = default;
};

// One property of a table as a whole (MySQL/MariaDB: engine, default character set and
// collation, comment, system versioning; SQLite: STRICT, WITHOUT ROWID), compared by name.
struct TableOption {
  std::string name;
  std::string value;

  friend bool operator==(const TableOption&, const TableOption&) = default;
};

struct SnapshotTable {
  std::string schema;
  std::string name;
  std::vector<SnapshotColumn> columns;
  std::vector<std::string> primary_key;
  std::vector<SnapshotConstraint> unique_constraints;
  std::vector<SnapshotConstraint> check_constraints;
  std::vector<SnapshotIndex> indexes;
  std::vector<SnapshotFk> foreign_keys;
  // SQLite only: the CREATE TABLE statement as SQLite stored it, which alone keeps every
  // clause (keys, UNIQUE, CHECK) an added table needs.
  std::string sql;
  std::vector<TableOption> options = {};
  // SQLite only: the table's triggers as stored, which a rebuild of the table makes again.
  std::vector<std::string> triggers = {};
  // PostgreSQL partitioning: the key of a partitioned table as the server prints it
  // ("RANGE (paid_at)", "" for a table that is not partitioned); for a partition, the table it
  // belongs to (of the same schema) and its bound ("FOR VALUES FROM (…) TO (…)", "DEFAULT").
  std::string partition_key = {};
  std::string partition_of = {};
  std::string partition_bound = {};

  friend bool operator==(const SnapshotTable&, const SnapshotTable&) = default;
};

struct SnapshotView {
  std::string schema;
  std::string name;
  std::string definition;  // the query body; SQLite: the stored CREATE VIEW statement
  bool materialized = false;
  // PostgreSQL: the view's columns (name and type) in order, and a materialized view's indexes.
  std::vector<SnapshotColumn> columns = {};
  std::vector<SnapshotIndex> indexes = {};

  friend bool operator==(const SnapshotView&, const SnapshotView&) = default;
};

struct SnapshotSequence {
  std::string schema;
  std::string name;
  std::string start;
  std::string increment;
  std::string minimum;
  std::string maximum;
  bool cycle = false;
  std::string data_type = {};  // smallint, integer or bigint
  // The column that owns the sequence (dropped with it), a table of the sequence's own schema;
  // both empty when none does.
  std::string owner_table = {};
  std::string owner_column = {};

  friend bool operator==(const SnapshotSequence&, const SnapshotSequence&) = default;
};

struct SnapshotEnum {
  std::string schema;
  std::string name;
  std::vector<std::string> labels;

  friend bool operator==(const SnapshotEnum&, const SnapshotEnum&) = default;
};

// A PostgreSQL domain: its base type as format_type prints it, its own collation ("" when the
// base type's), NOT NULL, default and checks (each as pg_get_constraintdef prints it, by name).
struct SnapshotDomain {
  std::string schema;
  std::string name;
  std::string base_type;
  std::string collation;
  bool not_null = false;
  std::optional<std::string> default_value;
  std::vector<SnapshotConstraint> checks;

  friend bool operator==(const SnapshotDomain&, const SnapshotDomain&) = default;
};

// One reading of a relation of the captured schema by a view, of any schema (PostgreSQL only):
// a change of the column's type must drop the view first. A rule on a table reads the same
// way: view_name is then its table, and the rule stands in the way of the change.
struct ViewUse {
  std::string view_schema;
  std::string view_name;
  bool materialized = false;
  std::string relation;   // a table or view of the captured schema
  std::string column;     // empty: the relation as a whole
  std::string rule = {};  // a rule on table view_name ("" for a view's own query)

  friend bool operator==(const ViewUse&, const ViewUse&) = default;
};

struct SchemaSnapshot {
  std::string db_type;
  std::string schema;
  std::vector<SnapshotTable> tables;
  std::vector<SnapshotView> views;
  std::vector<SnapshotSequence> sequences;
  std::vector<SnapshotEnum> enums;
  std::vector<SnapshotDomain> domains = {};  // PostgreSQL only
  std::uint64_t object_count = 0;
  bool truncated = false;
  // Which of the lists above the cap shortened: past a list's cut, the comparison cannot tell
  // whether the other side's objects of that kind are missing here.
  struct CutLists {
    bool tables = false, views = false, sequences = false, enums = false, domains = false;
    friend bool operator==(const CutLists&, const CutLists&) = default;
  } cut = {};
  // How the engine writes the schema in front of a name in the texts it prints ("" for
  // SQLite), so that another schema's qualifier can be found in view bodies and defaults.
  std::string qualifier;
  std::vector<ViewUse> view_uses;

  friend bool operator==(const SchemaSnapshot&, const SchemaSnapshot&) = default;
};

inline constexpr std::size_t kSnapshotObjectCap = 5000;

// Keeps at most `cap` top-level objects, filling the budget with tables, then views, sequences,
// enums and domains, each list cut from its end; sets object_count, truncated and cut.
// `tables_left_out` counts the tables after the last one that a capture did not read, knowing
// the cap would cut them.
void apply_snapshot_cap(SchemaSnapshot& snapshot, std::size_t cap = kSnapshotObjectCap,
                        std::size_t tables_left_out = 0);

// "a, b" → [a, b]: split at every ", ", pieces trimmed, empty pieces dropped.
std::vector<std::string> csv_names(std::string_view text);

// Trims blanks, tabs and line breaks at both ends.
std::string_view trim_blank(std::string_view text);

}  // namespace marovent::db::schema_diff
