#include "vm/start/hybrid_check.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../platform/zip_writer.h"
#include "../../win32/scratch_directory.h"
#include "platform/stream.h"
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

}  // namespace
}  // namespace ixo
