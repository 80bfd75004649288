#pragma once

#include <mysql.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/result.hpp"

namespace marovent::db {

// A bound parameter: SQL NULL, text, a signed 64-bit integer, a boolean (sent as TINYINT 0/1)
// or a 64-bit float.
using MySqlParam = std::variant<std::monostate, std::string, std::int64_t, bool, double>;

// What the server says of one result column.
struct MySqlField {
  std::string name;
  enum_field_types type = MYSQL_TYPE_NULL;
  unsigned flags = 0;        // NOT_NULL_FLAG, BINARY_FLAG, UNSIGNED_FLAG, ...
  unsigned charset = 0;      // 63 for binary data
  std::string format_name;   // MariaDB's extended type name ("json", "uuid", ...) or ""
  unsigned long length = 0;  // the column's declared display length
  unsigned decimals = 0;
};

inline constexpr unsigned kMySqlBinaryCharset = 63;

// One prepared statement on a session. Rows are fetched unbuffered, one at a time, each cell in
// the server's text form (numbers and dates converted by the client library, strings and binary
// data as sent) into buffers that grow to the longest value seen.
class MySqlStatement {
 public:
  // Prepares `sql` on the session; the error is the library's text ("ERROR {code} ...").
  static Result<MySqlStatement> prepare(MYSQL* session, std::string_view sql);

  MySqlStatement(MySqlStatement&&) noexcept;
  MySqlStatement& operator=(MySqlStatement&&) = delete;
  ~MySqlStatement();

  // Binds the parameters (as many as the statement has placeholders) and runs it. Rows, if
  // any, are then read with `fetch`.
  Result<void> execute(const std::vector<MySqlParam>& params = {});
  // The result's columns, empty for a statement without rows.
  const std::vector<MySqlField>& fields() const { return fields_; }
  // Moves to the statement's next result, once every row of this one is fetched: false when
  // there is none. A CALL answers with one for each result set of the procedure, then one
  // without columns for the CALL itself.
  Result<bool> next_result();
  // Moves to the next row: false after the last one.
  Result<bool> fetch();
  // The current row's cells.
  bool is_null(std::size_t col) const { return cells_[col].null != 0; }
  std::string_view bytes(std::size_t col) const {
    return {cells_[col].buffer.data(), cells_[col].length};
  }
  // Rows changed by an INSERT, UPDATE or DELETE (matched rows with the found-rows capability).
  std::uint64_t affected() const;
  MYSQL_STMT* get() const { return stmt_; }

 private:
  struct Cell {
    std::vector<char> buffer;
    unsigned long length = 0;
    my_bool null = 0;
    my_bool truncated = 0;
  };

  explicit MySqlStatement(MYSQL_STMT* stmt) : stmt_(stmt) {}
  std::string error_text() const;
  // The columns of the result at hand, with buffers bound for its rows.
  Result<void> read_fields();
  Result<void> bind_result();

  MYSQL_STMT* stmt_;
  std::vector<MySqlField> fields_;
  std::vector<Cell> cells_;
  std::vector<MYSQL_BIND> result_binds_;
};

// Prepares, binds and runs `sql`, ready for `fetch`.
Result<MySqlStatement> mysql_run(MYSQL* session, std::string_view sql,
                                 const std::vector<MySqlParam>& params = {});

}  // namespace marovent::db
