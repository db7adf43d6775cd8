// Test helper: puts every launcher setting back to its value at load, so
// launches made by one test (or fuzz input) do not see another's options.
#pragma once
#include "platform/string.h"
#include "vm/launcher.h"

namespace ixo::launchertest {

inline void clearList(RefVector& list) {
  while (list.length > 0) list.items()[--list.length]->dropRef();
}

inline void resetLauncher() {
  vmFlags = 0;
  profileFlags = 0;
  screenWidth = screenHeight = pendingWidth = pendingHeight = 0;
  systemBarSize = -1;
  rotationMode = 0;
  maxHeapBytes = 33554432;
  for (String** global : {&mainClassName, &programDirectory, &userClassPath, &localeName, &firstContainerPath,
                          &containerBaseName}) {
    dropRefOf(*global);
    *global = nullptr;
  }
  directoryOptionGiven = pocketProfile = launchedResident = nestedFromLastArgument = 0;
  programArgumentsSet = false;
  clearList(programArguments());
  clearList(nativeLibraryNames());
  commandText().reset(0);
}

}  // namespace ixo::launchertest
