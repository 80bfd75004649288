#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "../mysql/mysql_server.hpp"
#include "../support/live_app.hpp"
#include "db/drivers/mysql_conn.hpp"
#include "db/schema_diff/capture.hpp"

namespace marovent {
namespace {

using Strings = std::vector<std::string>;
using testing_env::MySqlServer;

// Databases of this test process's own: the round trip changes them.
std::string database(const std::string& suffix) {
  return fmt::format("marovent_sd_{}_{}", suffix, getpid());
}

// Runs a script of several statements on a session of its own.
void run(const std::string& sql) {
  MySqlServer my;
  MYSQL* m = mysql_init(nullptr);
  ASSERT_TRUE(mysql_real_connect(m, "127.0.0.1", my.user.c_str(), my.password.c_str(), nullptr,
                                 my.port, nullptr, CLIENT_MULTI_STATEMENTS))
      << mysql_error(m);
  ASSERT_EQ(mysql_query(m, sql.c_str()), 0) << mysql_error(m);
  do {
    if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    ASSERT_EQ(mysql_errno(m), 0u) << mysql_error(m) << " in " << sql;
  } while (mysql_next_result(m) == 0);
  mysql_close(m);
}

std::string scalar(const std::string& sql) {
  MySqlServer my;
  auto session = db::open_mysql_session(my.options(), std::chrono::seconds(10));
  EXPECT_TRUE(session);
  return session ? testing_env::mysql_scalar(session->get(), sql) : "";
}

class MySqlCompare : public LiveAppTest {
 protected:
  static void SetUpTestSuite() {
    run(fmt::format(R"(
      DROP DATABASE IF EXISTS {0}; CREATE DATABASE {0}; USE {0};
      CREATE TABLE users (
        id INT NOT NULL AUTO_INCREMENT COMMENT 'the key',
        email VARCHAR(100) COLLATE utf8mb4_bin NOT NULL,
        nick VARCHAR(20) NOT NULL DEFAULT '' COMMENT 'it''s a nick',
        note VARCHAR(50) DEFAULT 'x''; DROP TABLE users; --',
        touched TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP COMMENT 'stamp',
        score INT DEFAULT 5 CHECK (score >= 0),
        PRIMARY KEY (id),
        CONSTRAINT users_email_uq UNIQUE (email),
        KEY users_nick_ix (nick, id)
      );
      CREATE TABLE orders (
        id INT PRIMARY KEY, user_id INT, b INT, a INT,
        CONSTRAINT orders_user_fk FOREIGN KEY (user_id) REFERENCES users (id) ON DELETE CASCADE,
        CONSTRAINT orders_ba_uq UNIQUE (b, a),
        CONSTRAINT orders_pos CHECK (a > 0)
      );
      CREATE VIEW user_emails AS SELECT email FROM users;
      CREATE VIEW counted AS SELECT COUNT(*) AS n FROM orders;

      DROP DATABASE IF EXISTS {1}; CREATE DATABASE {1}; USE {1};
      CREATE TABLE users (
        id INT NOT NULL AUTO_INCREMENT COMMENT 'the key',
        email VARCHAR(100) COLLATE utf8mb4_bin NOT NULL,
        nick VARCHAR(20) NOT NULL DEFAULT '' COMMENT 'it''s a nick',
        touched TIMESTAMP NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP COMMENT 'stamp',
        score INT NULL DEFAULT 5,
        gone INT,
        PRIMARY KEY (id)
      );
      CREATE TABLE leftover (id INT);
      CREATE VIEW counted AS SELECT 1 AS n;
    )",
                    database("a"), database("b")));
  }
  static void TearDownTestSuite() {
    run(fmt::format("DROP DATABASE IF EXISTS {}; DROP DATABASE IF EXISTS {}", database("a"),
                    database("b")));
  }

