#pragma once

#include <libpq-fe.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace marovent::db {

// What pg_dump leaves out of a dump of chosen tables, read from the source's catalog: the
// partitions of a partitioned table (pg_dump takes the parent only) and the sequences owned by
// the columns of a chosen table or partition.
struct PgTableCompanions {
  std::vector<std::string> patterns;   // one exact --table pattern each
  std::vector<std::string> relations;  // the oids of every relation the dump takes, in text
};
// `tables` named as the dump names them: in `schema`, else as the search path finds them.
Result<PgTableCompanions> pg_table_companions(PGconn* conn,
                                              const std::optional<std::string>& schema,
                                              const std::vector<std::string>& tables);

// A clean restore drops the constraints of a partition before those of its parent, which the
// server refuses ("cannot drop inherited constraint"). These statements, run first in the same
// transaction, drop what the restore is about to drop in an order the server accepts: the
// foreign keys that lean on a partitioned table's keys, then those keys, which takes the
// partitions' copies along. Each has IF EXISTS, so a target without them is left as it is. The
// scope is the dump's: `relations` when tables were chosen, else `schema`, else every schema.
Result<std::string> pg_partition_key_drops(
    PGconn* conn, const std::optional<std::string>& schema,
    const std::optional<std::vector<std::string>>& relations);

// An archive's table of contents (pg_restore --list) rearranged for a clean restore: the keys
// and indexes of partitions that hang on a parent's (those an INDEX ATTACH entry names) move
// ahead of every other key and index. pg_restore drops in the reverse of that order, so each
// parent's key or index goes first, taking its partitions' along, and the partitions' own drops
// (IF EXISTS) find nothing; created in this order, a partition's index is there before its
// parent's, which the INDEX ATTACH entries, still later, join. Every other line stays in place.
std::string pg_clean_restore_list(std::string_view list);

}  // namespace marovent::db
