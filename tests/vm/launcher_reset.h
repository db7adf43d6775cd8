// Test helper: puts every launcher setting back to its value at load, so
// launches made by one test (or fuzz input) do not see another's options.
#pragma once
#include "platform/string.h"
#include "vm/start/launcher.h"

namespace ixo::launchertest {

inline void clearList(RefVector& list) {
  while (list.length > 0) list.items()[--list.length]->dropRef();
}

inline void resetLauncher() {
  startSettings().vmFlags = 0;
  startSettings().profileFlags = 0;
  startSettings().screenWidth = startSettings().screenHeight = startSettings().pendingWidth = startSettings().pendingHeight = 0;
  startSettings().systemBarSize = -1;
  startSettings().rotationMode = 0;
  startSettings().maxHeapBytes = 33554432;
  for (String** global : {&startSettings().mainClassName, &startSettings().programDirectory, &startSettings().userClassPath, &startSettings().localeName, &startSettings().firstContainerPath,
                          &startSettings().containerBaseName}) {
    dropRefOf(*global);
    *global = nullptr;
  }
  startSettings().directoryOptionGiven = startSettings().pocketProfile = startSettings().launchedResident = startSettings().nestedFromLastArgument = 0;
  startSettings().programArgumentsSet = false;
  clearList(programArguments());
  clearList(nativeLibraryNames());
  commandText().reset(0);
}

}  // namespace ixo::launchertest
