/*
 * Checks the schema graph of SQLite databases through a started app and a real database file. Each
 * test writes its tables with a connection of its own, lets the app connect to that file as "s",
 * and then asks for the graph through the same function the command uses. The results cover which
 * tables and columns appear, how foreign keys are labelled, how pages fit together and which
 * schema names are accepted. One test also asks the sqlite3 shell, which must therefore be
 * installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "../db_unit/started_app.hpp"
#include "../support/graph_pages.hpp"
#include "commands/schema_graph/schema_graph.hpp"
#include "drivers/sqlite/connection.hpp"
#include "drivers/sqlite/live.hpp"
#include "util/child_process.hpp"

namespace marovent::commands {
namespace {

using test_support::config_of;
using test_support::StartedApp;

// Each test gets a new app and with it a new database file. open() has to come before graph(),
// since the connection "s" does not exist until then.
class SqliteSchemaGraph : public ::testing::Test {
 protected:
  // Opens `script`'s database as the live connection "s".
  void open(const std::string& script) {
    std::string path = (app.dir() / "user.db").string();
    {
      // The block ends this connection before the app opens the same file, so the app starts from
      // the finished schema.
      auto db = db::SqliteConnection::open(path, db::sqlite_read_write_create_flags());
      ASSERT_TRUE(db) << db.error();
      auto done = db->execute(script);
      ASSERT_TRUE(done) << done.error();
    }
    // For SQLite the host field carries the path of the database file.
    Json config{{"db_type", "sqlite"}, {"host", path}};
    ASSERT_EQ(db_connect(app.state(), "s", config_of(config)), Json());
  }

  // A failure is recorded and a null value returned, so the calling test goes on and fails at its
  // own comparison too.
  Json graph(const std::string& schema = "main") {
    auto reply = get_schema_graph(app.state(), "s", schema);
    EXPECT_TRUE(reply) << reply.error();
    return reply ? *reply : Json();
  }

  StartedApp app;
};

TEST_F(SqliteSchemaGraph, TablesColumnsAndForeignKeys) {
  open(R"(
    CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
    CREATE TABLE "it's" (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      parent_id INTEGER NOT NULL REFERENCES parent (id),
      loose REFERENCES parent,
      note
    );
    CREATE TABLE child (
      a INT REFERENCES parent (id),
      b INT REFERENCES parent (id),
      n INT,
      PRIMARY KEY (a, n)
    );
    CREATE TABLE sqlitedata (x);
    CREATE TABLE SQLite2 (y INT);
    CREATE VIEW v AS SELECT id FROM parent;
    INSERT INTO parent VALUES (1, 'p');
    INSERT INTO "it's" (parent_id) VALUES (1);
    ANALYZE;
  )");
  Json g = graph();

  // sqlite_sequence and sqlite_stat1 are SQLite's own; the other names only look alike.
  std::vector<std::string> nodes;
  // Names are ordered by bytes, so the capital S puts "SQLite2" before "child". Its place here
  // also shows that the filter for SQLite's own tables does not catch names that merely begin with
  // the same letters.
  for (const auto& t : g["tables"])
    nodes.push_back(t["name"].get<std::string>() + " " + t["table_type"].get<std::string>());
  EXPECT_EQ(nodes, (std::vector<std::string>{"SQLite2 TABLE", "child TABLE", "it's TABLE",
                                             "parent TABLE", "sqlitedata TABLE", "v VIEW"}));

  // The id is a primary key but was not declared NOT NULL, so it is listed as nullable. The column
  // "loose" names only the table it references and not the column, and is therefore shown as a
  // plain one; having no declared type, it reads as TEXT.
  EXPECT_EQ(g["tables"][2].dump(),
            R"js({"name":"it's","schema":"main","table_type":"TABLE","columns":[)js"
            R"js({"name":"id","data_type":"INTEGER","is_pk":true,"is_fk":false,)js"
            R"js("is_unique":true,"is_nullable":true,"fk_ref":null},)js"
            R"js({"name":"parent_id","data_type":"INTEGER","is_pk":false,"is_fk":true,)js"
            R"js("is_unique":false,"is_nullable":false,"fk_ref":["main","parent","id"]},)js"
            R"js({"name":"loose","data_type":"TEXT","is_pk":false,"is_fk":false,)js"
            R"js("is_unique":false,"is_nullable":true,"fk_ref":null},)js"
            R"js({"name":"note","data_type":"TEXT","is_pk":false,"is_fk":false,)js"
            R"js("is_unique":false,"is_nullable":true,"fk_ref":null}]})js");

  std::vector<std::string> edges;
  for (const auto& r : g["relationships"])
    edges.push_back(
        r["source_table"].get<std::string>() + "." + r["source_column"].get<std::string>() +
        " -> " + r["target_schema"].get<std::string>() + "." +
        r["target_table"].get<std::string>() + "." + r["target_column"].get<std::string>() + " " +
        r["cardinality"].get<std::string>());
  // The key of child is (a, n) and n references nothing, so child is no junction. As a key column
  // that may be null, a gives 0..1:0..1, while b outside the key gives 0..N. The NOT NULL
  // parent_id gives 1:N.
  EXPECT_EQ(edges, (std::vector<std::string>{"child.a -> main.parent.id 0..1:0..1",
                                             "child.b -> main.parent.id 0..N",
                                             "it's.parent_id -> main.parent.id 1:N"}));
}

// A primary key made only of foreign keys makes a junction table, as on PostgreSQL: each of its
// keys is many-to-many, also one outside the primary key; one plain key column is enough to not
// be one.
TEST_F(SqliteSchemaGraph, JunctionTablesGiveManyToMany) {
  open(R"(
    CREATE TABLE post (id INTEGER PRIMARY KEY);
    CREATE TABLE tag (id INTEGER PRIMARY KEY);
    CREATE TABLE post_tags (
      post_id INTEGER NOT NULL REFERENCES post (id),
      tag_id INTEGER NOT NULL REFERENCES tag (id),
      added_by INTEGER REFERENCES post (id),
      PRIMARY KEY (post_id, tag_id)
    );
    CREATE TABLE profile (post_id INTEGER PRIMARY KEY REFERENCES post (id));
    CREATE TABLE line (post_id INTEGER NOT NULL REFERENCES post (id), n INT,
                       PRIMARY KEY (post_id, n));
  )");
  Json g = graph();  // held: a loop over a member of a temporary would read freed memory
  std::vector<std::string> edges;
  for (const auto& r : g["relationships"])
    edges.push_back(r["source_table"].get<std::string>() + "." +
                    r["source_column"].get<std::string>() + " " +
                    r["cardinality"].get<std::string>());
  // The rule also holds for a key of a single column: profile.post_id is the whole primary key and
  // a foreign key, so it is N:M and not 1:1. In line the plain column n prevents that, and post_id
  // is 1:1.
  EXPECT_EQ(edges, (std::vector<std::string>{"line.post_id 1:1", "post_tags.post_id N:M",
                                             "post_tags.tag_id N:M", "post_tags.added_by N:M",
                                             "profile.post_id N:M"}));
}

// The columns a page shows, as sqlite3 heads a "SELECT *" of the table: generated columns among
// them, a virtual table's hidden ones not.
TEST_F(SqliteSchemaGraph, GeneratedColumnsAreListedAsTheShellShowsThemAndHiddenOnesAreNot) {
  // Both tables are given a row because the shell prints no header for a result without rows, and
  // the header is what the names are compared with further down.
  open(R"(
    CREATE TABLE gen (id INTEGER PRIMARY KEY, a INT NOT NULL,
      v INT GENERATED ALWAYS AS (a * 2) VIRTUAL, s TEXT AS (a || 'x') STORED, w AS (a), b);
    CREATE VIRTUAL TABLE docs USING fts5(body, title);
    INSERT INTO gen (id, a, b) VALUES (1, 5, 'q');
    INSERT INTO docs VALUES ('text', 'name');
  )");
  struct Case {
    std::string table;
    std::string columns;  // name type nullable, as the graph lists them
  };
  // The columns w and b have no declared type and are listed as TEXT. For docs only the two
  // declared columns may appear; fts5 adds hidden ones of its own.
  const std::vector<Case> cases{
      {"gen",
       "id INTEGER nullable|a INT not null|v INT nullable|s TEXT nullable|w TEXT nullable|b TEXT "
       "nullable"},
      {"docs", "body TEXT nullable|title TEXT nullable"},
  };
  Json g = graph();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const Json& tables = g["tables"];
    // Searched by name and not by position, because the fts5 table brings further tables into the
    // database to store its data.
    auto node = std::find_if(tables.begin(), tables.end(),
                             [&](const Json& t) { return t["name"] == c.table; });
    ASSERT_NE(node, tables.end());
    // Two texts are built side by side: one with type and nullability for the expected list, one
    // with bare names joined by "|", which is the shell's default separator.
    std::string listed, names;
    for (const auto& column : (*node)["columns"]) {
      if (!listed.empty()) {
        listed += "|";
        names += "|";
      }
      names += column["name"].get<std::string>();
      listed += column["name"].get<std::string>() + " " + column["data_type"].get<std::string>() +
                (column["is_nullable"].get<bool>() ? " nullable" : " not null");
    }
    EXPECT_EQ(listed, c.columns);
    // Reads the file that the app has open, so the shell and the graph describe the same tables.
    auto shell = run_child(
        {{"sqlite3", "-header", (app.dir() / "user.db").string(), "SELECT * FROM " + c.table}, {}});
    ASSERT_TRUE(shell && shell->succeeded()) << (shell ? shell->err : shell.error());
    // Only the first line of the output is the header; for gen it has to be "id|a|v|s|w|b".
    EXPECT_EQ(shell->out.substr(0, shell->out.find('\n')), names);
  }
}

// SQLite looks up an unqualified name among temporary tables first. A query for the columns of
// "parent" that did not name the main schema would return "shadow".
TEST_F(SqliteSchemaGraph, ATemporaryTableDoesNotStandInForTheMainOne) {
  open("CREATE TABLE parent (id INTEGER PRIMARY KEY);");
  // A temporary table exists only for the connection that made it, so it has to be created on the
  // app's own live connection and not on a second one to the file.
  auto handle = app.live("s");
  ASSERT_TRUE(handle);
  auto& live = *std::get<std::shared_ptr<db::SqliteLive>>(*handle);
  {
    // The block gives the mutex back before the graph is asked for on the same connection.
    std::lock_guard lock(live.mutex);
    ASSERT_TRUE(live.connection.execute("CREATE TEMP TABLE parent (shadow TEXT)"));
  }
  EXPECT_EQ(graph()["tables"][0]["columns"][0]["name"], "id");
}

TEST_F(SqliteSchemaGraph, PagesPutTogetherAreTheWholeGraph) {
  open(R"(
    CREATE TABLE post (id INTEGER PRIMARY KEY);
    CREATE TABLE Tag (id INTEGER PRIMARY KEY);
    CREATE TABLE post_tags (post_id INTEGER REFERENCES post (id), tag_id INTEGER REFERENCES Tag (id),
                            PRIMARY KEY (post_id, tag_id));
    CREATE TABLE "post tags" (x REFERENCES post (id));
    CREATE VIEW v AS SELECT id FROM post;
  )");
  const std::string whole = graph().dump();
  // There are five tables and views, so the limits stand for one node a page, pages that do not
  // divide evenly, a page that is exactly full and one with room to spare. With one node a page,
  // the keys of post_tags point to tables on other pages and must still come out as in the whole
  // graph.
  for (std::int64_t limit : {1, 2, 5, 100}) {
    auto paged = test_support::graph_in_pages(app.state(), "s", "main", limit);
    ASSERT_TRUE(paged) << paged.error();
    EXPECT_EQ(paged->dump(), whole) << limit;
  }
  // By bytes, as the whole graph orders them: "Tag" first, "post tags" before "post_tags".
  auto page = get_schema_graph(app.state(), "s", "main", std::string("post"), 2);
  ASSERT_TRUE(page) << page.error();
  std::vector<std::string> names;
  for (const auto& t : (*page)["tables"]) names.push_back(t["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"post tags", "post_tags"}));
  EXPECT_EQ(get_schema_graph(app.state(), "s", "main", std::nullopt, 0).error(),
            "Invalid limit: 0");
}

TEST_F(SqliteSchemaGraph, OnlyMainAndAnEmptyDatabaseGivesAnEmptyGraph) {
  open("");
  EXPECT_EQ(graph().dump(), R"({"tables":[],"relationships":[]})");
  // The match is exact: another case, SQLite's own "temp" and a trailing space are all turned
  // down. These names pass the general name check, so the message is the one specific to SQLite.
  for (const char* schema : {"Main", "temp", "main "}) {
    auto reply = get_schema_graph(app.state(), "s", schema);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), std::string("SQLite only supports schema 'main', got: ") + schema);
  }
  // Refused names are refused before the engine is asked.
  EXPECT_EQ(get_schema_graph(app.state(), "s", "main;").error(), "Invalid schema name: main;");
  // A call without a schema falls back to "public", which SQLite does not have, so callers must
  // name "main" themselves.
  EXPECT_EQ(get_schema_graph(app.state(), "s", std::nullopt).error(),
            "SQLite only supports schema 'main', got: public");
}

}  // namespace
}  // namespace marovent::commands
