// Transfers between a window and an image: type 1 copies an image into the
// window, 3 a rectangle of the window into an image, 5 a rectangle of the
// window to another place of it. Runs on the GUI thread.
//
// With the display turned (gui/windows/rotation.h) the rectangles are the
// application's: both go backward against the client area, and pixels
// between the image and the window are turned through a scratch image
// that grows to the largest size asked and is kept. Each rectangle is
// clipped to what it lies on (the image, the client area) before any pixel
// moves, so no request can reach beyond the image or the scratch image.
#pragma once
#include <cstdint>
#include <vector>

#include "gui/windows/native_window.h"

namespace ixo {

class NativeImage;

enum TransferType : int32_t { kImageToWindow = 1, kWindowToImage = 3, kWithinWindow = 5 };

// Turns a block of pixels (rows of width words) by the rotation's quarter
// turns: rotation 1 writes source row i as column rows - 1 - i, 2 writes
// row i reversed as row rows - 1 - i, 3 writes row i reversed as column i.
// The result's width and height are swapped for rotations 1 and 3.
void turnPixels(const std::vector<uint32_t>& in, int32_t width, int32_t height, int32_t rotation,
                std::vector<uint32_t>& out);

// The transfer on the window; false for another type or without a window
// (or, for the image types, without an image bitmap).
bool transferPixels(HWND window, NativeImage* image, const WindowRect& source, const WindowRect& destination,
                    int32_t type, int32_t rotation);

}  // namespace ixo
