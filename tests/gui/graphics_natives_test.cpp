#include "gui/graphics_natives.h"

#include <gtest/gtest.h>

#include "../natives/table_file_support.h"
#include "gui/decode_natives.h"
#include "gui/font_natives.h"
#include "gui/geometry_natives.h"
#include "gui/image_natives.h"
#include "gui/pixel_natives.h"

namespace ixo {
namespace {

// The drawing, image, pixel, decoding, font and geometry rows name the descriptor and kind that
// tools/natives.tsv declares for their keys, as binding compares them.
TEST(GraphicsNatives, RowsServeTheMethodsTheTableFileDeclares) {
  for (NativeRows rows :
       {graphicsNatives(), imageNatives(), pixelNatives(), decodeNatives(), fontNatives(), geometryNatives()}) {
    expectRowsMatchTheTableFile(rows);
  }
}

}  // namespace
}  // namespace ixo
