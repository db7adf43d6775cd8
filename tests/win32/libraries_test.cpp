/*
 * Tests LoadLibraryW, GetProcAddress, GetModuleFileNameW and FreeLibrary against libraries built
 * into IXO_BUILD_DIR: library_probe.dll, whose only function ixoProbeAnswer returns 42, and
 * library_unresolved.dll, which needs a symbol nothing defines. Tests that change directory keep
 * the results and restore the directory before any ASSERT, since a failed ASSERT returns from the
 * test and would leave later tests in a removed scratch directory.
 */
#include "win32/libraries.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "scratch_directory.h"
#include "win32/errors.h"
#include "win32/process_env.h"
#include "win32/unicode.h"

namespace {

const std::string libraryFile = std::string(IXO_BUILD_DIR) + "/library_probe.dll";

// A failure returns "<error N>" built from the last error, so an expected error code can be
// compared as a string.
std::string moduleFileName(HMODULE module) {
  WCHAR path[1024];
  DWORD length = GetModuleFileNameW(module, path, 1024);
  return length == 0 ? "<error " + std::to_string(GetLastError()) + ">" : win32::toUtf8(std::u16string(path, length));
}

// Answers the probe library's exported function through the handle.
int callAnswer(HMODULE library) {
  // The export is called through the FARPROC it returns; -1 stands for a missing export and can
  // never equal 42.
  FARPROC answer = GetProcAddress(library, "ixoProbeAnswer");
  return answer == nullptr ? -1 : static_cast<int>(answer());
}

TEST(Win32Libraries, LoadsByPathAndFindsExports) {
  HMODULE library = LoadLibraryW(win32::toUtf16(libraryFile).c_str());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(callAnswer(library), 42);
  EXPECT_EQ(GetProcAddress(library, "noSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(moduleFileName(library), libraryFile);
  EXPECT_TRUE(FreeLibrary(library));
}

TEST(Win32Libraries, ABareNameIsLookedForInTheCurrentDirectoryOnly) {
  ScratchDirectory directory;
  std::filesystem::copy_file(libraryFile, directory.path("Probe.dll"));
  std::string previous = std::filesystem::current_path();
  ASSERT_EQ(chdir(directory.path().c_str()), 0);
  HMODULE library = LoadLibraryW(u"Probe.dll");
  // Backslashes separate directories as slashes do; ".dll" is part of the name.
  HMODULE again = LoadLibraryW(u".\\Probe.dll");
  HMODULE withoutSuffix = LoadLibraryW(u"Probe");
  // Kept before the directory is restored, so the checks below see this call's error.
  DWORD withoutSuffixError = GetLastError();
  ASSERT_EQ(chdir(previous.c_str()), 0);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(again, library);
  EXPECT_EQ(withoutSuffix, nullptr);
  EXPECT_EQ(withoutSuffixError, ERROR_MOD_NOT_FOUND);
  // The module's name is the full path in the scratch directory, not the bare name it was loaded
  // by.
  EXPECT_EQ(moduleFileName(library), directory.path("Probe.dll"));
  // Loaded twice, so one FreeLibrary leaves it loaded.
  EXPECT_TRUE(FreeLibrary(library));
  // Still answering 42 after one FreeLibrary shows the library counted both loads.
  EXPECT_EQ(callAnswer(library), 42);
  EXPECT_TRUE(FreeLibrary(library));
}

TEST(Win32Libraries, FailuresGiveWin32Codes) {
  ScratchDirectory directory;
  std::string notALibrary = directory.path("text.dll");
  FILE* file = std::fopen(notALibrary.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("not a library", file);
  std::fclose(file);
  struct Case {
    std::string path;
    DWORD error;
  };
  // A missing file and a missing directory both give ERROR_MOD_NOT_FOUND; a text file gives
  // ERROR_BAD_EXE_FORMAT; a library with an undefined symbol gives ERROR_PROC_NOT_FOUND.
  for (const Case& c : {Case{directory.path("missing.dll"), ERROR_MOD_NOT_FOUND},
                        Case{"/no/such/dir/x.dll", ERROR_MOD_NOT_FOUND}, Case{notALibrary, ERROR_BAD_EXE_FORMAT},
                        Case{std::string(IXO_BUILD_DIR) + "/library_unresolved.dll", ERROR_PROC_NOT_FOUND}}) {
    // Cleared so a code left by an earlier case cannot pass the check.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(win32::toUtf16(c.path).c_str()), nullptr) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

TEST(Win32Libraries, HandlesThatAreNoLoadedLibraryAreRefused) {
  HMODULE library = LoadLibraryW(win32::toUtf16(libraryFile).c_str());
  ASSERT_NE(library, nullptr);
  ASSERT_TRUE(FreeLibrary(library));
  HMODULE forged = reinterpret_cast<HMODULE>(uintptr_t{0x1000});
  // A freed handle and an address that was never loaded are refused the same way by each call.
  for (HMODULE module : {library, forged}) {
    EXPECT_EQ(GetProcAddress(module, "ixoProbeAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(moduleFileName(module), "<error " + std::to_string(ERROR_MOD_NOT_FOUND) + ">");
  }
}

// The mail library is a system library: never taken from the current
// directory, found beside the deliverable, and only while its setting is
// present.
TEST(Win32Libraries, TheMailLibraryLoadsOnlyWithItsSetting) {
  ScratchDirectory planted;
  std::filesystem::copy_file(libraryFile, planted.path("MAPI32.DLL"));
  std::string previous = std::filesystem::current_path();
  ASSERT_EQ(chdir(planted.path().c_str()), 0);
  unsetenv("IXO_MAIL_OUTBOX");
  // A copy of the probe sits in the current directory under this name, yet the load fails: the
  // current directory is not searched for it.
  HMODULE withoutSetting = LoadLibraryW(u"MAPI32.DLL");
  DWORD withoutSettingError = GetLastError();
  setenv("IXO_MAIL_OUTBOX", planted.path().c_str(), 1);
  win32::setSystemLibraryDirectory(IXO_BUILD_DIR);
  // Asked for in lower case, yet the file found is MAPI32.DLL in the build directory, not the
  // planted copy.
  HMODULE library = LoadLibraryW(u"mapi32.dll");
  win32::setSystemLibraryDirectory("");
  unsetenv("IXO_MAIL_OUTBOX");
  ASSERT_EQ(chdir(previous.c_str()), 0);
  EXPECT_EQ(withoutSetting, nullptr);
  EXPECT_EQ(withoutSettingError, ERROR_MOD_NOT_FOUND);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(moduleFileName(library), std::string(IXO_BUILD_DIR) + "/MAPI32.DLL");
  // The probe exports only ixoProbeAnswer, so finding MAPISendMail shows the loaded library is not
  // the planted copy.
  EXPECT_NE(GetProcAddress(library, "MAPISendMail"), nullptr);
  EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace
