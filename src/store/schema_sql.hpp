/*
 * Holds the SQL that run_migrations executes. The base tables are ensured on each opening, while
 * the other table scripts each belong to a numbered step that is recorded once applied. The last
 * three texts read the recorded version, record a new one and add a single column; two of them are
 * fmt patterns rather than finished SQL.
 */
#pragma once

// The catalog's statements, as each migration step writes them. SQLite keeps these texts in
// the schema, so they must not change once released: a changed text would make catalogs that
// were created by different builds differ.
namespace marovent::store_sql {

// IF NOT EXISTS leaves an existing table as it is, even one that lacks some of these columns,
// which is why steps 2 and 3 add them separately. In a new catalog those steps find their columns
// present and add nothing, whereas favorite and use_keychain are not listed here and come from
// steps 7 and 8.
inline constexpr const char* kBaseTables = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (
    version INTEGER PRIMARY KEY
);
CREATE TABLE IF NOT EXISTS folders (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    parent_id TEXT REFERENCES folders(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS connections (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    db_type TEXT NOT NULL,
    host TEXT NOT NULL,
    port INTEGER,
    username TEXT,
    database TEXT,
    folder_id TEXT REFERENCES folders(id) ON DELETE SET NULL,
    keychain_ref TEXT,
    ssh_host TEXT,
    ssh_port INTEGER,
    ssh_user TEXT,
    ssh_auth_method TEXT,
    ssh_private_key_path TEXT,
    ssl_mode TEXT,
    ssl_ca_path TEXT,
    ssl_cert_path TEXT,
    ssl_key_path TEXT,
    environment TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS tags (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    color TEXT NOT NULL DEFAULT '#8b5cf6',
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS connection_tags (
    connection_id TEXT NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
    tag_id TEXT NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
    PRIMARY KEY (connection_id, tag_id)
);
CREATE TABLE IF NOT EXISTS folder_tags (
    folder_id TEXT NOT NULL REFERENCES folders(id) ON DELETE CASCADE,
    tag_id TEXT NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
    PRIMARY KEY (folder_id, tag_id)
);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql";

// connection_id has no foreign key here, so a backup's record stays when its connection is
// deleted.
inline constexpr const char* kBackupHistory = R"sql(
CREATE TABLE IF NOT EXISTS backup_history (
    id TEXT PRIMARY KEY,
    connection_id TEXT NOT NULL,
    type TEXT NOT NULL CHECK(type IN ('dump', 'restore', 'sync')),
    format TEXT,
    file_path TEXT,
    source_connection_id TEXT,
    status TEXT NOT NULL DEFAULT 'running' CHECK(status IN ('running', 'completed', 'failed', 'cancelled')),
    error_message TEXT,
    size_bytes INTEGER,
    started_at TEXT NOT NULL,
    completed_at TEXT
);
)sql";

// The favorite column is added by step 6. The index holds each connection's entries newest first,
// so its latest ones can be read without a sort.
inline constexpr const char* kQueryHistory = R"sql(
CREATE TABLE IF NOT EXISTS query_history (
    id TEXT PRIMARY KEY,
    connection_id TEXT NOT NULL,
    query_text TEXT NOT NULL,
    execution_time_ms INTEGER,
    row_count INTEGER,
    status TEXT NOT NULL CHECK(status IN ('success', 'error')),
    error_message TEXT,
    executed_at TEXT NOT NULL DEFAULT (datetime('now')),
    FOREIGN KEY (connection_id) REFERENCES connections(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_query_history_connection
    ON query_history(connection_id, executed_at DESC);
)sql";

// A NULL connection_id is allowed and marks a query tied to no connection, which the cascade never
// reaches.
inline constexpr const char* kSavedQueries = R"sql(
CREATE TABLE IF NOT EXISTS queries (
    id TEXT PRIMARY KEY,
    connection_id TEXT,
    name TEXT NOT NULL,
    query_text TEXT NOT NULL,
    folder TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    FOREIGN KEY (connection_id) REFERENCES connections(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_queries_connection ON queries(connection_id);
CREATE INDEX IF NOT EXISTS idx_queries_folder ON queries(folder);
)sql";

// The upsert in record_recent_connection relies on connection_id being the primary key.
inline constexpr const char* kRecentConnections = R"sql(
CREATE TABLE IF NOT EXISTS recent_connections (
    connection_id TEXT PRIMARY KEY REFERENCES connections(id) ON DELETE CASCADE,
    opened_at TEXT NOT NULL
);
)sql";

// MAX over an empty table is NULL, which becomes 0 so that every step runs; with 2, 3 and 4
// recorded it gives 4, and step 5 is next.
inline constexpr const char* kReadVersion = "SELECT COALESCE(MAX(version), 0) FROM schema_version";
inline constexpr const char* kRecordVersion = "INSERT INTO schema_version (version) VALUES ({})";
// Takes table, column and type, as SQL parameters cannot stand for names. A NOT NULL column needs
// a default in its type text, because SQLite refuses to add one without.
inline constexpr const char* kAddColumn = "ALTER TABLE {} ADD COLUMN {} {}";

}  // namespace marovent::store_sql
