// The console deliverable started as a user starts it: a command line
// appended to a copy of the executable, the file association written by a
// start without arguments, and a command handed to a running instance.
// Every run has a registry database of its own.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "../win32/directory_image.h"
#include "../win32/loopback_listener.h"
#include "../win32/registry_scratch.h"
#include "platform/registry_key.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

const std::string buildDir = IXO_BUILD_DIR;

std::string bigEndian(uint32_t value) {
  std::string word(4, '\0');
  putBigEndian(word, 0, value);
  return word;
}

// A block appended at `start` of a file, framed as the resource module reads it.
std::string appendedBlock(const std::string& payload, size_t start) {
  size_t padding = (4 - (start + 4) % 4) % 4;
  auto length = static_cast<uint32_t>(4 + padding + payload.size() + 4);
  return bigEndian(length) + std::string(padding, '\0') + payload + bigEndian(length);
}

class ConsoleDeliverable : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = registry_.directory().path("app");
    std::filesystem::create_directories(directory_);
    for (const char* name : {"ixo", "libixo.so", "ixo.ixo"})
      std::filesystem::copy_file(buildDir + "/" + name, directory_ + "/" + name);
  }

  // Runs the copy in its directory: exit code and standard output.
  std::pair<int, std::string> run(const std::string& arguments) {
    std::string command = "cd " + directory_ + " && timeout 60 ./ixo " + arguments + " 2>/dev/null";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, output};
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }

  static std::string classesValue(const char16_t* path) {
    std::unique_ptr<RegistryKey> key(openRegistryKey(kClassesRoot, WideView(path), false, false, 0));
    RegistryValue value;
    if (key == nullptr || !key->getValue(WideView(), value)) return "(none)";
    return win32::toUtf8(std::u16string(value.text.view().text, static_cast<size_t>(value.text.view().length)));
  }

  static void setServer(bool withName, int port) {
    std::unique_ptr<RegistryKey> key(
        openRegistryKey(kLocalMachine, WideView(u"Software\\Hobrank\\IxoVM"), true, true, 0));
    ASSERT_NE(key, nullptr);
    if (withName) key->setString(WideView(u"ServerName"), WideView(u"127.0.0.1"), false);
    key->setDword(WideView(u"ServerPort"), port);
  }

  const std::string programs_ = buildDir + "/programs";
  ScratchRegistry registry_;
  std::string directory_;
};

TEST_F(ConsoleDeliverable, AnAppendedCommandLineRunsWithTheExtraArguments) {
  std::string path = directory_ + "/ixo";
  std::string line = "-cp " + programs_ + " ConsoleBuild first";
  std::string block = appendedBlock(directoryImage({{"TEXT/COMMANDLINE", line}}), std::filesystem::file_size(path));
  std::ofstream(path, std::ios::binary | std::ios::app) << block;
  auto [code, output] = run("second third");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output.substr(0, output.find('\xC3')), "3 arguments\nfirst\nsecond\nthird\n");
}

// The arguments a shell hands over reach the program as they were, and one
// the launcher could not read back stops the start.
TEST_F(ConsoleDeliverable, ArgumentsReachTheProgramWhole) {
  auto [code, output] = run("-cp " + programs_ + " ConsoleBuild 'say hi' '' 'x\"y' 'a\\b'");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output.substr(0, output.find('\xC3')), "4 arguments\nsay hi\n\nx\"y\na\\b\n");
  auto [refused, diagnostic] = run("-cp " + programs_ + " ConsoleBuild 'say \"hi\" now'");
  EXPECT_EQ(refused, 1);
  EXPECT_NE(diagnostic.find("cannot be passed to the program"), std::string::npos) << diagnostic;
  EXPECT_EQ(diagnostic.find("arguments"), std::string::npos) << diagnostic;
}

// Only a start without arguments registers the file type, naming the
// windowed deliverable beside the console one.
TEST_F(ConsoleDeliverable, TheAssociationIsWrittenOnlyWithoutArguments) {
  EXPECT_EQ(run("-cp " + programs_ + " Hello").first, 0);
  EXPECT_EQ(classesValue(u".ixo"), "(none)");
  EXPECT_EQ(run("").first, 0);
  EXPECT_EQ(classesValue(u".ixo"), "IxoFile10");
  EXPECT_EQ(classesValue(u"IxoFile10\\Shell\\Open\\Command"), "\"" + directory_ + "/ixow\" \"%1\"");
}

TEST_F(ConsoleDeliverable, AHandedOffCommandReachesTheListenerAndTheProgramNeverRuns) {
  LoopbackListener listener;
  setServer(true, listener.port());
  auto [code, output] = run("-acommand open -cp " + programs_ + " ConsoleBuild");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output, "");
  EXPECT_EQ(listener.receivedBeforeMarker(), "open\r\n");
}

TEST_F(ConsoleDeliverable, WithoutAListenerTheProgramGetsServerCommand) {
  setServer(false, 1);
  auto [code, output] = run("-acommand open -cp " + programs_ + " ConsoleBuild ignored");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output.substr(0, output.find('\xC3')), "1 arguments\n-servercommand\n");
}

}  // namespace
}  // namespace ixo
