#include "win32/library_imports.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace win32 {
namespace {

// Every stub names a function its library really has, so no first call can
// end the process for a misspelt name or a function filed under the wrong
// library (ICU's common functions are found through the i18n library).
TEST(LibraryImports, EveryFunctionIsFoundInItsLibrary) {
  std::set<std::string> names;
  for (const ImportedFunction& function : importedFunctions()) {
    EXPECT_NE(findImport(function.library, function.name), nullptr)
        << importLibraryFile(function.library) << " " << function.name;
    EXPECT_TRUE(names.insert(function.name).second) << function.name << " is listed twice";
  }
}

}  // namespace
}  // namespace win32
