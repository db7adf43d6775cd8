#include "gui/graphics_natives.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "gui/font_natives.h"
#include "gui/image_natives.h"
#include "tools/native_table.h"

namespace ixo {
namespace {

// The drawing, image and font rows name the descriptor and kind that
// tools/natives.tsv declares for their keys, as binding compares them.
TEST(GraphicsNatives, RowsServeTheMethodsTheTableFileDeclares) {
  std::ifstream in(IXO_SOURCE_DIR "/tools/natives.tsv", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  tools::NativeTable file;
  std::string error;
  ASSERT_TRUE(tools::parseNativeTable(text.str(), file, error)) << error;
  std::map<uint32_t, const tools::NativeRow*> declared;
  for (const tools::NativeRow& row : file.rows) declared[row.key] = &row;
  for (NativeRows rows : {graphicsNatives(), imageNatives(), fontNatives()}) {
    for (const NativeMethodEntry& entry : rows) {
      auto found = declared.find(entry.key);
      ASSERT_NE(found, declared.end()) << std::hex << entry.key;
      EXPECT_EQ(std::string(entry.descriptor), found->second->descriptor) << std::hex << entry.key;
      EXPECT_EQ(entry.kind == kStaticNative, found->second->isStatic) << std::hex << entry.key;
    }
  }
}

}  // namespace
}  // namespace ixo
