#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "file_probe.hpp"
#include "live_app.hpp"

// Exports through the command table, with the files in a folder of their own and the
// "export-progress" events the application recorded.
class ExportAppTest : public LiveAppTest {
 protected:
  ExportAppTest() { std::filesystem::create_directories(out_dir()); }

  std::filesystem::path out_dir() const { return dir.path() / "out"; }
  std::string out(const std::string& name) const { return (out_dir() / name).string(); }

  marovent::Result<marovent::Json> export_query(const std::string& id, const std::string& sql,
                                                const std::string& format,
                                                const std::string& path) {
    return call("export_query_to_file",
                {{"connectionId", id}, {"sql", sql}, {"format", format}, {"path", path}});
  }

  // The bytes of a successful export to a fresh file of that name.
  std::string exported(const std::string& id, const std::string& sql, const std::string& format,
                       const std::string& name, std::uint64_t rows) {
    auto reply = export_query(id, sql, format, out(name));
    EXPECT_TRUE(reply) << sql << ": " << reply.error();
    if (!reply) return "";
    EXPECT_EQ(reply->dump(), marovent::Json({{"path", out(name)}, {"rows_written", rows}}).dump());
    return marovent::test_support::read_file(out(name));
  }

  // The failure text of an export that must fail; afterwards the folder is as it was.
  std::string refused(const std::string& id, const std::string& sql,
                      const std::string& format = "csv", const std::string& name = "refused.csv") {
    auto before = marovent::test_support::names_in(out_dir());
    auto reply = export_query(id, sql, format, out(name));
    EXPECT_FALSE(reply) << sql << " replied " << (reply ? reply->dump() : "");
    EXPECT_EQ(marovent::test_support::names_in(out_dir()), before) << sql;
    return reply ? "" : reply.error();
  }

  std::vector<marovent::Json> progress_events() const {
    std::vector<marovent::Json> events;
    for (const auto& e : app.events())
      if (e.name == "export-progress") events.push_back(e.payload);
    return events;
  }
  // The events since `from` (an index into progress_events) belong to one job and end with one
  // final event: that final event.
  marovent::Json final_event(std::size_t from = 0) const {
    auto events = progress_events();
    if (events.size() <= from) {
      ADD_FAILURE() << "no export-progress event";
      return {};
    }
    std::set<std::string> jobs;
    for (std::size_t i = from; i < events.size(); ++i) {
      jobs.insert(events[i]["job_id"].get<std::string>());
      if (i + 1 < events.size()) {
        EXPECT_EQ(events[i]["status"], "running") << events[i].dump();
      }
    }
    EXPECT_EQ(jobs.size(), 1u);
    auto last = events.back();
    last.erase("job_id");
    return last;
  }
  static marovent::Json failed(const std::string& text) {
    return {{"status", "error"}, {"rows", 0}, {"error", text}};
  }
  static marovent::Json done(std::uint64_t rows) {
    return {{"status", "done"}, {"rows", rows}, {"error", nullptr}};
  }
};
