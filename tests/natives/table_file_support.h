// Checks native rows against tools/natives.tsv: binding compares a row's
// descriptor and kind with the method's own, so each row must name what the
// table file declares for its key.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tools/native_table.h"
#include "vm/classes/native_binding.h"

namespace ixo {

inline void expectRowsMatchTheTableFile(NativeRows rows) {
  std::ifstream in(IXO_SOURCE_DIR "/tools/natives.tsv", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  tools::NativeTable file;
  std::string error;
  ASSERT_TRUE(tools::parseNativeTable(text.str(), file, error)) << error;
  std::map<uint32_t, const tools::NativeRow*> declared;
  for (const tools::NativeRow& row : file.rows) declared[row.key] = &row;
  for (const NativeMethodEntry& entry : rows) {
    auto found = declared.find(entry.key);
    ASSERT_NE(found, declared.end()) << std::hex << entry.key;
    EXPECT_EQ(std::string(entry.descriptor), found->second->descriptor) << std::hex << entry.key;
    EXPECT_EQ(entry.kind == kStaticNative, found->second->isStatic) << std::hex << entry.key;
  }
}

}  // namespace ixo
