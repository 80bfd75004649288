#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/schema/compare/diff.hpp"

namespace marovent::db::schema_diff {

// The column items of a MySQL/MariaDB table present on both sides: one per differing property
// (type, nullability, default, character set, collation, ON UPDATE, AUTO_INCREMENT, INVISIBLE,
// generated expression and kind, comment), each restating the whole source column with MODIFY
// COLUMN so that nothing it does not name is lost; then, in the source's column order, the
// added columns and the moves, each placed with AFTER or FIRST.
void mysql_diff_columns(DiffItems& out, std::string_view qt, const SnapshotTable& source,
                        const SnapshotTable& target);

// One item per differing table option: engine, default character set and collation, comment,
// system versioning, create options.
void mysql_diff_options(std::vector<DiffItem>& items, std::string_view qt,
                        const SnapshotTable& source, const SnapshotTable& target);

// An index that differs only in whether the optimizer may use it (MariaDB's IGNORED, MySQL's
// INVISIBLE) is switched in place, not dropped and made again; nothing otherwise.
std::optional<DiffItem> mysql_index_use_change(std::string_view qt, std::string item_name,
                                               const SnapshotIndex& source,
                                               const SnapshotIndex& target);

// The primary key as the source has it, dropping the target's first.
std::vector<std::string> mysql_primary_key_sql(std::string_view qt, const SnapshotTable& source,
                                               const SnapshotTable& target);

// "PERIOD FOR SYSTEM_TIME (start, end)" of a table versioned by period columns of its own, ""
// for any other.
std::string mysql_period_clause(const SnapshotTable& table);

// The options CREATE TABLE writes after its element list: " ENGINE=… DEFAULT CHARSET=…
// COLLATE=… COMMENT='…'", the create options, " WITH SYSTEM VERSIONING".
std::string mysql_table_options_sql(const SnapshotTable& table);

// Every statement that alters a table system-versioned on either side runs keeping the
// table's history as it is: MariaDB refuses it otherwise.
void mysql_keep_history(std::vector<DiffItem>& items, const SchemaSnapshot& source,
                        const SchemaSnapshot& target);

}  // namespace marovent::db::schema_diff
