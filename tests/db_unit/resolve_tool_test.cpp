/*
 * Checks the order in which a tool name is resolved: PATH first, then the copy under pg_tools in
 * the resource folder, then the bare name. The cases write small shell scripts into a scratch
 * folder and point PATH there, so the machine's own PATH plays no part.
 */
#include "db/jobs/tools/resolve_tool.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "../support/scratch_dir.hpp"

namespace marovent::db {
namespace {

// The temporary stream closes at the end of its statement, so the script is complete on disk
// before it becomes executable.
void write_tool(const std::filesystem::path& path, const std::string& script) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// PATH is what the search looks at; each case sets it and puts it back.
class ResolveTool : public ::testing::Test {
 protected:
  // Copied into a string, because a later setenv may overwrite the text that getenv points to.
  ResolveTool() : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {}
  ~ResolveTool() override { setenv("PATH", saved_.c_str(), 1); }
  void path_is(const std::filesystem::path& dir) { setenv("PATH", dir.c_str(), 1); }

  ScratchDir dir;

 private:
  std::string saved_;
};

TEST_F(ResolveTool, ThePathComesFirstWhateverItsExitStatus) {
  write_tool(dir.path() / "bin" / "pg_dump", "exit 1");
  write_tool(dir.path() / "res" / "pg_tools" / "pg_dump", "exit 0");
  path_is(dir.path() / "bin");
  auto tool = resolve_tool(dir.path() / "res", "pg_dump");
  EXPECT_EQ(tool.path, "pg_dump");
  EXPECT_EQ(tool.source, "system");
}

TEST_F(ResolveTool, ThenTheBundledCopyThenTheBareName) {
  path_is(dir.path() / "empty");
  write_tool(dir.path() / "res" / "pg_tools" / "pg_dump", "exit 0");
  auto bundled = resolve_tool(dir.path() / "res", "pg_dump");
  EXPECT_EQ(bundled.path, (dir.path() / "res" / "pg_tools" / "pg_dump").string());
  EXPECT_EQ(bundled.source, "bundled");

  // Only the empty source tells this fallback from a tool found on PATH, since both give the bare
  // name.
  auto fallback = resolve_tool(dir.path() / "elsewhere", "pg_dump");
  EXPECT_EQ(fallback.path, "pg_dump");
  EXPECT_EQ(fallback.source, std::nullopt);
}

}  // namespace
}  // namespace marovent::db
