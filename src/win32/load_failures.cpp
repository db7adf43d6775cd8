/*
 * Keeps each thread's last library-load failure text; a null reason clears it to empty.
 */
#include "win32/load_failures.h"

namespace win32 {

namespace {

thread_local std::string lastFailure;

}  // namespace

std::string lastLibraryLoadFailure() { return lastFailure; }

void recordLibraryLoadFailure(const char* reason) { lastFailure = reason != nullptr ? reason : ""; }

}  // namespace win32
