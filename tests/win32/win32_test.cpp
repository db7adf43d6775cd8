#include "win32/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// win32.h is the one header the layers above include for the stand-in, so a
// header added to the stand-in must be added there too.
TEST(Win32Umbrella, IncludesEveryHeaderOfTheStandIn) {
  std::filesystem::path directory = std::filesystem::path(IXO_SOURCE_DIR) / "src" / "win32";
  std::ifstream in(directory / "win32.h");
  std::string umbrella((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(umbrella.empty());
  int headers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".h" || name == "win32.h") continue;
    ++headers;
    EXPECT_NE(umbrella.find("#include \"win32/" + name + "\""), std::string::npos) << name;
  }
  EXPECT_GT(headers, 0);
}

}  // namespace
