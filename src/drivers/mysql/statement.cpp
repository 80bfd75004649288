/*
 * Runs prepared statements through the client library and hands every result value out as text.
 * prepare wraps the handle, execute binds the parameters and runs it, and read_fields then copies
 * the column descriptions and gives each column a Cell whose buffer bind_result registers with the
 * library. Each fetch writes into those same cells, so a view from bytes holds only until the next
 * fetch, execute or next_result. next_result goes through read_fields again, because another
 * result can have other columns.
 */
#include "drivers/mysql/statement.hpp"

#include <fmt/format.h>
#include <cstring>

#include "drivers/common/error_text.hpp"
#include "drivers/mysql/conn.hpp"

namespace marovent::db {
namespace {

constexpr std::size_t kFirstBufferSize = 256;

std::string format_name_of(const MYSQL_FIELD* field) {
  // attr does not own its text, which goes with the metadata that read_fields frees, so the name
  // is copied out.
  MARIADB_CONST_STRING attr{nullptr, 0};
  if (mariadb_field_attr(&attr, field, MARIADB_FIELD_ATTR_FORMAT_NAME) != 0 || !attr.str) return {};
  return std::string(attr.str, attr.length);
}

}  // namespace

Result<MySqlStatement> MySqlStatement::prepare(MYSQL* session, std::string_view sql) {
  MYSQL_STMT* stmt = mysql_stmt_init(session);
  if (!stmt) return fail("out of memory");
  // Owned from here on, so a failed prepare also closes the handle, after error_text has read it.
  MySqlStatement statement(stmt);
  if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0) return fail(statement.error_text());
  return statement;
}

// Moving a vector hands over its heap block, so the addresses bound into cells_ stay valid in the
// new object. The null stmt_ left behind keeps the old object's destructor from closing the
// handle.
MySqlStatement::MySqlStatement(MySqlStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      fields_(std::move(other.fields_)),
      cells_(std::move(other.cells_)),
      result_binds_(std::move(other.result_binds_)) {}

MySqlStatement::~MySqlStatement() {
  // Reads and drops the rows not fetched, so the session is free for its next statement.
  if (stmt_) mysql_stmt_close(stmt_);
}

std::string MySqlStatement::error_text() const {
  // A server error that ends an unbuffered fetch (a killed query) is kept on the session only.
  if (mysql_stmt_errno(stmt_) == 0 && stmt_->mysql && mysql_errno(stmt_->mysql) != 0)
    return valid_utf8(mysql_error_text(stmt_->mysql));
  return valid_utf8(fmt::format("ERROR {} ({}): {}", mysql_stmt_errno(stmt_),
                                mysql_stmt_sqlstate(stmt_), mysql_stmt_error(stmt_)));
}

Result<void> MySqlStatement::execute(const std::vector<MySqlParam>& params) {
  auto expected = mysql_stmt_param_count(stmt_);
  if (params.size() != expected)
    return fail(
        fmt::format("the statement takes {} parameters, {} given", expected, params.size()));
  // Sized once up front, since the binds keep pointers into lengths and tinies that a reallocation
  // would invalidate. Text and numbers are not copied into the binds, which point into params; it
  // must stay unchanged until mysql_stmt_execute returns.
  std::vector<MYSQL_BIND> binds(params.size());
  std::vector<unsigned long> lengths(params.size());
  std::vector<signed char> tinies(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    MYSQL_BIND& b = binds[i];
    std::memset(&b, 0, sizeof b);
    if (const auto* text = std::get_if<std::string>(&params[i])) {
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = const_cast<char*>(text->data());
      b.buffer_length = lengths[i] = text->size();
      b.length = &lengths[i];
    } else if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
      b.buffer_type = MYSQL_TYPE_LONGLONG;
      b.buffer = const_cast<std::int64_t*>(number);
    } else if (const auto* flag = std::get_if<bool>(&params[i])) {
      tinies[i] = *flag ? 1 : 0;
      b.buffer_type = MYSQL_TYPE_TINY;
      b.buffer = &tinies[i];
    } else if (const auto* real = std::get_if<double>(&params[i])) {
      b.buffer_type = MYSQL_TYPE_DOUBLE;
      b.buffer = const_cast<double*>(real);
    } else {
      b.buffer_type = MYSQL_TYPE_NULL;
    }
  }
  if (!binds.empty() && mysql_stmt_bind_param(stmt_, binds.data())) return fail(error_text());
  if (mysql_stmt_execute(stmt_) != 0) return fail(error_text());
  return read_fields();
}

