#include "win32/processes.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/paths.h"
#include "win32/process_env.h"
#include "win32/sync.h"
#include "win32/text_answers.h"
#include "win32/unicode.h"

extern char** environ;

namespace {

// A started child. The waiter thread reaps it under the lock, so that
// TerminateProcess, which signals under the same lock, never reaches a
// process id the system has given to someone else.
class ProcessObject : public win32::Waitable {
 public:
  ProcessObject(pid_t pid, std::shared_ptr<win32::Waitable> thread)
      : Waitable(true, false), pid(pid), thread(std::move(thread)) {}
  const pid_t pid;
  const std::shared_ptr<win32::Waitable> thread;
  std::mutex lock;
  bool reaped = false;
  DWORD exitCode = STILL_ACTIVE;
  bool terminated = false;
  DWORD terminationCode = 0;
};

// The child's first thread: signalled with the process.
class ProcessThreadObject : public win32::Waitable {
 public:
  ProcessThreadObject() : Waitable(true, false) {}
};

// What a CreateProcess call asks for, in Linux terms.
struct SpawnRequest {
  std::string program;
  bool searchPath = false;
  std::vector<std::string> arguments;
  bool hasEnvironment = false;
  std::vector<std::string> environment;
  std::string directory;
  bool useStandardHandles = false;
  bool inheritHandles = false;
  HANDLE standard[3] = {};
};

DWORD exitCodeOf(const ProcessObject& process, int status) {
  if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
  int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (process.terminated && signal == SIGKILL) return process.terminationCode;
  return static_cast<DWORD>(128 + signal);
}

void* watch(void* argument) {
  std::shared_ptr<ProcessObject> process = std::move(*static_cast<std::shared_ptr<ProcessObject>*>(argument));
  delete static_cast<std::shared_ptr<ProcessObject>*>(argument);
  siginfo_t info;
  while (waitid(P_PID, process->pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> guard(process->lock);
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(process->pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // Someone else reaped the child (a SIGCHLD set to SIG_IGN does): its
    // status is lost.
    process->exitCode = reaped == process->pid ? exitCodeOf(*process, status) : 0xFFFFFFFFu;
    process->reaped = true;
  }
  process->thread->set();
  process->set();
  return nullptr;
}

bool startWatcher(const std::shared_ptr<ProcessObject>& process) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  auto* held = new std::shared_ptr<ProcessObject>(process);
  pthread_t thread;
  int err = pthread_create(&thread, &attributes, watch, held);
  pthread_attr_destroy(&attributes);
  if (err != 0) delete held;
  return err == 0;
}

std::vector<std::string> environmentBlock(const void* block, bool wide) {
  std::vector<std::string> entries;
  if (wide) {
    for (auto* entry = static_cast<const char16_t*>(block); *entry != 0;) {
      std::u16string_view text(entry);
      entries.push_back(win32::toUtf8(text));
      entry += text.size() + 1;
    }
  } else {
    for (auto* entry = static_cast<const char*>(block); *entry != 0;) {
      entries.emplace_back(entry);
      entry += entries.back().size() + 1;
    }
  }
  return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (std::string& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

// Adds the child's descriptor i to the actions: the handle's descriptor
// (duplicated above 2 so that the moves cannot overwrite each other's
// sources), or /dev/null. False with ERROR_INVALID_HANDLE for a handle that
// is not a file.
bool addStandardHandle(posix_spawn_file_actions_t& actions, const SpawnRequest& request, int i,
                       std::vector<int>& copies) {
  HANDLE handle = request.standard[i];
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    auto file = win32::lookupHandleAs<win32::FileObject>(handle);
    if (file == nullptr) return false;
    if (request.inheritHandles && file->inheritable) {
      int copy = fcntl(file->fd(), F_DUPFD_CLOEXEC, 3);
      if (copy < 0) return win32::setLastErrorFromErrno(), false;
      copies.push_back(copy);
      posix_spawn_file_actions_adddup2(&actions, copy, i);
      return true;
    }
  }
  posix_spawn_file_actions_addopen(&actions, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
  return true;
}

// The program as posix_spawn takes it: a relative path is made absolute
// here, as the child's working directory must not change what it names.
std::string programPath(const SpawnRequest& request) {
  if (request.searchPath || request.program.empty() || request.program[0] == '/') return request.program;
  return win32::currentDirectory() + "/" + request.program;
}

DWORD spawnError(int err) {
  if (err == ENOENT || err == ENOTDIR) return ERROR_FILE_NOT_FOUND;
  return win32::errorFromErrno(err);
}

// Starts the child; its pid, or -1 with the last error set.
pid_t spawn(SpawnRequest& request) {
  struct stat info;
  if (!request.directory.empty() && (stat(request.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
    return SetLastError(ERROR_DIRECTORY), -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::vector<int> copies;
  bool ready = true;
  for (int i = 0; i < 3 && ready && request.useStandardHandles; ++i) {
    ready = addStandardHandle(actions, request, i, copies);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!request.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (ready) {
    std::string program = programPath(request);
    std::vector<char*> argv = pointers(request.arguments);
    std::vector<char*> envp = pointers(request.environment);
    // The environment lock keeps environ and PATH still while they are read.
    std::lock_guard<std::mutex> guard(win32::environmentLock());
    char** env = request.hasEnvironment ? envp.data() : environ;
    int err = request.searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), env)
                                 : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), env);
    if (err != 0) {
      SetLastError(spawnError(err));
      pid = -1;
    }
  }
  for (int copy : copies) close(copy);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Makes the handles of a started child; false (the child killed) when the
// table or the waiter thread cannot take it.
bool adoptChild(pid_t pid, PROCESS_INFORMATION& information) {
  auto thread = std::make_shared<ProcessThreadObject>();
  auto process = std::make_shared<ProcessObject>(pid, thread);
  if (!startWatcher(process)) {
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return SetLastError(ERROR_NOT_ENOUGH_MEMORY), false;
  }
  information.hProcess = win32::registerHandle(process);
  information.hThread = information.hProcess == nullptr ? nullptr : win32::registerHandle(thread);
  if (information.hThread == nullptr) {
    if (information.hProcess != nullptr) CloseHandle(information.hProcess);
    information.hProcess = nullptr;
    std::lock_guard<std::mutex> guard(process->lock);
    if (!process->reaped) kill(pid, SIGKILL);
    return SetLastError(ERROR_NOT_ENOUGH_MEMORY), false;
  }
  information.dwProcessId = static_cast<DWORD>(pid);
  information.dwThreadId = static_cast<DWORD>(pid);
  return true;
}

// The part both CreateProcess forms share, once their texts are UTF-8.
BOOL createProcess(const char* applicationName, const char* commandLine, BOOL inheritHandles, DWORD flags,
                   const void* environment, const char* directory, DWORD startFlags, const HANDLE* standard,
                   PROCESS_INFORMATION* information) {
  SpawnRequest request;
  request.arguments = win32::splitCommandLine(commandLine != nullptr ? commandLine
                                              : applicationName != nullptr ? applicationName
                                                                           : "");
  if (information == nullptr || request.arguments.empty()) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  request.program = win32::linuxPath(applicationName != nullptr ? applicationName : request.arguments[0].c_str());
  request.searchPath = applicationName == nullptr && request.program.find('/') == std::string::npos;
  request.hasEnvironment = environment != nullptr;
  if (environment != nullptr) request.environment = environmentBlock(environment, flags & CREATE_UNICODE_ENVIRONMENT);
  request.directory = win32::linuxPath(directory);
  request.useStandardHandles = (startFlags & STARTF_USESTDHANDLES) != 0;
  request.inheritHandles = inheritHandles != FALSE;
  for (int i = 0; i < 3; ++i) request.standard[i] = standard[i];
  *information = PROCESS_INFORMATION{};
  pid_t pid = spawn(request);
  if (pid < 0) return FALSE;
  return adoptChild(pid, *information) ? TRUE : FALSE;
}

bool isCommandBlank(char c) { return c == ' ' || c == '\t'; }

// One word of a command line from p, which ends at the blank after it: a
// quote outside a group opens one and inside closes it ("" inside gives a
// quote); 2n backslashes before a quote give n and the quote groups, 2n+1
// give n and a plain quote; other backslashes are plain.
std::string readCommandWord(std::string_view line, size_t& p) {
  std::string word;
  bool quoted = false;
  while (p < line.size()) {
    size_t backslashes = 0;
    while (p < line.size() && line[p] == '\\') ++p, ++backslashes;
    bool literal = true;
    if (p < line.size() && line[p] == '"') {
      if (backslashes % 2 == 0) {
        if (quoted && p + 1 < line.size() && line[p + 1] == '"') {
          ++p;
        } else {
          literal = false;
          quoted = !quoted;
        }
      }
      backslashes /= 2;
    }
    word.append(backslashes, '\\');
    if (p >= line.size() || (!quoted && isCommandBlank(line[p]))) break;
    if (literal) word += line[p];
    ++p;
  }
  return word;
}

}  // namespace

namespace win32 {

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  if (line.empty()) return arguments;
  // The program is read by the same rules as the arguments, so that a path
  // holding a quote (which a Linux file name may) comes back whole; a
  // leading blank leaves it empty.
  size_t p = 0;
  arguments.push_back(readCommandWord(line, p));
  for (;;) {
    while (p < line.size() && isCommandBlank(line[p])) ++p;
    if (p >= line.size()) return arguments;
    arguments.push_back(readCommandWord(line, p));
  }
}

}  // namespace win32

BOOL CreatePipe(HANDLE* readEnd, HANDLE* writeEnd, SECURITY_ATTRIBUTES* attributes, DWORD) {
  if (readEnd == nullptr || writeEnd == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return win32::setLastErrorFromErrno(), FALSE;
  bool inheritable = attributes != nullptr && attributes->bInheritHandle;
  *readEnd = win32::registerDescriptor(fds[0], GENERIC_READ, inheritable);
  *writeEnd = win32::registerDescriptor(fds[1], GENERIC_WRITE, inheritable);
  if (*readEnd != nullptr && *writeEnd != nullptr) return TRUE;
  if (*readEnd != nullptr) CloseHandle(*readEnd);
  if (*writeEnd != nullptr) CloseHandle(*writeEnd);
  *readEnd = *writeEnd = nullptr;
  return FALSE;
}

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    STARTUPINFOW* startupInfo, PROCESS_INFORMATION* processInformation) {
  if (win32::refuseWideCall()) return FALSE;
  if (startupInfo == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::string application = win32::toUtf8(applicationName);
  std::string line = win32::toUtf8(commandLine);
  std::string directory = win32::toUtf8(currentDirectory);
  HANDLE standard[3] = {startupInfo->hStdInput, startupInfo->hStdOutput, startupInfo->hStdError};
  return createProcess(applicationName != nullptr ? application.c_str() : nullptr,
                       commandLine != nullptr ? line.c_str() : nullptr, inheritHandles, creationFlags, environment,
                       currentDirectory != nullptr ? directory.c_str() : nullptr, startupInfo->dwFlags, standard,
                       processInformation);
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                    STARTUPINFOA* startupInfo, PROCESS_INFORMATION* processInformation) {
  if (startupInfo == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  HANDLE standard[3] = {startupInfo->hStdInput, startupInfo->hStdOutput, startupInfo->hStdError};
  return createProcess(applicationName, commandLine, inheritHandles, creationFlags & ~CREATE_UNICODE_ENVIRONMENT,
                       environment, currentDirectory, startupInfo->dwFlags, standard, processInformation);
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  auto object = win32::lookupHandleAs<ProcessObject>(process);
  if (object == nullptr) return FALSE;
  if (exitCode == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::lock_guard<std::mutex> guard(object->lock);
  *exitCode = object->exitCode;
  return TRUE;
}

DWORD GetProcessId(HANDLE process) {
  auto object = win32::lookupHandleAs<ProcessObject>(process);
  return object == nullptr ? 0 : static_cast<DWORD>(object->pid);
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  auto object = win32::lookupHandleAs<ProcessObject>(process);
  if (object == nullptr) return FALSE;
  std::lock_guard<std::mutex> guard(object->lock);
  if (object->reaped) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  object->terminated = true;
  object->terminationCode = exitCode;
  kill(object->pid, SIGKILL);
  return TRUE;
}
