#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <optional>
#include <string>

#include "drivers/pg/pipeline.hpp"

namespace marovent::db {

// Reads the results of a pipeline in the order their queries were sent, remembering the first
// that failed. A failure carries the number the caller gave the query.
class PgPipelineReader {
 public:
  explicit PgPipelineReader(PGconn* conn) : conn_(conn) {}

  // Reads the result of the next query sent, `number` naming it. False when the connection
  // gives no result any more.
  bool read_one(std::size_t number);
  // Reads up to and including the sync's marker.
  void read_to_sync();

  void note(std::size_t number, std::string message);
  bool failed() const { return failure_.has_value(); }
  std::optional<PgRowFailure>& failure() { return failure_; }
  const std::optional<PgRowFailure>& failure() const { return failure_; }

 private:
  PGconn* conn_;
  std::optional<PgRowFailure> failure_;
};

}  // namespace marovent::db
