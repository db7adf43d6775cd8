// The probe program that the process tests start as a child
// (process_probe.cpp): built with the system's compiler, and its report read
// back from a pipe.
#pragma once
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "win32/files.h"
#include "win32/processes.h"
#include "win32/sync.h"

extern char** environ;

// Compiles the probe into the file `target`; false when that failed.
inline bool buildProcessProbe(std::string target) {
  std::string source = std::string(IXO_SOURCE_DIR) + "/tests/win32/process_probe.cpp";
  std::vector<std::string> command = {"c++", "-O0", "-o", target, source};
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid;
  int status = -1;
  if (posix_spawnp(&pid, "c++", nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  return status == 0;
}

// What a pipe carries until its last write end is closed.
inline std::string drainPipe(HANDLE readEnd) {
  std::string output;
  char buffer[4096];
  DWORD got;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
  return output;
}

// The lines of the probe's report that start with prefix, without it.
inline std::vector<std::string> probeLines(const std::string& output, const std::string& prefix) {
  std::vector<std::string> found;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    std::string line = output.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    start = end == std::string::npos ? output.size() : end + 1;
  }
  return found;
}

// Starts a child through `start` with its standard output on a pipe (and
// its standard error on `standardError`), and answers what it wrote there
// once it ended; its exit code goes to `code` when given.
inline std::string runWithOutputPipe(const std::function<bool(STARTUPINFOW&, PROCESS_INFORMATION&)>& start,
                                     HANDLE standardError = nullptr, DWORD* code = nullptr) {
  HANDLE readEnd, writeEnd;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = standardError;
  PROCESS_INFORMATION process{};
  bool started = start(startup, process);
  CloseHandle(writeEnd);
  std::string output = drainPipe(readEnd);
  CloseHandle(readEnd);
  EXPECT_TRUE(started);
  if (!started) return output;
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &exitCode));
  if (code != nullptr) *code = exitCode;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return output;
}
