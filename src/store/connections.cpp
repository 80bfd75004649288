/*
 * Stores connections and their tag links in the SQLite catalog and reads them back as Connection
 * records. Each public function runs its work as one callback of Store::with_connection, and the
 * helpers take the connection that callback receives. Reading goes from a row to a Connection,
 * then adds the tag ids, either by one statement per connection or, for the full list, by one pass
 * over all links. Create and update wrap row and links in one transaction and reply a whole
 * record: create builds it from the input, update reads it back before committing.
 */
#include "store/connections.hpp"

#include <unordered_map>

#include "drivers/sqlite/transaction.hpp"
#include "store/row_values.hpp"
#include "store/rows.hpp"
#include "store/statements.hpp"
#include "store/tag_links.hpp"
#include "store/text_list.hpp"
#include "util/rfc3339.hpp"
#include "util/uuid.hpp"

namespace marovent::catalog {

namespace {

// connection_from_row reads these columns by position, so a column added or moved here must be
// added or moved there too. Callers append their own WHERE or ORDER BY.
constexpr const char* kSelectConnections =
    "SELECT id, name, db_type, host, port, username, database, folder_id, keychain_ref, "
    "ssh_host, ssh_port, ssh_user, ssh_auth_method, ssh_private_key_path, ssl_mode, "
    "ssl_ca_path, ssl_cert_path, ssl_key_path, environment, favorite, created_at, updated_at, "
    "use_keychain FROM connections";
constexpr const char* kSelectConnectionTags =
    "SELECT tag_id FROM connection_tags WHERE connection_id = ?1";
// Every connection's tag ids at once, each connection's in the order of the one-connection read.
constexpr const char* kSelectAllConnectionTags =
    "SELECT connection_id, tag_id FROM connection_tags ORDER BY connection_id, tag_id";
// IGNORE passes over a link that would break a uniqueness rule, so adding a tag twice is no error.
// It does not cover foreign key violations, which still fail the statement.
constexpr const char* kInsertConnectionTag =
    "INSERT OR IGNORE INTO connection_tags (connection_id, tag_id) VALUES (?1, ?2)";

// The row in the order of kSelectConnections, or nothing when it cannot be read.
std::optional<Connection> connection_from_row(const db::SqliteStatement& row) {
  RowValues v(row);
  Connection c;
  c.id = v.text(0);
  c.name = v.text(1);
  c.db_type = v.text(2);
  c.host = v.text(3);
  c.port = v.optional_integer(4);
  c.username = v.optional_text(5);
  c.database = v.optional_text(6);
  c.folder_id = v.optional_text(7);
  c.keychain_ref = v.optional_text(8);
  c.ssh_host = v.optional_text(9);
  c.ssh_port = v.optional_integer(10);
  c.ssh_user = v.optional_text(11);
  c.ssh_auth_method = v.optional_text(12);
  c.ssh_private_key_path = v.optional_text(13);
  c.ssl_mode = v.optional_text(14);
  c.ssl_ca_path = v.optional_text(15);
  c.ssl_cert_path = v.optional_text(16);
  c.ssl_key_path = v.optional_text(17);
  c.environment = v.optional_text(18);
  c.favorite = v.flag(19);
  c.created_at = v.text(20);
  c.updated_at = v.text(21);
  c.use_keychain = v.flag(22);
  // Checked once, after all the columns have been read, so no single read above needs its own
  // test. A row that fails here gives no record instead of one with gaps.
  if (!v.readable()) return std::nullopt;
  return c;
}

// Rows of a statement over kSelectConnections, then each one's tag ids.
Result<std::vector<Connection>> read_connections(db::SqliteConnection& db,
                                                 db::SqliteStatement& statement) {
  // The rows are collected first, because the tag ids take a further statement for each
  // connection. That suits the single row of read_connection; the full list goes through
  // read_all_connections.
  auto list = read_rows(statement, [&] { return connection_from_row(statement); });
  if (!list) return fail(std::move(list.error()));
  for (auto& c : *list) {
    auto tags = read_tag_links(db, kSelectConnectionTags, c.id);
    if (!tags) return fail(std::move(tags.error()));
    c.tag_ids = std::move(*tags);
  }
  return list;
}

// Every connection, each with its tag ids from one read of all the links: a read per connection
// cost a statement each, tens of milliseconds on a catalog of thousands.
Result<std::vector<Connection>> read_all_connections(db::SqliteConnection& db) {
  auto statement = db.prepare(std::string(kSelectConnections) + " ORDER BY name");
  if (!statement) return fail(std::move(statement.error()));
  auto list = read_rows(*statement, [&] { return connection_from_row(*statement); });
  if (!list) return fail(std::move(list.error()));
  // Points into the elements of `list`, so the list must not grow, shrink or be reordered while
  // this index is in use. It is complete before the links are walked.
  std::unordered_map<std::string, Connection*> by_id;
  by_id.reserve(list->size());
  for (auto& c : *list) by_id.emplace(c.id, &c);
  auto links = db.prepare(kSelectAllConnectionTags);
  if (!links) return fail(std::move(links.error()));
  // A link that cannot be read is left out, as the one-connection read leaves it.
  auto walked = for_each_row(*links, [&] {
    auto owner = links->column_text(0);
    auto tag = links->column_text(1);
    if (!owner || !tag) return;
    // A link may name a connection that is not in the list, for instance one whose row could not
    // be read; such a link is passed over.
    if (auto found = by_id.find(*owner); found != by_id.end())
      found->second->tag_ids.push_back(std::move(*tag));
  });
  if (!walked) return fail(std::move(walked.error()));
  return list;
}

Result<Connection> read_connection(db::SqliteConnection& db, const std::string& id) {
  auto statement = prepare_bound(db, std::string(kSelectConnections) + " WHERE id = ?1", id);
  if (!statement) return fail(std::move(statement.error()));
  auto list = read_connections(db, *statement);
  if (!list) return fail(std::move(list.error()));
  // An unknown id is an error here, not an empty result. update_connection relies on this to
  // notice that its UPDATE matched no row.
  if (list->empty()) return fail("Query returned no rows");
  return std::move(list->front());
}

}  // namespace

Result<std::vector<Connection>> get_connections(Store& store) {
  return store.with_connection(read_all_connections);
}

Result<std::optional<std::string>> first_connection_named(Store& store, const std::string& name) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<std::optional<std::string>> {
    // Names may repeat, so the lowest rowid decides which connection answers, and the same one
    // answers each time while the rows stay as they are.
    auto statement = prepare_bound(
        db, "SELECT id FROM connections WHERE name = ?1 ORDER BY rowid LIMIT 1", name);
    if (!statement) return fail(std::move(statement.error()));
    auto ids = read_text_list(*statement);
    if (!ids) return fail(std::move(ids.error()));
    // No match is a success holding an empty optional, which callers can tell apart from a failed
    // read.
    if (ids->empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(ids->front()));
  });
}

