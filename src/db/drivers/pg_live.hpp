#pragma once

namespace marovent::db {

// A live PostgreSQL connection with the lock held while its statements run. The PostgreSQL
// driver fills this in.
class PgLive {
 public:
  virtual ~PgLive() = default;
};

// What a cancel request needs to reach the server of a PostgreSQL session. The PostgreSQL
// driver fills this in.
struct PgCancelData {};

}  // namespace marovent::db
