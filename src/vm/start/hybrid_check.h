// Hybrid mode: when the system class archive also carries the class
// library compiled for a standard Java runtime (under "_J_/") and such a
// runtime is installed, the launcher publishes what an application needs
// to hand itself over to it, as system properties: the runtime's launcher
// ("this.hybrid.java"), the program module ("this.hybrid.me"), the jar copy
// of the archive beside it ("this.hybrid.jar", with "this.hybrid.build"
// "true" when the copy was written during this start) and the archive's
// entries that have no Java counterpart ("this.hybrid.classes", joined by
// '|'). The machine never starts the runtime itself.
//
// The copy is written to the jar's path + ".tmp" and left there; the jar
// path itself is never created. Every file this check creates is created
// new (no file or link of that name may be there), so a link planted at the
// probe's or the copy's path is never followed into another file.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/native_file.h"
#include "platform/zip.h"

namespace ixo {

// The whole check, run once by the launcher after the class path is built;
// it stops silently at the first failed step, keeping the properties set
// before it.
void runHybridCheck();

// The Java runtime's launcher from the registry: in JavaHome's "bin",
// "javaw.exe", else "java.exe", each also by its name without ".exe" (the
// form of executables here); its full path with '/' as separators.
bool findJavaRuntime(TextBuffer& out);

// Makes sure the jar beside the program module (a file dated `programTime`)
// is current or its copy written: true when the jar's time equals the
// program's to the millisecond (nothing written, build flag cleared) or the
// copy was written to the jar's path + ".tmp" (build flag set).
bool writeHybridJar(ZipArchive& archive, const DateTime& programTime, NativeFile& jar, bool& built);

// Appends the archive's entry names, in table order, that neither start
// with "java/" (and are longer than that) nor have a "_J_/" counterpart,
// with a '|' before each but the first.
void appendHybridClasses(ZipArchive& archive, TextBuffer& out);

}  // namespace ixo
