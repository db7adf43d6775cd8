#include "win32/desktop_file_types.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "scratch_directory.h"

namespace {

// A program path as a desktop entry's Exec holds it: quoted when it has a
// reserved character, with '"', '`', '$' and '\' escaped inside the quotes,
// then every '\' doubled and '%' written "%%" for the entry's own rules.
TEST(DesktopExecLine, QuotesAndEscapesByTheDesktopRules) {
  const struct {
    const char* program;
    const char* exec;
  } cases[] = {
      {"/opt/app/ixow", "/opt/app/ixow %f"},
      {"/opt/my app/ixow", "\"/opt/my app/ixow\" %f"},
      {"/opt/a\"b/ixow", "\"/opt/a\\\\\"b/ixow\" %f"},
      {"/opt/a\\b/ixow", "\"/opt/a\\\\\\\\b/ixow\" %f"},
      {"/opt/a$b/ixow", "\"/opt/a\\\\$b/ixow\" %f"},
      {"/opt/100%/ixow", "/opt/100%%/ixow %f"},
      {"/opt/a\nb/ixow", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::desktopExecLine(c.program), c.exec) << c.program;
}

// The files go under XDG_DATA_HOME; the desktop's tools run (found on the
// search path) only when a file changed, and a second registration of the
// same type writes nothing.
TEST(DesktopFileTypes, FilesAreWrittenOnlyWhenTheyDifferAndTheToolsRunThen) {
  ScratchDirectory scratch;
  std::optional<std::string> path;
  if (const char* old = getenv("PATH")) path = old;
  std::filesystem::create_directories(scratch.path("bin"));
  for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
    scratch.write(std::string("bin/") + tool, "#!/bin/sh\necho \"$0 $*\" >>" + scratch.path("runs") + "\n");
    std::filesystem::permissions(scratch.path(std::string("bin/") + tool), std::filesystem::perms::owner_all);
  }
  setenv("PATH", (scratch.path("bin") + ":/bin:/usr/bin").c_str(), 1);
  setenv("XDG_DATA_HOME", scratch.path("data").c_str(), 1);
  win32::DesktopFileType type{"application/x-ixo", "ixo", "*.ixo", "Ixo Application", "/opt/app/ixow", "ixow"};
  ASSERT_TRUE(win32::registerDesktopFileType(type));
  std::string mime = scratch.read("data/mime/packages/ixo.xml");
  EXPECT_NE(mime.find("<mime-type type=\"application/x-ixo\">"), std::string::npos) << mime;
  EXPECT_NE(mime.find("<glob pattern=\"*.ixo\"/>"), std::string::npos) << mime;
  std::string entry = scratch.read("data/applications/ixow.desktop");
  EXPECT_NE(entry.find("\nExec=/opt/app/ixow %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=application/x-ixo;\n"), std::string::npos) << entry;
  std::string runs = scratch.read("runs");
  EXPECT_NE(runs.find("update-mime-database " + scratch.path("data/mime") + "\n"), std::string::npos) << runs;
  EXPECT_NE(runs.find("update-desktop-database " + scratch.path("data/applications") + "\n"), std::string::npos);

  struct stat before;
  ASSERT_EQ(stat(scratch.path("data/applications/ixow.desktop").c_str(), &before), 0);
  ASSERT_TRUE(win32::registerDesktopFileType(type));
  struct stat after;
  ASSERT_EQ(stat(scratch.path("data/applications/ixow.desktop").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged file is not written again";
  EXPECT_EQ(scratch.read("runs"), runs);

  // Another program: only its entry is written, and only its tool runs.
  type.program = "/srv/ixow";
  ASSERT_TRUE(win32::registerDesktopFileType(type));
  EXPECT_NE(scratch.read("data/applications/ixow.desktop").find("\nExec=/srv/ixow %f\n"), std::string::npos);
  EXPECT_EQ(scratch.read("runs"),
            runs + scratch.path("bin/update-desktop-database") + " " + scratch.path("data/applications") + "\n");

  // Without the tools nothing fails.
  setenv("PATH", "/nonexistent", 1);
  type.program = "/opt/ixow";
  EXPECT_TRUE(win32::registerDesktopFileType(type));
  unsetenv("XDG_DATA_HOME");
  if (path) setenv("PATH", path->c_str(), 1);
}

}  // namespace
