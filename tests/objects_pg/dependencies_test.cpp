#include <gtest/gtest.h>

#include <algorithm>

#include "inspection_app.hpp"

namespace marovent {
namespace {

class PgDependencies : public PgInspectionTest {
 protected:
  Result<Json> deps(const std::string& kind, const std::string& name,
                    const std::string& schema = "insp", Json extra = Json::object()) {
    extra.update({{"schema", schema}, {"objectType", kind}, {"name", name}});
    return call("get_object_dependencies", args(extra));
  }
  Json ok_deps(const std::string& kind, const std::string& name, const std::string& schema = "insp",
               Json extra = Json::object()) {
    auto r = deps(kind, name, schema, std::move(extra));
    EXPECT_TRUE(r) << kind << " " << name << ": " << r.error();
    return r.value_or(Json());
  }
  static Json dep(const char* deptype, const char* cls, const char* name) {
    return {{"deptype", deptype}, {"class", cls}, {"name", name}};
  }
};

TEST_F(PgDependencies, ASchemaListsItsRelationsByKindLetterThenName) {
  for (const char* kind : {"schema", "SCHEMA", "Schema"}) {
    EXPECT_EQ(ok_deps(kind, "insp_kinds", "ignored"),
              (Json{dep("n", "pg_class: S", "s"), dep("n", "pg_class: r", "t"),
                    dep("n", "pg_class: v", "v")}))
        << kind;
    EXPECT_EQ(ok_deps(kind, "insp_empty"), Json::array()) << kind;
  }
  // Byte order of kind letters and names: capitals first.
  Json all = ok_deps("schema", "insp");
  std::vector<std::pair<std::string, std::string>> keys;
  for (const auto& d : all) keys.emplace_back(d["class"], d["name"]);
  EXPECT_TRUE(std::ranges::is_sorted(keys)) << all;
  EXPECT_EQ(all.front(), dep("n", "pg_class: S", "Mixed Seq"));
  EXPECT_EQ(all.back()["class"], "pg_class: v");
  for (const auto& d : all) EXPECT_EQ(d["deptype"], "n");
}

TEST_F(PgDependencies, WhatDependsOnATable) {
  Json all = ok_deps("table", "orders");
  auto count = [&](const Json& d) { return std::ranges::count(all, d); };
  // Automatic entries first, each group by name.
  std::vector<std::pair<std::string, std::string>> keys;
  for (const auto& d : all) keys.emplace_back(d["deptype"], d["name"]);
  EXPECT_TRUE(std::ranges::is_sorted(keys)) << all;
  // A view once per column it reads, named as a qualified regclass; a view reading no column
  // once.
  EXPECT_EQ(count(dep("n", "pg_class", "insp.order_codes")), 2) << all;
  EXPECT_EQ(count(dep("n", "pg_class", "insp.order_count")), 1) << all;
  // A column default has no name of its own.
  EXPECT_EQ(count(dep("a", "pg_attrdef", "")), 1) << all;
  for (const auto& d :
       {dep("a", "pg_class", "orders_id_seq"), dep("a", "pg_trigger", "audit"),
        dep("a", "pg_constraint", "qty_positive"), dep("n", "pg_constraint", "lines_order_fkey")})
    EXPECT_EQ(count(d), 1) << d << " in " << all;
  // The row type is bound to the table internally: not listed.
  for (const auto& d : all) EXPECT_NE(d["class"], "pg_type") << all;
}

TEST_F(PgDependencies, KindsAndTheirLookups) {
  EXPECT_EQ(ok_deps("TABLE", "t", "insp_kinds"), Json{dep("n", "pg_class", "insp_kinds.v")});
  // The relation lookup takes any relation of the name.
  EXPECT_EQ(ok_deps("index", "t", "insp_kinds"), ok_deps("table", "t", "insp_kinds"));
  // A view's body refers to the view itself, so its own rule is listed.
  EXPECT_EQ(ok_deps("VIEW", "v", "insp_kinds"), Json{dep("n", "pg_class", "insp_kinds.v")});
  EXPECT_EQ(ok_deps("sequence", "orders_id_seq"), Json{dep("n", "pg_attrdef", "")});
  // An extension's members are recorded as extension members only.
  EXPECT_EQ(ok_deps("extension", "citext", "insp_ext"), Json::array());
  EXPECT_EQ(ok_deps("ENUM", "letters"), Json::array());
  EXPECT_EQ(ok_deps("MATERIALIZED VIEW", "order_count"),
            Json{dep("n", "pg_class", "insp.order_count")});
}

TEST_F(PgDependencies, ArgumentTypesPickTheOverload) {
  // The first overload made, f(integer), has no dependent; f(text) has the view.
  EXPECT_EQ(ok_deps("function", "f"), Json::array());
  EXPECT_EQ(ok_deps("FUNCTION", "f", "insp", {{"argumentTypes", {"text"}}}),
            Json{dep("n", "pg_class", "insp.uses_f")});
  EXPECT_EQ(ok_deps("function", "f", "insp", {{"argumentTypes", Json::array()}}), Json::array());
  EXPECT_EQ(failure(deps("function", "f", "insp", {{"argumentTypes", {"bigint"}}})),
            "query returned an unexpected number of rows");
  EXPECT_EQ(ok_deps("constraint", "qty_positive", "insp", {{"table", "lines"}}), Json::array());
  EXPECT_EQ(failure(deps("trigger", "audit", "insp", {{"table", "order_codes"}})),
            "query returned an unexpected number of rows");
}

TEST_F(PgDependencies, UnknownKindsAndMissingObjects) {
  EXPECT_EQ(failure(deps("role", "x")), "Unsupported object type: role");
  EXPECT_EQ(failure(deps("Role", "x")), "Unsupported object type: Role");
  // The kind is examined after the frame's checks.
  EXPECT_EQ(
      failure(call(
          "get_object_dependencies",
          {{"connectionId", "nope"}, {"schema", "insp"}, {"objectType", "role"}, {"name", "x"}})),
      "Connection not found");
  EXPECT_EQ(failure(deps("table", "orders", "insp_kinds")),
            "query returned an unexpected number of rows");
  EXPECT_EQ(failure(deps("view", "nope")), "query returned an unexpected number of rows");
}

}  // namespace
}  // namespace marovent
