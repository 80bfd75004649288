#pragma once

#include <mysql.h>

#include <string_view>

#include "util/result.hpp"

namespace marovent::db {

// Runs one statement given as text and drops whatever rows it gives; the error is the client
// library's text, "ERROR {code} ({state}): {message}".
Result<void> mysql_exec_text(MYSQL* session, std::string_view sql);

// A transaction on one MySQL/MariaDB session, rolled back unless committed. The pool hands out
// no session inside a transaction, so there is never an outer one to nest in; the editor's
// session, the only one kept inside a transaction, is never given to this work.
class MySqlTransaction {
 public:
  enum class Access {
    ReadWrite,
    ReadOnly,  // the server refuses every write until it ends
  };

  // The errors are those of mysql_exec_text.
  static Result<MySqlTransaction> begin(MYSQL* session, Access access = Access::ReadWrite);

  MySqlTransaction(MySqlTransaction&& other) noexcept;
  MySqlTransaction& operator=(MySqlTransaction&&) = delete;
  MySqlTransaction(const MySqlTransaction&) = delete;
  ~MySqlTransaction() { rollback(); }

  // After a failed commit the transaction is still open and rolls back when dropped.
  Result<void> commit();
  // Undoes the work now; the outcome is ignored: a broken session fails the next command anyway.
  void rollback();

 private:
  explicit MySqlTransaction(MYSQL* session) : session_(session) {}

  MYSQL* session_;
};

}  // namespace marovent::db
