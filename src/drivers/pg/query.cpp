/*
 * Runs SQL through libpq and decodes the binary rows that come back. pg_exec sends parameters as
 * text and asks for binary results; the PgResult readers then check the column's type, NULL and
 * the byte count or layout, in that order, so a column of the wrong type fails even where the
 * value is NULL. pg_exec_batch takes the simple protocol instead and keeps only success or
 * failure. Both turn a failed result into text with pg_display_error.
 */
#include "drivers/pg/query.hpp"

#include <fmt/format.h>
#include <charconv>
#include <cstdlib>

#include "drivers/common/error_text.hpp"
#include "drivers/pg/error.hpp"

namespace marovent::db {
namespace {

// Most significant byte first, as PostgreSQL sends integers: bytes 01 02 give 1 * 256 + 2 = 258.
// The loop variable is unsigned char so that bytes from 0x80 up are not sign-extended into the
// higher bits.
std::uint64_t big_endian(std::string_view bytes) {
  std::uint64_t v = 0;
  for (unsigned char c : bytes) v = (v << 8) | c;
  return v;
}

// Reads fixed-size fields off the front of a binary value.
struct BinaryReader {
  // The bytes not yet read, a view into the caller's buffer. A read that finds too few bytes gives
  // nothing and leaves it unchanged.
  std::string_view rest;

  std::optional<std::uint32_t> u32() {
    if (rest.size() < 4) return std::nullopt;
    auto v = static_cast<std::uint32_t>(big_endian(rest.substr(0, 4)));
    rest.remove_prefix(4);
    return v;
  }
  std::optional<std::string_view> take(std::size_t n) {
    if (rest.size() < n) return std::nullopt;
    auto v = rest.substr(0, n);
    rest.remove_prefix(n);
    return v;
  }
};

bool text_like(Oid type) {
  using namespace pg_oid;
  return type == kText || type == kVarchar || type == kBpchar || type == kName || type == kChar ||
         type == kUnknown;
}

bool text_array_type(Oid type) {
  using namespace pg_oid;
  return type == kTextArray || type == kVarcharArray || type == kNameArray;
}

// The array's text elements, or nothing when the bytes are not a one-dimensional array of a
// text-like type without NULL elements.
std::optional<std::vector<std::string>> parse_text_array(std::string_view bytes) {
  // The layout is a header of three 32-bit fields, then a count and lower bound for the dimension,
  // then each element as a length and its bytes. {ab} as text[] reads 1, 0, 25, then 1, 1, then 2
  // and "ab".
  BinaryReader in{bytes};
  auto dims = in.u32();
  auto has_nulls = in.u32();
  auto element_type = in.u32();
  if (!dims || !has_nulls || !element_type) return std::nullopt;
  std::vector<std::string> out;
  // An empty array ends after the header, so there is no count to read and its element type is not
  // checked.
  if (*dims == 0) return out;
  if (*dims != 1 || !text_like(*element_type)) return std::nullopt;
  auto count = in.u32();
  // Read only to move past it; the elements are numbered from 0 in the vector whatever the bound.
  auto lower_bound = in.u32();
  if (!count || !lower_bound) return std::nullopt;
  out.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto length = in.u32();
    // A length of -1, all bits set, marks a NULL element, which a plain string could not tell from
    // an empty one.
    if (!length || *length == 0xFFFFFFFFu) return std::nullopt;
    auto element = in.take(*length);
    if (!element) return std::nullopt;
    out.push_back(valid_utf8(*element));
  }
  return out;
}

}  // namespace

std::uint64_t PgResult::affected() const {
  const char* n = PQcmdTuples(result_.get());
  std::uint64_t v = 0;
  // libpq gives an empty string for a command without a row count, which leaves v at 0.
  if (n && *n) std::from_chars(n, n + std::char_traits<char>::length(n), v);
  return v;
}

std::string PgResult::cannot_read(int col, std::string_view what) const {
  return fmt::format("cannot read column {} as {}", valid_utf8(column_name(col)), what);
}

Result<std::optional<std::string>> PgResult::text(int row, int col) const {
  if (!text_like(column_type(col))) return fail(cannot_read(col, "text"));
  if (is_null(row, col)) return std::nullopt;
  return valid_utf8(bytes(row, col));
}

