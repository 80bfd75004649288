/*
 * Runs a statement and walks through its result sets, turning each into a page, and falls back to
 * a notice when no page came out. Column names and types come from the field metadata, cell values
 * from decoders chosen by the same metadata. Errors from the start, a row fetch or the step to the
 * next result all go through one function, which sanitizes the text and marks interruptions.
 */
#include "db/live/run/mysql_runner.hpp"

#include <algorithm>
#include <charconv>
#include <string>

#include "db/live/cells/mysql_cells.hpp"
#include "db/live/run/statement_kind.hpp"
#include "drivers/common/error_text.hpp"

namespace marovent::db {
namespace {

StatementFailure mysql_failure(const std::string& error) {
  // The code is read from the raw error, not from the sanitized text.
  return {sanitize_error(error), is_mysql_cancel_error(error)};
}

const char* base_type_name(const MySqlField& f) {
  // Text and binary columns share wire types, so only the character set tells VARCHAR from
  // VARBINARY or TEXT from BLOB.
  const bool binary = f.charset == kMySqlBinaryCharset;
  switch (f.type) {
    case MYSQL_TYPE_TINY:
      return "TINYINT";
    case MYSQL_TYPE_SHORT:
      return "SMALLINT";
    case MYSQL_TYPE_INT24:
      return "MEDIUMINT";
    case MYSQL_TYPE_LONG:
      return "INT";
    case MYSQL_TYPE_LONGLONG:
      return "BIGINT";
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return "DECIMAL";
    case MYSQL_TYPE_FLOAT:
      return "FLOAT";
    case MYSQL_TYPE_DOUBLE:
      return "DOUBLE";
    case MYSQL_TYPE_NULL:
      return "NULL";
    case MYSQL_TYPE_TIMESTAMP:
      return "TIMESTAMP";
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return "DATE";
    case MYSQL_TYPE_TIME:
      return "TIME";
    case MYSQL_TYPE_DATETIME:
      return "DATETIME";
    case MYSQL_TYPE_YEAR:
      return "YEAR";
    case MYSQL_TYPE_BIT:
      return "BIT";
    case MYSQL_TYPE_JSON:
      return "JSON";
    case MYSQL_TYPE_ENUM:
      return "ENUM";
    case MYSQL_TYPE_SET:
      return "SET";
    case MYSQL_TYPE_GEOMETRY:
      return "GEOMETRY";
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
      return binary ? "VARBINARY" : "VARCHAR";
    // ENUM and SET columns can arrive as plain strings, so their flags are checked before the
    // character set.
    case MYSQL_TYPE_STRING:
      if (f.flags & ENUM_FLAG) return "ENUM";
      if (f.flags & SET_FLAG) return "SET";
      return binary ? "BINARY" : "CHAR";
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      return binary ? "BLOB" : "TEXT";
    default:
      return "UNKNOWN";
  }
}

bool numeric(enum_field_types t) {
  switch (t) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string mysql_type_name(const MySqlField& field) {
  // MariaDB sends a JSON column as LONGTEXT carrying the format name "json".
  if (field.format_name == "json") return "JSON";
  std::string name = base_type_name(field);
  // The flag is honoured for numeric types only; YEAR, for one, can carry it too and keeps its
  // bare name.
  if (numeric(field.type) && (field.flags & UNSIGNED_FLAG)) name += " UNSIGNED";
  return name;
}

bool is_mysql_cancel_error(std::string_view error_text) {
  constexpr std::string_view kPrefix = "ERROR ";
  if (!error_text.starts_with(kPrefix)) return false;
  auto digits = error_text.substr(kPrefix.size());
  unsigned code = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  // The end check comes before the dereference, since the view need not be followed by a readable
  // character. "ERROR 1317 (70100)" gives 1317, while "ERROR 1317" alone and "ERROR 1317x" are
  // rejected.
  if (error != std::errc() || end == digits.data() + digits.size() || *end != ' ') return false;
  return code == 1317 || code == 1969 || code == 3024;
}

StatementOutcomes run_mysql_statement(MYSQL* session, std::string_view statement,
                                      const PageWindow& window) {
  auto run = mysql_run(session, statement);
  if (!run) return {mysql_failure(run.error())};
  StatementOutcomes out;
  const bool query = opens_as_query(statement, sql::Dialect::MySql);
  for (;;) {
    // No result at all (DDL, DML, SELECT … INTO, the status that ends a CALL) gives no page.
    if (const auto& fields = run->fields(); !fields.empty()) {
      // Decoders are chosen once per result set, as a CALL can return several with different
      // columns.
      const auto decoders = mysql_cell_decoders(fields);
      QueryResult page = window.empty_page();
      std::int64_t rows = 0;
      for (;;) {
        auto more = run->fetch();
        if (!more) {
          // The page being filled is dropped; only pages already in the list come before the
          // failure.
          out.push_back(mysql_failure(more.error()));
          return out;
        }
        if (!*more) break;
        // `rows` is the zero-based index of the current row here and the total once the loop ends.
        // Rows outside the window are still fetched, which the count needs and which clears the
        // way for the next result.
        if (window.keeps(rows)) {
          Json row = Json::array();
          for (std::size_t c = 0; c < fields.size(); ++c) {
            std::optional<std::string_view> text;
            // An absent value stands for SQL NULL, which keeps it apart from an empty string.
            if (!run->is_null(c)) text = run->bytes(c);
            row.push_back(mysql_cell_to_json(decoders[c], text));
          }
          page.rows.push_back(std::move(row));
        }
        ++rows;
      }
      // An empty result set of a statement that is not a query adds no page, so it can still end
      // in the notice below.
      if (rows > 0 || query) {
        // Columns come from the result's metadata: a result without rows still has its header.
        for (const auto& f : fields)
          page.columns.push_back(result_column(f.name, mysql_type_name(f)));
        page.total_rows = rows;
        out.push_back(std::move(page));
      }
    }
    auto next = run->next_result();
    if (!next) {
      out.push_back(mysql_failure(next.error()));
      return out;
    }
    if (!*next) break;
  }
  // One notice covers the whole statement, however many results without a page it had.
  if (out.empty())
    out.push_back(
        StatementNotice{0, std::string(notice_kind(statement, sql::Dialect::MySql)), "OK", {}});
  return out;
}

}  // namespace marovent::db
