#include "gui/drawing/graphics_natives.h"

#include <gtest/gtest.h>

#include "../../natives/table_file_support.h"
#include "gui/drawing/font_natives.h"
#include "gui/drawing/geometry_natives.h"
#include "gui/drawing/image_natives.h"
#include "gui/images/decode_natives.h"
#include "gui/images/pixel_natives.h"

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
