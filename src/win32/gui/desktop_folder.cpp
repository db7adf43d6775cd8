/*
 * Lets processes of the same user find each other's top-level windows and post a few messages to
 * them over Unix seqpacket sockets. Each process has one socket, named "w" plus its pid, in a
 * private desktop folder. publishDesktopWindows binds the socket and starts a thread that serves
 * one request per connection; unpublishDesktopWindows wakes that thread through a pipe, joins it
 * and removes the file. findRemoteWindow asks every other socket in turn and maps the first answer
 * to a local remote-window handle, and postToRemoteWindow sends a post request to the owning pid.
 * Both ends check that the peer runs as the same user. A request is a fixed RequestHead followed
 * by up to two UTF-16 texts.
 */
#include "win32/gui/desktop_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "win32/errors.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/window_system.h"
#include "win32/process_env.h"

namespace win32::gui {

namespace {

// Texts longer than this are never asked for; kAnyText stands for null.
constexpr uint32_t kMaxText = 256;
// Used as a text length, this marks a null text.
constexpr uint32_t kAnyText = 0xFFFFFFFFu;
// Sending or receiving on a peer socket gives up after one second.
constexpr int kPeerTimeoutMillis = 1000;

enum class Operation : uint32_t { find = 1, post = 2 };

// What crosses the socket; the texts follow the fixed part, class first.
struct RequestHead {
  Operation operation;
  uint32_t window;
  uint32_t message;
  uint32_t classLength;
  uint32_t titleLength;
  uint32_t reserved;
  uint64_t wParam;
  int64_t lParam;
};
// Both ends must agree on the layout: six 32-bit fields and two 64-bit fields make 40 bytes with
// no padding.
static_assert(sizeof(RequestHead) == 40);

struct Request {
  RequestHead head;
  // Room for both the class name and the title at their largest.
  char16_t text[2 * kMaxText];
};

// The remote process's pid and its own handle value, cut to 32 bits.
struct RemoteWindow : GuiObject {
  pid_t pid = 0;
  uint32_t handle = 0;
};

// Guarded by the window system's lock, except the listener's thread and
// socket, which only publish and unpublish touch (under publishLock).
struct DesktopState {
  std::mutex publishLock;
  int listener = -1;
  int stopPipe[2] = {-1, -1};
  std::thread thread;
  std::string socketPath;
  // The folder a failure to publish was last reported for.
  std::string reportedFolder;
  // (pid << 32 | remote handle) -> our handle for it.
  std::map<uint64_t, HWND> remoteHandles;
};

DesktopState& desktopState() {
  // Allocated once and never freed, so it outlives the destructors of static objects.
  static auto* state = new DesktopState;
  return *state;
}

// A directory of this user's own that no one else may enter or change.
bool privateFolder(const struct stat& folder) {
  // The folder must be a real directory owned by the effective user, with no group or other
  // permission bits set.
  return S_ISDIR(folder.st_mode) && folder.st_uid == geteuid() && (folder.st_mode & 077) == 0;
}

// Says on standard error, once for each folder, that other processes will
// not find this one's windows; false. Called under publishLock.
bool publishFailed(const std::string& folder) {
  DesktopState& state = desktopState();
  // Repeated failures for the same folder are printed once.
  if (state.reportedFolder != folder) {
    state.reportedFolder = folder;
    std::fprintf(stderr, "ixo: cannot publish windows in the desktop folder %s; other programs will not find them\n",
                 folder.empty() ? "(none: no home folder)" : folder.c_str());
  }
  return false;
}

uint32_t valueOf(const void* handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

// Only these three messages may cross processes.
bool postableRemotely(UINT message) { return message == WM_NULL || message == WM_CLOSE || message == WM_QUIT; }

std::string socketName(pid_t pid) { return "w" + std::to_string(pid); }

// The pid a socket file's name stands for, or 0.
pid_t pidOfSocketName(const char* name) {
  // For example, "w123" gives 123, while "w12a" and "w" give 0.
  if (name[0] != 'w' || name[1] == 0) return 0;
  long value = 0;
  for (const char* digit = name + 1; *digit != 0; ++digit) {
    // The bound stops value before the next multiply could overflow.
    if (*digit < '0' || *digit > '9' || value > 4194304) return 0;
    value = value * 10 + (*digit - '0');
  }
  return static_cast<pid_t>(value);
}

void closeAndClear(int& descriptor) {
  close(descriptor);
  descriptor = -1;
}

bool makeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path must leave room for a terminating zero, which the memset already placed.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

bool samePeerUser(int socket) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // SO_PEERCRED gives the peer process's credentials; its uid must match our effective uid.
  return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == geteuid();
}

void setPeerTimeouts(int socket) {
  // 1000 ms becomes {1 s, 0 µs}.
  timeval limit{kPeerTimeoutMillis / 1000, (kPeerTimeoutMillis % 1000) * 1000};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Takes a text of the request (none for kAnyText); false when its length
// is out of bounds.
bool takeText(uint32_t length, const char16_t*& cursor, std::u16string& out, bool& any) {
  // Each length is at most kMaxText, so two texts always fit within text's 2 * kMaxText
  // characters. The cursor advances past each text taken.
  any = length == kAnyText;
  if (any) return true;
  if (length > kMaxText) return false;
  out.assign(cursor, length);
  cursor += length;
  return true;
}

bool isOwnTopLevel(HWND window) {
  // The caller holds the window system's lock.
  const std::vector<HWND>& topLevel = guiState().topLevel;
  return findWindow(window) != nullptr && std::find(topLevel.begin(), topLevel.end(), window) != topLevel.end();
}

// The answer to one request of `size` bytes; 0 for anything malformed.
uint32_t answer(const Request& request, size_t size) {
  if (size < sizeof(RequestHead)) return 0;
  const RequestHead& head = request.head;
  if (head.operation == Operation::post) {
    // A post request carries no texts, so its size must be exactly the head.
    if (size != sizeof(RequestHead) || !postableRemotely(head.message)) return 0;
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(head.window));
    {
      Guard held(guiState().lock);
      // Only this process's own top-level windows accept remote posts. The lock is released before
      // PostMessageW.
      if (!isOwnTopLevel(window)) return 0;
    }
    return PostMessageW(window, head.message, static_cast<WPARAM>(head.wParam), static_cast<LPARAM>(head.lParam));
  }
  if (head.operation != Operation::find) return 0;
  const char16_t* cursor = request.text;
  std::u16string className, title;
  bool anyClass = false, anyTitle = false;
  if (!takeText(head.classLength, cursor, className, anyClass) || !takeText(head.titleLength, cursor, title, anyTitle)) {
    return 0;
  }
  // The size must match the texts exactly: a 5-character class with a null title needs 40 + 10 =
  // 50 bytes.
  if (size != sizeof(RequestHead) + (cursor - request.text) * sizeof(char16_t)) return 0;
  Guard held(guiState().lock);
  // A null text matches any value. No match answers 0, the value of a null handle.
  return valueOf(findTopLevelWindow(anyClass ? nullptr : className.c_str(), anyTitle ? nullptr : title.c_str()));
}

void serveConnection(int connection) {
  setPeerTimeouts(connection);
  if (!samePeerUser(connection)) return;
  // One byte more than the largest request, so a longer one shows.
  struct {
    Request request;
    char excess;
  } received{};
  const Request& request = received.request;
  // A seqpacket recv takes one whole message. A message larger than the buffer is cut to sizeof
  // received, which exceeds sizeof request and is rejected.
  ssize_t got = recv(connection, &received, sizeof received, 0);
  if (got <= 0) return;
  auto size = static_cast<size_t>(got);
  uint32_t reply = size <= sizeof request ? answer(request, size) : 0;
  // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE.
  send(connection, &reply, sizeof reply, MSG_NOSIGNAL);
}

void serveRequests(int listener, int stop) {
  // Waits without a timeout on both the listener and the read end of the stop pipe.
  pollfd watched[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
  while (true) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop pipe wins even when a connection is also waiting.
    if (watched[1].revents != 0) return;
    int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Connections are served one at a time, so a slow peer delays the others by up to the
    // timeouts.
    serveConnection(connection);
    close(connection);
  }
}

// Sends one request to the socket file and reads the answer; false when
// the process does not answer (a file left by a process that ended is
// removed).
bool ask(const std::string& path, const Request& request, size_t size, uint32_t& reply) {
  sockaddr_un address;
  if (!makeAddress(path, address)) return false;
  int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  setPeerTimeouts(socket);
  bool answered = false;
  if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // ECONNREFUSED means no process listens there any more, so the stale socket file is removed.
    if (errno == ECONNREFUSED) unlink(path.c_str());
  } else if (samePeerUser(socket) && send(socket, &request, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size)) {
    // The reply must be exactly four bytes.
    answered = recv(socket, &reply, sizeof reply, 0) == sizeof reply;
  }
  close(socket);
  return answered;
}

// Copies the text without its terminator and advances the cursor; a null text writes nothing and
// gets kAnyText. Callers check textFits first.
void putText(LPCWSTR text, uint32_t& length, char16_t*& cursor) {
  if (text == nullptr) {
    length = kAnyText;
    return;
  }
  length = 0;
  while (text[length] != 0) ++length;
  std::copy(text, text + length, cursor);
  cursor += length;
}

bool textFits(LPCWSTR text) {
  if (text == nullptr) return true;
  uint32_t length = 0;
  while (text[length] != 0) {
    // A 256-character text fits; one of 257 does not.
    if (++length > kMaxText) return false;
  }
  return true;
}

// Our handle for the remote window, issued at its first sighting.
HWND handleForRemote(pid_t pid, uint32_t remote) {
  Guard held(guiState().lock);
  uint64_t key = static_cast<uint64_t>(pid) << 32 | remote;
  auto& handles = desktopState().remoteHandles;
  auto known = handles.find(key);
  // A mapping whose handle no longer names a remote window is replaced by a fresh handle.
  if (known != handles.end() && findObject(known->second, HandleKind::remoteWindow) != nullptr) return known->second;
  auto record = std::make_shared<RemoteWindow>();
  record->pid = pid;
  record->handle = remote;
  HWND handle = static_cast<HWND>(issueHandle(HandleKind::remoteWindow, record));
  if (handle != nullptr) handles[key] = handle;
  return handle;
}

}  // namespace

