#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/app_fixture.hpp"

// The job commands against fake client tools: each fake records its arguments, environment,
// option file under $FAKE_LOG/{tool}/, then runs $FAKE_LOG/{tool}.sh when a test wrote one
// (with $out naming the file it was told to write), else records its standard input.
class FakeToolsTest : public AppTest {
 protected:
  FakeToolsTest() : saved_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    bin = dir.path() / "bin";
    log = dir.path() / "log";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(log);
    for (const char* tool : {"pg_dump", "pg_restore", "psql", "mariadb-dump", "mariadb"})
      write_script(bin / tool, kFake);
    setenv("FAKE_LOG", log.c_str(), 1);
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  ~FakeToolsTest() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("FAKE_LOG");
  }

  static void write_script(const std::filesystem::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  // What the fake `tool` does after recording.
  void behave(const std::string& tool, const std::string& script) {
    std::ofstream(log / (tool + ".sh")) << script << "\n";
  }
  std::string recorded(const std::string& tool, const std::string& what) const {
    std::ifstream in(log / tool / what);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> argv(const std::string& tool) const {
    std::vector<std::string> lines;
    std::istringstream in(recorded(tool, "argv"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool ran(const std::string& tool) const { return std::filesystem::exists(log / tool); }

  std::string save(marovent::Json input) {
    input["tag_ids"] = marovent::Json::array();
    if (!input.contains("name")) input["name"] = "saved";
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

  std::filesystem::path bin, log;

 private:
  static constexpr const char* kFake = R"(name=$(basename "$0")
if [ "$1" = "--version" ]; then echo "$name (fake) 1.0"; exit 0; fi
d="$FAKE_LOG/$name"; mkdir -p "$d"
for a in "$@"; do printf '%s\n' "$a"; done > "$d/argv"
env > "$d/env"
out=
for a in "$@"; do
  case "$a" in
    --defaults-file=*) f="${a#--defaults-file=}"; cp "$f" "$d/optfile"; echo "$f" > "$d/optpath"
       stat -c %a "$f" > "$d/optmode"; stat -c %a "$(dirname "$f")" > "$d/optdirmode";
  ;
    --file=*|--result-file=*) out="${a#*=}";
    ;
    esac done if[-f "$FAKE_LOG/$name.sh"];
    then."$FAKE_LOG/$name.sh";
    else cat > "$d/stdin"; fi
exit 0)";
  std::string saved_path_;
};
