#include "vm/start/hybrid_check.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "../../platform/zip_writer.h"
#include "../../win32/planted_java.h"
#include "../../win32/registry_scratch.h"
#include "../../win32/scratch_directory.h"
#include "platform/host.h"
#include "platform/stream.h"
#include "vm/classes/class_source.h"
#include "vm/start/system_properties.h"
#include "win32/local_time.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class HybridCheckTest : public testing::Test {
 protected:
  HybridCheckTest()
      : bytes_(ziptest::buildZip({{"java/lang/Object.class", "o"}, {"_J_/x.class", "jx"}, {"x.class", "x"}, {"y.txt", "y"}})),
        stream_(new MemoryStream(reinterpret_cast<const uint8_t*>(bytes_.data()), static_cast<int32_t>(bytes_.size()))),
        archive_(stream_) {
    stream_->dropRef();
    archive_.readDirectory();
    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wMilliseconds = 0;
    convertDate(programTime_, now, DateDirection::toRecord);
  }

  bool write(bool& built) {
    std::u16string path = win32::toUtf16(jarPath());
    NativeFile jar(nullptr, WideView(path.c_str(), static_cast<int32_t>(path.size()), true));
    return writeHybridJar(archive_, programTime_, jar, built);
  }
  std::string jarPath() const { return directory_.path("app.jar"); }

  std::string bytes_;
  MemoryStream* stream_;
  ZipArchive archive_;
  DateTime programTime_{};
  ScratchDirectory directory_;
};

TEST_F(HybridCheckTest, EveryStartWithoutAJarWritesTheCopyAndSetsTheBuildFlag) {
  for (int start = 0; start < 2; ++start) {
    bool built = false;
    EXPECT_TRUE(write(built));
    EXPECT_TRUE(built);
    EXPECT_EQ(fileBytes(jarPath() + ".tmp"), bytes_);
    EXPECT_FALSE(std::filesystem::exists(jarPath()));
  }
}

TEST_F(HybridCheckTest, AJarAsOldAsTheProgramIsCurrentAndNothingIsWritten) {
  std::ofstream(jarPath()) << "jar";
  std::u16string path = win32::toUtf16(jarPath());
  NativeFile jar(nullptr, WideView(path.c_str(), static_cast<int32_t>(path.size()), true));
  DateTime time = programTime_;
  ASSERT_TRUE(jar.modifiedTime(time, false));
  bool built = true;
  EXPECT_TRUE(write(built));
  EXPECT_FALSE(built);
  EXPECT_FALSE(std::filesystem::exists(jarPath() + ".tmp"));
  EXPECT_EQ(fileBytes(jarPath()), "jar");
}

// Links planted at the jar's or the copy's path are removed, never written
// through: the files they name keep their bytes.
TEST_F(HybridCheckTest, LinksAtTheJarOrTheCopyAreNeverFollowed) {
  std::string victim = directory_.path("victim");
  std::ofstream(victim) << "keep";
  ASSERT_EQ(symlink(victim.c_str(), jarPath().c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), (jarPath() + ".tmp").c_str()), 0);
  bool built = false;
  EXPECT_TRUE(write(built));
  EXPECT_TRUE(built);
  EXPECT_EQ(fileBytes(victim), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(jarPath() + ".tmp"));
  EXPECT_EQ(fileBytes(jarPath() + ".tmp"), bytes_);
}

TEST_F(HybridCheckTest, TheClassesListLeavesOutJavaAndEntriesWithACounterpart) {
  TextBuffer list;
  appendHybridClasses(archive_, list);
  std::u16string text(list.view().text, static_cast<size_t>(list.view().length));
  // Table order is the hash table's; both names and one bar.
  EXPECT_TRUE(text == u"_J_/x.class|y.txt" || text == u"y.txt|_J_/x.class") << win32::toUtf8(text);
}

// With the Java classes in the system archive and a runtime installed as
// this platform has one (java on the search path, no ".exe", its version
// in the release file), the check reports that runtime's java with '/' as
// separators.
TEST(HybridCheckRuntimeTest, TheInstalledRuntimeIsReportedWithSlashes) {
  ScratchRegistry registry;
  PlantedJava java("JAVA_VERSION=\"17.0.9\"\n");
  std::string bytes = ziptest::buildZip({{"_J_/Ixo.class", "j"}, {"Ixo.class", "i"}});
  auto* stream = new MemoryStream(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
  ZipArchive archive(stream);
  stream->dropRef();
  ASSERT_GE(archive.readDirectory(), 0);
  // Without a host there is no program module: the check ends after the
  // runtime, and writes nothing.
  SystemHost* host = std::exchange(systemHost, nullptr);
  ZipArchive* system = std::exchange(classSources().systemArchive, &archive);
  runHybridCheck();
  classSources().systemArchive = system;
  systemHost = host;
  String* reported = systemProperty(WideView(u"this.hybrid.java"));
  ASSERT_NE(reported, nullptr);
  WideView text = reported->wideView();
  EXPECT_EQ(win32::toUtf8(std::u16string(text.text, static_cast<size_t>(text.length))), java.home() + "/bin/java");
  releaseSystemProperties();
}

}  // namespace
}  // namespace ixo
