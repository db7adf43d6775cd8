// The keys of tools/natives.tsv by the description of each native, so a
// test can call a native of a group by name through the group's rows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tools/native_table.h"

namespace ixo {

// Every row's key by description; with a class name, only that class's rows.
inline std::map<std::string, uint32_t> readNativeTableKeys(const std::string& className = "") {
  std::ifstream in(IXO_SOURCE_DIR "/tools/natives.tsv", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  tools::NativeTable table;
  std::string error;
  EXPECT_TRUE(tools::parseNativeTable(text.str(), table, error)) << error;
  std::map<std::string, uint32_t> keys;
  for (const tools::NativeRow& row : table.rows) {
    if (className.empty() || row.className == className) keys[row.description] = row.key;
  }
  return keys;
}

}  // namespace ixo
