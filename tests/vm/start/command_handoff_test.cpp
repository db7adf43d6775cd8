/*
 * Tests handing a command to a running instance over a loopback socket, leaving it in the registry
 * when no instance answers, writing the file association only for a blank command line, and
 * deriving the windowed deliverable's path. The fixture starts sockets before each test and owns a
 * scratch registry and a loopback listener. setServer writes the ServerName and ServerPort values
 * that handOffCommand reads to find the instance. serverCommand and classesValue then read back
 * what handOffCommand or registerFileAssociation left behind. Cases run in tables and stream their
 * input, so a failure names the row that broke.
 */
#include "vm/start/command_handoff.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../../win32/loopback_listener.h"
#include "../../win32/registry_scratch.h"
#include "../../win32/scratch_directory.h"
#include "platform/registry_key.h"
#include "platform/sockets.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

class CommandHandOffTest : public testing::Test {
 protected:
  // Every test here talks over sockets, and ASSERT stops the test at once if startup fails instead
  // of letting later calls fail less clearly.
  void SetUp() override { ASSERT_TRUE(startSockets()); }

  // A null name leaves ServerName unwritten, so only the port is present. The port is int64_t so
  // rows like 65536 + port reach the int32_t cast unchanged, where they keep their value rather
  // than being cut to 16 bits.
  static void setServer(const char16_t* name, int64_t port) {
    std::unique_ptr<RegistryKey> key(
        openRegistryKey(kLocalMachine, WideView(u"Software\\Hobrank\\IxoVM"), true, true, 0));
    ASSERT_NE(key, nullptr);
    if (name != nullptr) key->setString(WideView(u"ServerName"), WideView(name), false);
    key->setDword(WideView(u"ServerPort"), static_cast<int32_t>(port));
  }

  // Returns "(none)" when ServerCommand is absent and otherwise converts the stored UTF-16 text to
  // UTF-8, so it compares with plain literals, including the CR LF line end.
  static std::string serverCommand() {
    TextBuffer text;
    if (!getRegistryString(WideView(u"Software\\Hobrank\\IxoVM"), WideView(u"ServerCommand"), text)) return "(none)";
    return win32::toUtf8(std::u16string(text.view().text, static_cast<size_t>(text.view().length)));
  }

  // The default value of a key under HKEY_CLASSES_ROOT, "(none)" without.
  static std::string classesValue(const char16_t* path) {
    // A missing key and a key without a default value both give "(none)"; the empty WideView
    // passed to getValue names the default value.
    std::unique_ptr<RegistryKey> key(openRegistryKey(kClassesRoot, WideView(path), false, false, 0));
    RegistryValue value;
    if (key == nullptr || !key->getValue(WideView(), value)) return "(none)";
    return win32::toUtf8(std::u16string(value.text.view().text, static_cast<size_t>(value.text.view().length)));
  }

  // Each test gets its own scratch registry and listener; rows point ServerPort at
  // listener_.port() to make the listener the running instance.
  ScratchRegistry registry_;
  LoopbackListener listener_;
};

TEST_F(CommandHandOffTest, ARunningInstanceReceivesExactlyTheCommandInUtf8AndItsLineEnd) {
  setServer(u"127.0.0.1", listener_.port());
  // The é in the command checks that the text is converted before it is sent.
  EXPECT_EQ(handOffCommand(WideView(u"open \u00e9")), HandOffResult::kDelivered);
  // The listener receives é as its two UTF-8 bytes followed by CR LF, with nothing else ahead of
  // its marker.
  EXPECT_EQ(listener_.receivedBeforeMarker(), "open \xC3\xA9\r\n");
  // A delivered command is not also stored in the registry for later.
  EXPECT_EQ(serverCommand(), "(none)");
}