Result<bool> MySqlStatement::next_result() {
  int rc = mysql_stmt_next_result(stmt_);
  // -1 means there is no further result; a positive code is an error.
  if (rc == -1) return false;
  if (rc != 0) return fail(error_text());
  auto read = read_fields();
  if (!read) return fail(std::move(read.error()));
  return true;
}

Result<void> MySqlStatement::read_fields() {
  fields_.clear();
  cells_.clear();
  MYSQL_RES* meta = mysql_stmt_result_metadata(stmt_);
  // Without metadata there are no rows to read: cells_ stays empty and fetch answers false at
  // once.
  if (!meta) return {};
  unsigned count = mysql_num_fields(meta);
  const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
  for (unsigned i = 0; i < count; ++i) {
    const MYSQL_FIELD& f = fields[i];
    fields_.push_back(MySqlField{std::string(f.name, f.name_length), f.type, f.flags, f.charsetnr,
                                 format_name_of(&f), f.length, f.decimals});
  }
  mysql_free_result(meta);
  // All cells exist before bind_result takes their addresses; adding one later could move them.
  cells_.resize(count);
  for (auto& cell : cells_) cell.buffer.resize(kFirstBufferSize);
  return bind_result();
}

Result<void> MySqlStatement::bind_result() {
  result_binds_.assign(cells_.size(), MYSQL_BIND{});
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    MYSQL_BIND& b = result_binds_[i];
    std::memset(&b, 0, sizeof b);
    // Every type arrives as text: the library converts numbers and dates.
    b.buffer_type = MYSQL_TYPE_STRING;
    b.buffer = cells_[i].buffer.data();
    b.buffer_length = cells_[i].buffer.size();
    b.length = &cells_[i].length;
    b.is_null = &cells_[i].null;
    b.error = &cells_[i].truncated;
  }
  if (!result_binds_.empty() && mysql_stmt_bind_result(stmt_, result_binds_.data()))
    return fail(error_text());
  return {};
}

Result<bool> MySqlStatement::fetch() {
  if (cells_.empty()) return false;
  int rc = mysql_stmt_fetch(stmt_);
  if (rc == MYSQL_NO_DATA) return false;
  if (rc == 1) return fail(error_text());
  if (rc == MYSQL_DATA_TRUNCATED) {
    bool grown = false;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      Cell& cell = cells_[i];
      // Say a 1000-byte value meets a 256-byte buffer: length reports 1000, the buffer grows to
      // that size, and the column is read again from offset 0. Columns that fitted are left alone.
      if (!cell.truncated || cell.length <= cell.buffer.size()) continue;
      cell.buffer.resize(cell.length);
      MYSQL_BIND& b = result_binds_[i];
      b.buffer = cell.buffer.data();
      b.buffer_length = cell.buffer.size();
      if (mysql_stmt_fetch_column(stmt_, &b, static_cast<unsigned>(i), 0) != 0)
        return fail(error_text());
      grown = true;
    }
    // The larger buffers serve the rows to come.
    if (grown) {
      // resize can move a buffer, so the library needs the new addresses before the next row is
      // fetched.
      auto rebound = bind_result();
      if (!rebound) return fail(rebound.error());
    }
  }
  return true;
}

std::uint64_t MySqlStatement::affected() const {
  return mysql_stmt_affected_rows(stmt_);
}

// A failed execute destroys the statement on return, which closes its handle. params is needed
// only during this call, as execute is done with it by then.
Result<MySqlStatement> mysql_run(MYSQL* session, std::string_view sql,
                                 const std::vector<MySqlParam>& params) {
  auto stmt = MySqlStatement::prepare(session, sql);
  if (!stmt) return fail(stmt.error());
  auto done = stmt->execute(params);
  if (!done) return fail(done.error());
  return std::move(*stmt);
}

}  // namespace marovent::db