  std::string open(const std::string& name, const std::string& db_type) {
    MySqlServer my;
    Json config{{"db_type", db_type},  {"host", my.host},         {"port", my.port},
                {"username", my.user}, {"password", my.password}, {"database", my.database}};
    return save_and_connect(name, config);
  }
  Result<Json> compare(const std::string& source, const std::string& target) {
    return call("compare_schemas", {{"sourceConnectionId", source},
                                    {"sourceSchema", database("a")},
                                    {"targetConnectionId", target},
                                    {"targetSchema", database("b")}});
  }
};

TEST_F(MySqlCompare, CaptureSeparatesViewsKeysAndIndexes) {
  MySqlServer my;
  auto session = db::open_mysql_session(my.options(), std::chrono::seconds(10));
  ASSERT_TRUE(session) << session.error();
  auto s = db::schema_diff::capture_mysql(session->get(), "mariadb", database("a"));
  ASSERT_TRUE(s) << s.error();
  Strings tables;
  for (const auto& t : s->tables) tables.push_back(t.name);
  EXPECT_EQ(tables, (Strings{"orders", "users"}));
  Strings views;
  for (const auto& v : s->views) views.push_back(v.name);
  std::sort(views.begin(), views.end());
  EXPECT_EQ(views, (Strings{"counted", "user_emails"}));
  const auto& orders = s->tables[0];
  ASSERT_EQ(orders.unique_constraints.size(), 1u);
  EXPECT_EQ(orders.unique_constraints[0].definition, "b, a");
  ASSERT_EQ(orders.check_constraints.size(), 1u);
  EXPECT_EQ(orders.check_constraints[0].definition, "`a` > 0");
  ASSERT_EQ(orders.foreign_keys.size(), 1u);
  EXPECT_EQ(orders.foreign_keys[0].on_delete, "CASCADE");
  EXPECT_EQ(orders.foreign_keys[0].ref_schema, "");
  EXPECT_TRUE(orders.indexes.empty());  // the unique and foreign keys' own indexes
  const auto& users = s->tables[1];
  EXPECT_EQ(users.primary_key, (Strings{"id"}));
  ASSERT_EQ(users.indexes.size(), 1u);
  EXPECT_EQ(users.indexes[0].columns, (Strings{"nick", "id"}));
  EXPECT_EQ(users.columns[2].default_value, "''");
  EXPECT_EQ(users.columns[2].comment, "it's a nick");
  EXPECT_EQ(users.columns[3].default_value, "'x''; DROP TABLE users; --'");
  EXPECT_EQ(users.columns[0].extra, "auto_increment");
  EXPECT_EQ(users.columns[1].collation, "utf8mb4_bin");
  EXPECT_FALSE(users.columns[5].default_value == std::nullopt);
  EXPECT_EQ(users.check_constraints.size(), 1u);
}

TEST_F(MySqlCompare, MariaDbAgainstMySqlAndRoundTrip) {
  auto a = open("a", "mariadb");
  auto b = open("b", "mysql");
  auto first = compare(a, b);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)["source_label"], database("a") + " (mariadb) · " + a);
  for (const auto& item : (*first)["items"]) {
    if (item["destructive"].get<bool>()) continue;
    for (const auto& statement : item["sync_sql"]) {
      auto ran = call(
          "execute_change",
          {{"connectionId", b}, {"change", {{"type", "ddl"}, {"id", "d"}, {"sql", statement}}}});
      ASSERT_TRUE(ran) << statement << ": " << ran.error();
    }
  }
  auto second = compare(a, b);
  ASSERT_TRUE(second) << second.error();
  Strings left;
  for (const auto& item : (*second)["items"]) {
    EXPECT_TRUE(item["destructive"].get<bool>()) << item.dump();
    left.push_back(item["object_type"].get<std::string>() + " " + item["name"].get<std::string>() +
                   " " + item["kind"].get<std::string>());
  }
  EXPECT_EQ(left, (Strings{"table leftover removed", "column users.gone removed"}));
  // A default holding a quote and a semicolon arrived as the one string it is.
  EXPECT_EQ(scalar(fmt::format("SELECT column_default FROM information_schema.columns WHERE "
                               "table_schema = '{}' AND table_name = 'users' AND column_name = "
                               "'note'",
                               database("b"))),
            "'x''; DROP TABLE users; --'");
  // The nullability change restated the whole column.
  EXPECT_EQ(scalar(fmt::format("SELECT concat_ws('|', is_nullable, column_default, extra, "
                               "column_comment) FROM information_schema.columns WHERE "
                               "table_schema = '{}' AND table_name = 'users' AND column_name = "
                               "'touched'",
                               database("b"))),
            "NO|current_timestamp()|on update current_timestamp()|stamp");
  // Nothing of the target reads the source's database.
  EXPECT_EQ(scalar(fmt::format("SELECT count(*) FROM information_schema.views WHERE "
                               "table_schema = '{}' AND view_definition LIKE '%{}%'",
                               database("b"), database("a"))),
            "0");
}

}  // namespace
}  // namespace marovent