// Without a reachable instance the command waits in the registry, line end
// included. A port outside 1..65535 is missing, not cut to 16 bits (where
// 65536 + the listener's port would reach the listener).
TEST_F(CommandHandOffTest, WithoutAReachableInstanceTheCommandIsLeftInTheRegistry) {
  struct Case {
    const char16_t* name;
    int64_t port;
  };
  int port = listener_.port();
  // Each row lacks a usable server: no name, a port above 65535, port 0, or a negative port.
  const Case cases[] = {{nullptr, port}, {u"127.0.0.1", 65536 + port}, {u"127.0.0.1", 0}, {u"127.0.0.1", -1}};
  for (const Case& c : cases) {
    // A fresh scratch registry per row, so each row starts without the values the previous row
    // wrote.
    ScratchRegistry fresh;
    setServer(c.name, c.port);
    EXPECT_EQ(handOffCommand(WideView(u"open")), HandOffResult::kLeftInRegistry) << c.port;
    EXPECT_EQ(serverCommand(), "open\r\n") << c.port;
    // The listener still reports only its marker, so no row reached it, not even 65536 + port.
    EXPECT_EQ(listener_.receivedBeforeMarker(), "marker") << c.port;
  }
}

// The first call has a real file argument and must leave both the classes keys and the desktop
// data directory untouched; only the blank call writes them.
TEST_F(CommandHandOffTest, TheAssociationIsWrittenOnlyForAnEmptyCommandLine) {
  ScratchDirectory data;
  // XDG_DATA_HOME points at a scratch directory so the mime and desktop files land where the test
  // can read them.
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  registerFileAssociation(WideView(u"App.ixo"));
  EXPECT_EQ(classesValue(u".ixo"), "(none)");
  EXPECT_EQ(classesValue(u"IxoFile10"), "(none)");
  EXPECT_FALSE(std::filesystem::exists(data.path("mime")));
  registerFileAssociation(WideView(u"   "));
  EXPECT_EQ(classesValue(u".ixo"), "IxoFile10");
  EXPECT_EQ(classesValue(u"IxoFile10"), "Ixo Application");
  // The registered executable is the test binary itself, so the expected strings are built from
  // the build directory.
  std::string executable = std::string(IXO_BUILD_DIR) + "/tests/unit_tests";
  EXPECT_EQ(classesValue(u"IxoFile10\\Shell\\Open\\Command"), "\"" + executable + "\" \"%1\"");
  EXPECT_EQ(classesValue(u"IxoFile10\\DefaultIcon"), executable + ",-50");
  EXPECT_EQ(classesValue(u"IxoFile10\\DLL"), executable.substr(0, executable.size() - 3) + "DLL");
  // The desktop learns the type and what opens it.
  EXPECT_NE(data.read("mime/packages/ixo.xml").find("<glob pattern=\"*.ixo\"/>"), std::string::npos);
  EXPECT_NE(data.read("applications/ixow.desktop").find("\nExec=" + executable + " %f\n"), std::string::npos);
  // Restores the environment so later tests do not write into the removed scratch directory.
  unsetenv("XDG_DATA_HOME");
}

// The console deliverable's name gets the windowed one's 'w'; a path that
// fills GetModuleFileNameW's whole buffer grows by one unit in a buffer of
// its own.
TEST(WindowedDeliverablePath, TheConsoleBaseNameGetsAW) {
  // One slash, 255 'd's, another slash and ixo give exactly 260 units, so appending the w needs
  // one unit more than that buffer holds.
  std::u16string full = u"/" + std::u16string(255, u'd') + u"/ixo";
  ASSERT_EQ(full.size(), 260u);
  struct Case {
    std::u16string path;
    std::u16string wanted;
  } cases[] = {
      {u"/opt/app/ixo", u"/opt/app/ixow"}, {u"/opt/app/IXO", u"/opt/app/IXOW"}, {u"ixo", u"ixow"},
      {u"C:\\app\\Ixo", u"C:\\app\\Ixow"}, {u"/opt/app/ixow", u"/opt/app/ixow"}, {u"/opt/ixo/app", u"/opt/ixo/app"},
      {u"/opt/app/xixo", u"/opt/app/xixo"}, {full, full + u"w"},
  };
  // Only a base name equal to ixo, ignoring case, gains a w that keeps the name's case; a name
  // already ending in w, ixo as a directory, and xixo stay as they are, and backslash separators
  // work like slashes.
  for (const Case& c : cases) {
    TextBuffer out;
    windowedDeliverablePath(WideView(c.path.data(), static_cast<int32_t>(c.path.size()), false), out);
    EXPECT_EQ(std::u16string(out.view().text, static_cast<size_t>(out.view().length)), c.wanted)
        << win32::toUtf8(c.path);
  }
}

}  // namespace
}  // namespace ixo
