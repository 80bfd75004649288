#pragma once

#include <string>

#include "../support/app_fixture.hpp"

// A job's error text, empty when it has none.
inline std::string error_of(const marovent::Json& event) {
  return event.contains("error") && event["error"].is_string() ? event["error"].get<std::string>()
                                                               : "";
}

// The application without a window, with helpers to save a connection and to run a job
// command to its one event.
class JobAppTest : public AppTest {
 protected:
  std::string save(marovent::Json input) {
    input["tag_ids"] = marovent::Json::array();
    if (!input.contains("name")) input["name"] = "saved";
    // The form insists on a port; a test that wants none clears it afterwards (unset_port).
    if (!input.contains("port")) input["port"] = input["db_type"] == "postgresql" ? 5432 : 3306;
    auto created = call("create_connection", {{"input", input}});
    EXPECT_TRUE(created) << created.error();
    return created ? (*created)["id"].get<std::string>() : "";
  }
  // Starts a job command and waits for its one event: the event's payload, or the command's
  // error as {"command_error": text}.
  marovent::Json job(const std::string& command, const marovent::Json& args) {
    std::size_t before = app.events().size();
    auto started = call(command, args);
    if (!started) return {{"command_error", started.error()}};
    auto events = app.wait_for_events(before + 1);
    EXPECT_EQ(events.size(), before + 1);
    if (events.size() <= before) return {{"no_event", true}};
    EXPECT_EQ(events.back().name, "backup-progress");
    EXPECT_EQ(events.back().payload["job_id"], started->get<std::string>());
    return events.back().payload;
  }
};