Result<Connection> create_connection(Store& store, const ConnectionInput& in) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<Connection> {
    Connection c;
    c.id = new_uuid_v4();
    // One clock reading serves both columns, so a connection that was never changed has equal
    // times.
    c.created_at = c.updated_at = now_rfc3339();
    // Immediate takes SQLite's write lock at the start, so a busy database shows up here and not
    // halfway through the writes. The returns below that come before commit leave nothing stored.
    auto tx = db::SqliteTransaction::begin(db, db::SqliteTransaction::Kind::Immediate);
    if (!tx) return fail(std::move(tx.error()));
    // keychain_ref is a literal NULL and takes no parameter, so the numbers after it lag the
    // column positions by one: ssh_host is the tenth column but is bound as ?9. The values below
    // must follow the parameter order, not the column count. favorite is not listed and gets the
    // column's default.
    auto inserted = execute(
        db,
        "INSERT INTO connections (id, name, db_type, host, port, username, database, folder_id, "
        "keychain_ref, ssh_host, ssh_port, ssh_user, ssh_auth_method, ssh_private_key_path, "
        "ssl_mode, ssl_ca_path, ssl_cert_path, ssl_key_path, environment, created_at, "
        "updated_at, use_keychain) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, NULL, ?9, ?10, ?11, "
        "?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)",
        c.id, in.name, in.db_type, in.host, in.port, in.username, in.database, in.folder_id,
        in.ssh_host, in.ssh_port, in.ssh_user, in.ssh_auth_method, in.ssh_private_key_path,
        in.ssl_mode, in.ssl_ca_path, in.ssl_cert_path, in.ssl_key_path, in.environment,
        c.created_at, c.updated_at, sql_flag(in.use_keychain));
    if (!inserted) return fail(std::move(inserted.error()));
    if (auto linked = insert_tag_links(db, kInsertConnectionTag, c.id, in.tag_ids); !linked)
      return fail(std::move(linked.error()));
    if (auto committed = tx->commit(); !committed) return fail(std::move(committed.error()));

    // The reply is put together from the input without a second read. keychain_ref and favorite
    // are not set, so they keep the initial values of Connection.
    c.name = in.name;
    c.db_type = in.db_type;
    c.host = in.host;
    c.port = in.port;
    c.username = in.username;
    c.database = in.database;
    c.folder_id = in.folder_id;
    c.environment = in.environment;
    c.ssh_host = in.ssh_host;
    c.ssh_port = in.ssh_port;
    c.ssh_user = in.ssh_user;
    c.ssh_auth_method = in.ssh_auth_method;
    c.ssh_private_key_path = in.ssh_private_key_path;
    c.ssl_mode = in.ssl_mode;
    c.ssl_ca_path = in.ssl_ca_path;
    c.ssl_cert_path = in.ssl_cert_path;
    c.ssl_key_path = in.ssl_key_path;
    // The ids as the caller gave them, in that order and with any repeats; later reads return them
    // as the link table holds them.
    c.tag_ids = in.tag_ids;
    c.use_keychain = in.use_keychain;
    return c;
  });
}

