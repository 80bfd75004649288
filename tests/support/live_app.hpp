#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app_fixture.hpp"

// The application with live connections opened through db_connect, and commands called by
// name as the page calls them.
class LiveAppTest : public AppTest {
 protected:
  void connect(const std::string& id, const marovent::Json& config) {
    auto r = call("db_connect", {{"connectionId", id}, {"config", config}});
    ASSERT_TRUE(r) << r.error();
  }
  // Saves a connection of `config` under `name`, its password left to the session as the form
  // does, and opens it; the saved id.
  std::string save_and_connect(const std::string& name, const marovent::Json& config) {
    marovent::Json input = config;
    input.erase("password");
    input["name"] = name;
    input["tag_ids"] = marovent::Json::array();
    auto r = call("create_connection", {{"input", input}});
    EXPECT_TRUE(r) << r.error();
    std::string id = r ? (*r)["id"].get<std::string>() : "";
    connect(id, config);
    return id;
  }
  // The reply of a command that must succeed.
  marovent::Json ok(const std::string& name, const marovent::Json& args) {
    auto r = call(name, args);
    EXPECT_TRUE(r) << name << ": " << r.error();
    return r.value_or(marovent::Json());
  }
  // The reply of a command on connection `id` that takes an optional schema, given unless null.
  marovent::Json ok_in(const std::string& name, const std::string& id,
                       const marovent::Json& schema) {
    marovent::Json args{{"connectionId", id}};
    if (!schema.is_null()) args["schema"] = schema;
    return ok(name, args);
  }
  // The error of a command that must fail.
  std::string error(const std::string& name, const marovent::Json& args) {
    auto r = call(name, args);
    EXPECT_FALSE(r) << name << " replied " << (r ? r->dump() : "");
    return r ? "" : r.error();
  }
};

// The JSON of the records the schema commands reply with.
inline marovent::Json table_json(const std::string& name, const std::string& schema,
                                 const std::string& type) {
  return {{"name", name}, {"schema", schema}, {"table_type", type}};
}

inline marovent::Json column_json(const std::string& name, const std::string& type, bool nullable,
                                  bool pk, marovent::Json fk_ref, marovent::Json default_value,
                                  bool editable, bool generated) {
  return {{"name", name},
          {"data_type", type},
          {"is_nullable", nullable},
          {"is_pk", pk},
          {"is_fk", !fk_ref.is_null()},
          {"fk_ref", fk_ref},
          {"default_value", default_value},
          {"editable", editable},
          {"is_generated", generated}};
}
