/*
 * Drains a pipeline in sending order: read_one consumes one query's results with their closing
 * null, then read_to_sync discards what is left up to the sync marker.
 */
#include "drivers/pg/pipeline_reader.hpp"

#include "drivers/pg/error.hpp"
#include "drivers/pg/query.hpp"

namespace marovent::db {

bool PgPipelineReader::read_one(std::size_t number) {
  PgResultPtr result(PQgetResult(conn_));
  if (!result) {
    note(number, one_line(PQerrorMessage(conn_)));
    return false;
  }
  // An aborted status means an earlier query failed, so it is not noted as a failure of this one.
  auto status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_PIPELINE_ABORTED)
    note(number, pg_display_error(conn_, result.get()));
  // Each query's results end with an empty one.
  while (PgResultPtr rest{PQgetResult(conn_)}) {
  }
  return true;
}

void PgPipelineReader::read_to_sync() {
  while (true) {
    PgResultPtr result(PQgetResult(conn_));
    if (result && PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC) return;
    // A null otherwise just separates two queries' results; on a lost connection it would repeat
    // forever.
    if (!result && PQstatus(conn_) == CONNECTION_BAD) return;
  }
}

void PgPipelineReader::note(std::size_t number, std::string message) {
  if (!failure_) failure_ = PgRowFailure{number, std::move(message)};
}

}  // namespace marovent::db
