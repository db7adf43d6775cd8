// File types on the freedesktop desktop: what the Windows shell learns
// from a class key under HKEY_CLASSES_ROOT, a Linux desktop learns from the
// shared MIME database and a desktop entry. The stand-in writes both under
// the user's data directory (win32::userDataDirectory):
// mime/packages/<name>.xml declares the type and its file-name pattern,
// applications/<program>.desktop names the program that opens such files.
// A file is written only when it is missing or says something else, and
// then the desktop's caches are brought up to date by
// update-mime-database and update-desktop-database when they are
// installed; their failures, like those of the writes, are ignored, as
// registry failures are.
#pragma once
#include <string>

namespace win32 {

struct DesktopFileType {
  // The MIME type ("application/x-ixo") and its package's file name
  // ("ixo": mime/packages/ixo.xml).
  std::string mimeType;
  std::string packageName;
  // The file-name pattern ("*.ixo") and the type's description.
  std::string glob;
  std::string comment;
  // The program that opens such files (an absolute path) and the name of
  // its desktop entry ("ixow": applications/ixow.desktop).
  std::string program;
  std::string entryName;
};

// Registers the type; false when a file could not be written (or the
// program's path cannot stand in a desktop entry).
bool registerDesktopFileType(const DesktopFileType& type);

// The desktop entry's Exec value for the program: the path, quoted and
// escaped when it needs it, then " %f"; "" for a path that no entry can
// hold (control characters).
std::string desktopExecLine(const std::string& program);

}  // namespace win32
