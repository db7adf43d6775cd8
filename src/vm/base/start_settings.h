// The machine's start-up settings: what the launcher reads from the command
// line (flags, the device profile, the simulated screen, the heap's maximum,
// the main class, the program directory, the class path, the locale) and
// what the layers above read back. Kept in one record, written during
// start-up on the starting thread under the VmLock (a few later by the
// machine-parameter natives) and read without a lock afterwards. Every
// String field holds one reference.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/string.h"

namespace ixo {

// vmFlags bits that the options set, named by option (-a sets kVmFlagsOptionA).
// The meaning of each bit lies with the code that tests it.
constexpr uint32_t kVmFlagsOptionR = 0x2;
constexpr uint32_t kVmFlagsLowColour = 0x8;  // -z, and a display of fewer than 256 colours
constexpr uint32_t kVmFlagsOptionA = 0xC01C0B0;
constexpr uint32_t kVmFlagsOptionS = 0x9C0B0;
constexpr uint32_t kVmFlagsOptionP = 0x130;
constexpr uint32_t kVmFlagsOptionP56 = 0x10080;  // -p5 and -p6, besides kVmFlagsOptionP
constexpr uint32_t kVmFlagsOptionK = 0x30;
constexpr uint32_t kVmFlagsOptionHpc = 0x20;
constexpr uint32_t kVmFlagsOptionN770 = 0x22000A0;  // -n770 and -n800
constexpr uint32_t kVmFlagsOptionN900 = 0x2000A0;
constexpr uint32_t kVmFlagsOptionN = 0x80;  // any other -n form
constexpr uint32_t kVmFlagsOptionM = 0x1000;
constexpr uint32_t kVmFlagsOptionF = 0x400000;
constexpr uint32_t kVmFlagsOptionI = 0x800000;

// profileFlags: the device-profile word; no other bit is ever set.
constexpr uint32_t kProfileSingleWindow = 0x04;      // set by the bootstrap
constexpr uint32_t kProfileMobile = 0x08;            // -a, -s, -p5, -p6; the machine-parameter native
constexpr uint32_t kProfileSplashOnWindow = 0x10;    // only the machine-parameter native
constexpr uint32_t kProfilePocket = 0x20;            // -p
constexpr uint32_t kProfileHandheld = 0x40;          // -a, -s
constexpr uint32_t kProfileHandheldMask = kProfileMobile | kProfileHandheld;  // what -a and -s set

struct StartSettings {
  uint32_t vmFlags = 0;
  uint32_t profileFlags = 0;
  // The simulated screen of the handheld profiles; 0 means unset.
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  // The values of the last -w and -h options.
  int32_t pendingWidth = 0;
  int32_t pendingHeight = 0;
  // 35 or 52 for handheld profiles on wide screens, else -1.
  int32_t systemBarSize = -1;
  // Display rotation, 0 to 3.
  int32_t rotationMode = 0;
  // 32 MB unless -Xmx says otherwise.
  uint32_t maxHeapBytes = 33554432;

  // The main class; null until launch has chosen it (defaultMainClassName when
  // the command line names none).
  String* mainClassName = nullptr;
  String* programDirectory = nullptr;
  String* userClassPath = nullptr;
  String* localeName = nullptr;
  // The first container argument that was opened, as typed.
  String* firstContainerPath = nullptr;
  // The base name of the last container argument opened at the top level;
  // a container argument of the same base name is skipped.
  String* containerBaseName = nullptr;

  uint8_t directoryOptionGiven = 0;     // -d was given
  uint8_t pocketProfile = 0;            // -p was given
  uint8_t launchedResident = 0;         // the launch ended in a resident form
  uint8_t nestedFromLastArgument = 0;   // the nested launch's text came from the last argument
  // Set once the program arguments have been chosen; later choices leave them.
  bool programArgumentsSet = false;
};

inline StartSettings& startSettings() {
  // Constant-initialised, so reaching it needs no guard.
  static constinit StartSettings instance{};
  return instance;
}

// The command line from the first argument that is not an option onward,
// as typed (an argument holding a blank in double quotes), separated by
// single blanks; filled once.
TextBuffer& commandText();
// The names given with -dll (Strings), in order.
RefVector& nativeLibraryNames();
// The application's arguments (Strings, whose UTF-16 forms are
// NUL-terminated), kept until the process ends.
RefVector& programArguments();

}  // namespace ixo