std::string desktopFolderPath() {
  std::string configured = environmentValue("IXO_DESKTOP");
  // IXO_DESKTOP comes first, then a folder under XDG_RUNTIME_DIR, then a per-uid folder in TMPDIR
  // or /tmp. That shared folder is used unless something else already holds its name.
  if (!configured.empty()) return configured;
  std::string runtime = environmentValue("XDG_RUNTIME_DIR");
  if (!runtime.empty()) return runtime + "/ixo-desktop";
  std::string temporary = environmentValue("TMPDIR");
  std::string shared = (temporary.empty() ? "/tmp" : temporary) + "/ixo-desktop-" + std::to_string(geteuid());
  struct stat folder;
  // lstat does not follow links, so a symbolic link there counts as taken.
  bool taken = lstat(shared.c_str(), &folder) == 0 && !privateFolder(folder);
  return taken ? privateDesktopFolderPath() : shared;
}

std::string privateDesktopFolderPath() {
  std::string home = environmentValue("HOME");
  if (home.empty()) {
    passwd account{};
    passwd* found = nullptr;
    char buffer[4096];
    // On failure the path is empty, and publishing reports "(none: no home folder)".
    if (getpwuid_r(geteuid(), &account, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
      return std::string();
    }
    home = found->pw_dir;
  }
  char host[256] = {};
  // One byte is held back so the name stays terminated. On failure the host part is empty and the
  // path ends in "-".
  if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
  // Host names hold letters, digits, "-" and "."; anything else is kept out
  // of the path.
  std::string path = home + "/.ixo-desktop-";
  for (const char* c = host; *c != 0; ++c) {
    // For example, the host "my host" gives the suffix "my_host".
    path += std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '.' ? *c : '_';
  }
  return path;
}

bool openDesktopFolder(const std::string& path, bool create) {
  if (path.empty()) return false;
  // An existing folder is accepted, but lstat then checks its type, owner and mode whoever made
  // it.
  if (create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat folder;
  return lstat(path.c_str(), &folder) == 0 && privateFolder(folder);
}

bool publishDesktopWindows() {
  DesktopState& state = desktopState();
  std::lock_guard<std::mutex> guard(state.publishLock);
  // Publishing twice is a no-op while the listener is open.
  if (state.listener >= 0) return true;
  // Another user may take the shared folder's name between the choice and
  // the making: the choice is then the private folder.
  std::string folder = desktopFolderPath();
  if (!openDesktopFolder(folder, true)) folder = desktopFolderPath();
  std::string path = folder + "/" + socketName(getpid());
  sockaddr_un address;
  // The folder that was chosen again is checked again before binding.
  if (!openDesktopFolder(folder, true) || !makeAddress(path, address)) return publishFailed(folder);
  int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (listener < 0) return publishFailed(folder);
  // A file of that name belongs to a process that ended (pids are unique
  // among the living).
  unlink(path.c_str());
  // The stop pipe is made only after bind and listen succeed.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0 ||
      pipe2(state.stopPipe, O_CLOEXEC) != 0) {
    close(listener);
    return publishFailed(folder);
  }
  state.listener = listener;
  state.socketPath = path;
  state.thread = std::thread(serveRequests, listener, state.stopPipe[0]);
  return true;
}

void unpublishDesktopWindows() {
  DesktopState& state = desktopState();
  std::lock_guard<std::mutex> guard(state.publishLock);
  if (state.listener < 0) return;
  char stop = 1;
  (void)!write(state.stopPipe[1], &stop, 1);
  // Joined before closing the descriptors the thread polls.
  state.thread.join();
  unlink(state.socketPath.c_str());
  closeAndClear(state.listener);
  closeAndClear(state.stopPipe[0]);
  closeAndClear(state.stopPipe[1]);
}

HWND findRemoteWindow(LPCWSTR className, LPCWSTR title) {
  std::string folder = desktopFolderPath();
  // A text longer than kMaxText sends no request, and a missing folder is not created.
  if (!textFits(className) || !textFits(title) || !openDesktopFolder(folder, false)) return nullptr;
  Request request{};
  request.head.operation = Operation::find;
  char16_t* cursor = request.text;
  putText(className, request.head.classLength, cursor);
  putText(title, request.head.titleLength, cursor);
  // Built with the same formula answer() uses to check the size.
  size_t size = sizeof(RequestHead) + (cursor - request.text) * sizeof(char16_t);
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return nullptr;
  HWND found = nullptr;
  // Entries come in directory order, and the first process that answers with a window wins.
  while (dirent* entry = readdir(directory)) {
    pid_t pid = pidOfSocketName(entry->d_name);
    uint32_t remote = 0;
    // Skips names that are not sockets of this scheme, this process, peers that do not answer, and
    // answers of 0.
    if (pid == 0 || pid == getpid() || !ask(folder + "/" + entry->d_name, request, size, remote) || remote == 0) continue;
    found = handleForRemote(pid, remote);
    break;
  }
  closedir(directory);
  return found;
}

bool isRemoteWindow(HWND window) {
  Guard held(guiState().lock);
  return findObject(window, HandleKind::remoteWindow) != nullptr;
}

BOOL postToRemoteWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<GuiObject> object;
  {
    Guard held(guiState().lock);
    // The shared object keeps the record alive after the lock is released.
    object = sharedObject(window, HandleKind::remoteWindow);
  }
  if (object == nullptr) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // Checked here before anything is sent; the receiving process checks again.
  if (!postableRemotely(message)) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  const auto& remote = static_cast<const RemoteWindow&>(*object);
  Request request{};
  request.head = RequestHead{Operation::post, remote.handle, message, 0, 0, 0, static_cast<uint64_t>(wParam),
                             static_cast<int64_t>(lParam)};
  uint32_t reply = 0;
  // The path is rebuilt from the current desktop folder. No answer, or an answer of 0, counts as
  // an invalid handle.
  if (!ask(desktopFolderPath() + "/" + socketName(remote.pid), request, sizeof(RequestHead), reply) || reply == 0) {
    return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  }
  return TRUE;
}

}  // namespace win32::gui
