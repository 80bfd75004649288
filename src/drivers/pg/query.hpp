#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/pg/handle.hpp"
#include "util/result.hpp"

namespace marovent::db {

// The type OIDs the readers know; they are fixed in every PostgreSQL release.
namespace pg_oid {
inline constexpr Oid kBool = 16;
inline constexpr Oid kBytea = 17;
inline constexpr Oid kChar = 18;
inline constexpr Oid kName = 19;
inline constexpr Oid kInt8 = 20;
inline constexpr Oid kInt2 = 21;
inline constexpr Oid kInt4 = 23;
inline constexpr Oid kText = 25;
inline constexpr Oid kOid = 26;
inline constexpr Oid kJson = 114;
inline constexpr Oid kFloat4 = 700;
inline constexpr Oid kFloat8 = 701;
inline constexpr Oid kUnknown = 705;
inline constexpr Oid kNameArray = 1003;
inline constexpr Oid kTextArray = 1009;
inline constexpr Oid kVarcharArray = 1015;
inline constexpr Oid kBpchar = 1042;
inline constexpr Oid kVarchar = 1043;
inline constexpr Oid kDate = 1082;
inline constexpr Oid kTime = 1083;
inline constexpr Oid kTimestamp = 1114;
inline constexpr Oid kTimestamptz = 1184;
inline constexpr Oid kTimetz = 1266;
inline constexpr Oid kNumeric = 1700;
inline constexpr Oid kUuid = 2950;
inline constexpr Oid kJsonb = 3802;
}  // namespace pg_oid

// A bound parameter in text form, its type left to the server; nothing means SQL NULL.
using PgParam = std::optional<std::string>;

// The rows of one statement, in binary form. Values are read through the OID-checked readers
// below, which fail naming the column rather than misreading bytes of another type.
class PgResult {
 public:
  explicit PgResult(PgResultPtr result) : result_(std::move(result)) {}

  int rows() const { return PQntuples(result_.get()); }
  int columns() const { return PQnfields(result_.get()); }
  std::string_view column_name(int col) const { return PQfname(result_.get(), col); }
  Oid column_type(int col) const { return PQftype(result_.get(), col); }
  bool is_null(int row, int col) const { return PQgetisnull(result_.get(), row, col) != 0; }
  // The value's bytes in the server's binary form.
  std::string_view bytes(int row, int col) const {
    return {PQgetvalue(result_.get(), row, col),
            static_cast<std::size_t>(PQgetlength(result_.get(), row, col))};
  }
  // The row count of the statement's completion (INSERT, UPDATE, DELETE, SELECT, ...), 0 when
  // the statement reports none.
  std::uint64_t affected() const;
  const PGresult* get() const { return result_.get(); }

  // Readers: NULL gives nothing. Text columns are the text-like types (text, varchar, bpchar,
  // name, "char", unknown); integers are int2, int4, int8 and oid; arrays are one-dimensional
  // text[], varchar[] and name[] without NULL elements, an empty array having no dimensions.
  Result<std::optional<std::string>> text(int row, int col) const;
  Result<std::optional<bool>> boolean(int row, int col) const;
  Result<std::optional<std::int64_t>> integer(int row, int col) const;
  Result<std::optional<std::vector<std::string>>> text_array(int row, int col) const;

  // "cannot read column {name} as {what}"
  std::string cannot_read(int col, std::string_view what) const;

 private:
  PgResultPtr result_;
};

// Refused before anything is sent: libpq takes C strings, so the part after a NUL would be
// dropped silently.
inline constexpr std::string_view kPgNulRefused =
    "PostgreSQL does not accept the NUL character (U+0000) in names or values";
inline bool pg_holds_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

// Runs one statement through the extended-query protocol: an unnamed prepared statement with
// the parameters in text form (type OID 0, inferred by the server) and the rows in binary form.
// The error is the display text of `pg_display_error`.
Result<PgResult> pg_exec(PGconn* conn, std::string_view sql,
                         const std::vector<PgParam>& params = {});

inline constexpr std::string_view kPgUnexpectedRowCount =
    "query returned an unexpected number of rows";

// pg_exec of a statement that must yield exactly one row; none or several fail with
// kPgUnexpectedRowCount.
Result<PgResult> query_one(PGconn* conn, std::string_view sql,
                           const std::vector<PgParam>& params = {});

// Runs a text of one or more statements through the simple-query protocol, in order, stopping
// at the first failure; rows are discarded. NUL is refused as for pg_exec.
Result<void> pg_exec_batch(PGconn* conn, std::string_view sql);

// The display text of a failed statement: "{severity}: {message}", then "\nDETAIL: {detail}"
// and "\nHINT: {hint}" when the server sent them; without a server report, the client library's
// message on one line. Invalid UTF-8 is replaced.
std::string pg_display_error(PGconn* conn, const PGresult* result);

}  // namespace marovent::db
