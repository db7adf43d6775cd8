#include "natives/machine_natives.h"

#include <gtest/gtest.h>

#include "table_file_support.h"

namespace ixo {
namespace {

// Every row of both builds' tables names the descriptor and kind that
// tools/natives.tsv declares for its key, since binding compares them with
// the method's own.
TEST(MachineNativesTest, EveryRowServesTheMethodTheTableFileDeclaresForItsKey) {
  for (bool console : {false, true}) {
    NativeMethodTable table = machineNativeTable(console);
    ASSERT_FALSE(table.entries().empty());
    expectRowsMatchTheTableFile(table.entries());
  }
}

}  // namespace
}  // namespace ixo
