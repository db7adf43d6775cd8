// The machine of the fuzz targets that run bytecode (big_integer and
// method_body): its memory, hooks and natives, with the built class
// library (the directory classlib/ beside the program) as the class path.
#pragma once
#include <string>

namespace ixo::fuzz {

// Prints "<program>: <what>" and aborts: a finding.
[[noreturn]] void fail(const char* program, const std::string& what);

// Sets the machine up on first call; later calls do nothing. The natives
// are the groups of the deliverables' table, so a library method that
// reaches a missing native raises UnsatisfiedLinkError rather than
// running without it.
void startMachine(const char* program);

}  // namespace ixo::fuzz