Result<Connection> update_connection(Store& store, const std::string& id,
                                     const ConnectionInput& in) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<Connection> {
    auto now = now_rfc3339();
    auto tx = db::SqliteTransaction::begin(db, db::SqliteTransaction::Kind::Immediate);
    if (!tx) return fail(std::move(tx.error()));
    // keychain_ref, favorite and created_at are left out on purpose of the SET list and keep their
    // stored values. An id that matches no row is not an error for this statement.
    auto updated =
        execute(db,
                "UPDATE connections SET name=?1, db_type=?2, host=?3, port=?4, username=?5, "
                "database=?6, folder_id=?7, ssh_host=?8, ssh_port=?9, ssh_user=?10, "
                "ssh_auth_method=?11, ssh_private_key_path=?12, ssl_mode=?13, ssl_ca_path=?14, "
                "ssl_cert_path=?15, ssl_key_path=?16, environment=?17, use_keychain=?18, "
                "updated_at=?19 WHERE id=?20",
                in.name, in.db_type, in.host, in.port, in.username, in.database, in.folder_id,
                in.ssh_host, in.ssh_port, in.ssh_user, in.ssh_auth_method, in.ssh_private_key_path,
                in.ssl_mode, in.ssl_ca_path, in.ssl_cert_path, in.ssl_key_path, in.environment,
                sql_flag(in.use_keychain), now, id);
    if (!updated) return fail(std::move(updated.error()));
    // The links are replaced as a whole: afterwards the connection has just the tags of the input,
    // and an empty list leaves it with none.
    if (auto r = execute(db, "DELETE FROM connection_tags WHERE connection_id = ?1", id); !r)
      return fail(std::move(r.error()));
    if (auto linked = insert_tag_links(db, kInsertConnectionTag, id, in.tag_ids); !linked)
      return fail(std::move(linked.error()));
    // The reply is the stored record, favourite flag and creation time included.
    auto stored = read_connection(db, id);
    // Reading before the commit means that a missing row ends the call with nothing written.
    if (!stored) return fail(std::move(stored.error()));
    if (auto committed = tx->commit(); !committed) return fail(std::move(committed.error()));
    return stored;
  });
}

Result<void> delete_connection(Store& store, const std::string& id) {
  return store.with_connection([&](db::SqliteConnection& db) {
    // The number of deleted rows is not looked at, so deleting an unknown id succeeds.
    return execute(db, "DELETE FROM connections WHERE id = ?1", id);
  });
}

Result<void> add_connection_tags(Store& store, const std::string& id,
                                 const std::vector<std::string>& tag_ids) {
  return store.with_connection([&](db::SqliteConnection& db) {
    // Adds to the links already there and removes none, unlike the replacement in
    // update_connection. updated_at stays as it was.
    return insert_tag_links(db, kInsertConnectionTag, id, tag_ids);
  });
}

Result<void> set_connection_favorite(Store& store, const std::string& id, bool favorite) {
  return store.with_connection([&](db::SqliteConnection& db) {
    // Writes the given value instead of flipping the stored one, so repeating the call leaves the
    // same flag. updated_at moves even when the flag was already so, and an unknown id changes
    // nothing and still succeeds.
    return execute(db, "UPDATE connections SET favorite = ?1, updated_at = ?2 WHERE id = ?3",
                   sql_flag(favorite), now_rfc3339(), id);
  });
}

}  // namespace marovent::catalog
