// The launcher: turns the command line into the machine's start-up settings.
// It splits the text into arguments, handles the resident forms "--" and
// "-", opens container (".ixo") and class-file (".class") arguments, reads
// the one-letter options, and chooses the main class and the program's
// arguments; a top-level launch then opens the default containers, builds
// the class path and starts the machine. A command line embedded in a
// container (its ".run" entry) or in a jar ("META-INF/CommandLine.txt") is
// read by a nested launch.
//
// Options start with '-' or '/', so on this machine an absolute path such
// as /tmp/app/Main given as the main class is read as an option; paths
// ending in ".ixo" or ".class" are recognised first and are safe.
//
// The settings are process-wide: written during start-up on the starting
// thread under the VmLock (a few later by the machine-parameter natives)
// and read without a lock afterwards. Every String global holds one
// reference.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/string.h"
#include "vm/base/start_settings.h"
#include "win32/types.h"

namespace ixo {

// The sizes a launch hands to the memory set-up; options of a nested launch
// change only its own copy.
struct MemorySizes {
  int32_t initialHeapBytes = 32000;     // -Xms, at least 1024
  int32_t classAreaBytes = 500000;      // -c, only larger values
  int32_t nativeRootStackBytes = 1000;  // -t, only larger values
};

// The constant String "StartIxo".
String* defaultMainClassName();
// Makes copies of the texts the program arguments and marks them set.
void setProgramArguments(WCHAR* const* arguments, int32_t count);

// Runs the launcher over the command line. `done` is cleared on entry and
// set only when the command was handed to a running instance. A top-level
// launch (nested 0) reads the command line and then starts the machine;
// a nested launch (1) only reads it, storing the main class it chose.
// Answers the bootstrap's result, 0 when the launch stopped early.
int32_t launch(const WCHAR* commandLine, uint8_t* done, int32_t nested);
// The reading part of a top-level launch: the settings, the main class and
// the program arguments, with the sizes for the memory set-up. False when
// the launch ends here (a resident form, a delivered command).
bool readCommandLine(const WCHAR* commandLine, uint8_t* done, MemorySizes& sizes);
// The default containers: "ixo-application.ixo", then "ixo2.ixo" or else
// "ixo2-core.ixo" unless the latest container is of version 1, and, when
// neither of those opened, "ixo.ixo" or else "ixo-core.ixo". Nothing is
// reported.
void openDefaultContainers();

// Splits the text in place into arguments: it ends at the first CR or LF;
// arguments are separated by blanks (U+0020); one that starts with a double
// quote runs to the next double quote (dropped) or the end; no escapes.
// Stores a pointer to each argument when `arguments` is given, writing a
// NUL after each; without it only counts and leaves the text as it is.
// Answers the count.
int32_t splitArguments(WCHAR* text, WCHAR** arguments);

// The jar's manifest: its Main-Class, or, for the class "ixo.applet.IxoApplet"
// with an entry "META-INF/CommandLine.txt", that entry's text as a command
// line. The jar is opened as an archive of the class path (so it becomes a
// resource provider). The results are new Strings or stay null; false when
// the jar cannot be opened or has no manifest.
bool readJarManifest(WideView jarPath, String*& mainClass, String*& commandLine);
// The internal name of the class in a class file's bytes (the text of the
// Utf8 entry that the this-class entry names), as a new String; null when
// the constant pool holds an unknown tag, runs past the end, or the
// this-class index names no class entry.
String* classNameFromClassFile(const uint8_t* bytes, int32_t length);
// From a class file's path and its class's internal name, the root of its
// package tree: added to the user class path, and, unless -d was given,
// made the program directory (its parent when the root is named "classes").
void classRootFromFile(WideView path, WideView className);
// userClassPath := directory, or userClassPath + ";" + directory.
void appendUserClassPath(WideView directory);

}  // namespace ixo