Result<std::optional<bool>> PgResult::boolean(int row, int col) const {
  if (column_type(col) != pg_oid::kBool) return fail(cannot_read(col, "a boolean"));
  if (is_null(row, col)) return std::nullopt;
  auto b = bytes(row, col);
  if (b.size() != 1) return fail(cannot_read(col, "a boolean"));
  return b[0] != 0;
}

Result<std::optional<std::int64_t>> PgResult::integer(int row, int col) const {
  std::size_t width;
  switch (column_type(col)) {
    case pg_oid::kInt2:
      width = 2;
      break;
    case pg_oid::kInt4:
      width = 4;
      break;
    case pg_oid::kOid:
      width = 4;
      break;
    case pg_oid::kInt8:
      width = 8;
      break;
    default:
      return fail(cannot_read(col, "an integer"));
  }
  if (is_null(row, col)) return std::nullopt;
  auto b = bytes(row, col);
  if (b.size() != width) return fail(cannot_read(col, "an integer"));
  std::uint64_t raw = big_endian(b);
  // An oid is unsigned, so it returns before the sign extension: 4294967295 stays positive instead
  // of becoming -1.
  if (column_type(col) == pg_oid::kOid) return static_cast<std::int64_t>(raw);
  // Sign-extend from the value's own width.
  unsigned shift = 64 - static_cast<unsigned>(width) * 8;
  // For an int2 of bytes FF FE, raw is 65534 and shift is 48; moving the value's sign bit to bit
  // 63 and back gives -2.
  return static_cast<std::int64_t>(raw << shift) >> shift;
}

Result<std::optional<std::vector<std::string>>> PgResult::text_array(int row, int col) const {
  if (!text_array_type(column_type(col))) return fail(cannot_read(col, "a text array"));
  if (is_null(row, col)) return std::nullopt;
  auto items = parse_text_array(bytes(row, col));
  if (!items) return fail(cannot_read(col, "a text array"));
  return std::move(*items);
}

std::string pg_display_error(PGconn* conn, const PGresult* result) {
  const char* severity = result ? PQresultErrorField(result, PG_DIAG_SEVERITY) : nullptr;
  // Without a severity there are no fields to format, so the text comes from the result, then the
  // connection, then a fixed message.
  if (!severity) {
    std::string text = result ? PQresultErrorMessage(result) : "";
    if (text.empty()) text = conn ? PQerrorMessage(conn) : "out of memory";
    return one_line(std::move(text));
  }
  const char* message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
  std::string text = fmt::format("{}: {}", severity, message ? message : "");
  if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
    text += fmt::format("\nDETAIL: {}", detail);
  if (const char* hint = PQresultErrorField(result, PG_DIAG_MESSAGE_HINT))
    text += fmt::format("\nHINT: {}", hint);
  return valid_utf8(text);
}

Result<PgResult> pg_exec(PGconn* conn, std::string_view sql, const std::vector<PgParam>& params) {
  if (pg_holds_nul(sql)) return fail(std::string(kPgNulRefused));
  for (const auto& p : params)
    if (p && pg_holds_nul(*p)) return fail(std::string(kPgNulRefused));
  // A string_view need not end in NUL, and libpq needs a C string.
  std::string statement(sql);
  std::vector<const char*> values;
  values.reserve(params.size());
  // The pointers borrow from params, which outlives the blocking call. A null pointer sends SQL
  // NULL, while an empty string stays an empty string.
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  PgResultPtr result(PQexecParams(conn, statement.c_str(), static_cast<int>(values.size()), nullptr,
                                  values.data(), nullptr, nullptr, 1));
  auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
    return fail(pg_display_error(conn, result.get()));
  return PgResult(std::move(result));
}

Result<PgResult> query_one(PGconn* conn, std::string_view sql, const std::vector<PgParam>& params) {
  auto result = pg_exec(conn, sql, params);
  // The count is checked after the statement has run, so a failure here does not undo its effects.
  if (result && result->rows() != 1) return fail(std::string(kPgUnexpectedRowCount));
  return result;
}

}  // namespace marovent::db

namespace marovent::db {

Result<void> pg_exec_batch(PGconn* conn, std::string_view sql) {
  if (pg_holds_nul(sql)) return fail(std::string(kPgNulRefused));
  std::string text(sql);
  PgResultPtr result(PQexec(conn, text.c_str()));
  auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  // A text with no statement in it, such as only a comment, counts as success.
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY)
    return fail(pg_display_error(conn, result.get()));
  return {};
}

}  // namespace marovent::db
