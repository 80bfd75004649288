#pragma once

#include "db/grid/changes/json_pairs.hpp"
#include "db/grid/changes/statements.hpp"
#include "models/change.hpp"

namespace marovent::db {

using UpdateBuilder = Result<StatementWithValues> (*)(std::string_view, std::string_view,
                                                      const JsonPairs&, const JsonPairs&);
using DeleteBuilder = Result<StatementWithValues> (*)(std::string_view, std::string_view,
                                                      const JsonPairs&);

// The statement of an update or delete with an engine's builder: the key is parsed first, then
// the new values; the first message (parse or refusal) ends it.
Result<StatementWithValues> update_statement(const UpdateChange& change, UpdateBuilder build);
Result<StatementWithValues> delete_statement(const DeleteChange& change, DeleteBuilder build);

}  // namespace marovent::db
