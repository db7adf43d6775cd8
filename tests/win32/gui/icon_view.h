// What an icon holds, read through the stand-in's test seam; the read is
// expected to succeed.
#pragma once
#include <gtest/gtest.h>

#include "win32/gui/gui.h"

inline win32::gui::IconView viewOf(HICON icon) {
  win32::gui::IconView view;
  EXPECT_TRUE(win32::gui::readIcon(icon, view));
  return view;
}
