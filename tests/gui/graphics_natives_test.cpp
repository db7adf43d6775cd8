#include "gui/graphics_natives.h"

#include <gtest/gtest.h>

#include "../natives/table_file_support.h"
#include "gui/font_natives.h"
#include "gui/image_natives.h"

namespace ixo {
namespace {

// The drawing, image and font rows name the descriptor and kind that
// tools/natives.tsv declares for their keys, as binding compares them.
TEST(GraphicsNatives, RowsServeTheMethodsTheTableFileDeclares) {
  for (NativeRows rows : {graphicsNatives(), imageNatives(), fontNatives()}) expectRowsMatchTheTableFile(rows);
}

}  // namespace
}  // namespace ixo
