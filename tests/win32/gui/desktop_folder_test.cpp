/*
 * Tests the desktop folder, a private per-user directory where each process serves a
 * SOCK_SEQPACKET listener named "w" plus its pid, through which a top-level window can be found by
 * class and title, or sent a plain-number message. DesktopFolderTest points IXO_DESKTOP at a
 * scratch folder through DesktopSetting. It builds raw requests as a RequestHead followed by
 * UTF-16 texts, and asks its own listener, reading back a 32-bit answer. DesktopFolderChoiceTest
 * unsets the setting and moves TMPDIR and HOME into the scratch root, so the code must choose
 * between the shared temporary name and the private home folder; the environment is restored
 * afterwards.
 */
#include "win32/gui/desktop_folder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop_setting.h"
#include "gui_test_support.h"
#include "win32/desktop.h"

namespace {

namespace fs = std::filesystem;
using namespace win32::gui;

// The request as it crosses the socket (see desktop_folder.cpp).
struct RequestHead {
  // Operation 1 finds a window (see find) and 2 posts a message (see post); an unknown value such
  // as 9 is answered with 0.
  uint32_t operation;
  uint32_t window;
  uint32_t message;
  // classLength and titleLength count the UTF-16 units that follow the 40-byte head, class first;
  // 0xFFFFFFFF stands for "any" and carries no text.
  uint32_t classLength;
  uint32_t titleLength;
  uint32_t reserved;
  // wParam and lParam travel into the posted message unchanged; post uses 7 and 9 so they can be
  // checked at the receiving end.
  uint64_t wParam;
  int64_t lParam;
};

class DesktopFolderTest : public GuiTest {
 protected:
  // Removes this process's socket before the base fixture resets the window system.
  void TearDown() override {
    unpublishDesktopWindows();
    GuiTest::TearDown();
  }

  // The listener's path: the folder, "/w" and the pid, for example ".../desktop/w1234".
  std::string ownSocket() const { return folder_ + "/w" + std::to_string(getpid()); }

  // Sends raw bytes to this process's listener; the 32-bit answer, or -1
  // when none came.
  int64_t ask(const std::string& bytes) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = ownSocket();
    // The address is zero-filled, so the copied path needs no terminator of its own.
    std::memcpy(address.sun_path, path.c_str(), path.size());
    int socket = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    uint32_t reply = 0;
    // A failed connect, a short send or a reply that is not 4 bytes all give -1. That keeps "no
    // answer" apart from the listener's answer 0, which means nothing found or refused.
    bool answered = connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    send(socket, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                    recv(socket, &reply, sizeof reply, 0) == sizeof reply;
    close(socket);
    return answered ? reply : -1;
  }

  static std::string request(RequestHead head, const std::u16string& texts = u"") {
    // The head's bytes as they lie in memory, followed directly by the raw UTF-16 bytes of class
    // and title, with nothing between them.
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes.append(reinterpret_cast<const char*>(texts.data()), texts.size() * sizeof(char16_t));
    return bytes;
  }
  static RequestHead find(uint32_t classLength, uint32_t titleLength) {
    return RequestHead{1, 0, 0, classLength, titleLength, 0, 0, 0};
  }
  static RequestHead post(HWND window, UINT message) {
    // The handle is cut to 32 bits, as the head's window field holds it.
    return RequestHead{2, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), message, 0, 0, 0, 7, 9};
  }

  DesktopSetting setting_{"desktop"};
  // Members are built in declaration order, so setting_ exists before root_ and folder_ are taken
  // from it.
  const fs::path& root_ = setting_.root();
  const std::string folder_ = setting_.folder();
};

uint32_t valueOf(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }

// With creation not asked, a missing folder is refused and is not made. With creation asked, it is
// made with owner-only permissions. Each refused path fails even with creation asked: a directory
// others may enter, a symlink to a good folder, a plain file and a path whose parent is missing.
TEST_F(DesktopFolderTest, OnlyAPrivateDirectoryOfTheUserServes) {
  EXPECT_FALSE(openDesktopFolder(folder_, false));
  EXPECT_FALSE(fs::exists(folder_));
  EXPECT_TRUE(openDesktopFolder(folder_, true));
  EXPECT_EQ(fs::status(folder_).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(openDesktopFolder(folder_, false));
  std::string open = (root_ / "open").string();
  mkdir(open.c_str(), 0700);
  chmod(open.c_str(), 0755);
  std::string link = (root_ / "link").string();
  fs::create_directory_symlink(folder_, link);
  std::string file = (root_ / "file").string();
  std::ofstream(file) << "x";
  for (const std::string& refused : {open, link, file, (root_ / "missing" / "deeper").string()}) {
    EXPECT_FALSE(openDesktopFolder(refused, true)) << refused;
  }
}

TEST_F(DesktopFolderTest, TheListenerFindsTopLevelWindowsByClassAndTitle) {
  HWND window = popup(0, 0, 10, 10);
  HWND child = CreateWindowExW(0, testClass, u"child", WS_CHILD, 0, 0, 5, 5, window, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(publishDesktopWindows());
  EXPECT_TRUE(fs::is_socket(ownSocket()));
  const uint32_t any = 0xFFFFFFFFu;
  std::u16string className = testClass;
  auto classLength = static_cast<uint32_t>(className.size());
  // The class text comes first, then the title; the title "POPUP" still matches "popup", so titles
  // compare without regard to case.
  EXPECT_EQ(ask(request(find(classLength, 5), className + u"POPUP")), valueOf(window));
  EXPECT_EQ(ask(request(find(classLength, any), className)), valueOf(window));
  EXPECT_EQ(ask(request(find(any, 5), u"popup")), valueOf(window));
  EXPECT_EQ(ask(request(find(any, 5), u"child")), 0);
  // Malformed: texts shorter or longer than announced, an overlong text,
  // an unknown operation, a short head.
  EXPECT_EQ(ask(request(find(any, 6), u"popup")), 0);
  // Four units are announced here but five are sent; 286 sends 257 units, over a 256-unit limit.
  EXPECT_EQ(ask(request(find(any, 4), u"popup")), 0);
  EXPECT_EQ(ask(request(find(any, 257), std::u16string(257, u'a'))), 0);
  EXPECT_EQ(ask(request(RequestHead{9, 0, 0, any, any, 0, 0, 0})), 0);
  // Eight bytes are fewer than the 40-byte head.
  EXPECT_EQ(ask(std::string(8, '\1')), 0);
  // 256 plus 256 is 512 units announced, against 513 sent.
  EXPECT_EQ(ask(request(find(256, 256), std::u16string(513, u'a'))), 0);
  unpublishDesktopWindows();
  EXPECT_FALSE(fs::exists(ownSocket()));
}

// WM_CLOSE and WM_NULL are posted and answered with 1. WM_SETTEXT, whose lParam is a pointer, and
// WM_USER + 1 are refused with 0, as are a child window and a handle naming no window.
TEST_F(DesktopFolderTest, OnlyPlainNumberMessagesToOwnTopLevelWindowsArePosted) {
  HWND window = popup(0, 0, 10, 10);
  HWND child = CreateWindowExW(0, testClass, u"child", WS_CHILD, 0, 0, 5, 5, window, nullptr, nullptr, nullptr);
  ASSERT_TRUE(publishDesktopWindows());
  // Empties the queue, so the checks below see only what the requests posted.
  drain();
  struct Case {
    HWND target;
    UINT message;
    int64_t answer;
  };
  for (const Case& c : {Case{window, WM_CLOSE, 1}, Case{window, WM_NULL, 1}, Case{window, WM_SETTEXT, 0},
                        Case{window, WM_USER + 1, 0}, Case{child, WM_CLOSE, 0},
                        Case{reinterpret_cast<HWND>(0x10001), WM_CLOSE, 0}}) {
    EXPECT_EQ(ask(request(post(c.target, c.message))), c.answer) << c.message;
  }
  // A post with texts after it is malformed.
  EXPECT_EQ(ask(request(post(window, WM_CLOSE), u"x")), 0);
  // Exactly two messages arrive, in request order, and none from the refused requests: WM_CLOSE
  // with wParam 7 and lParam 9, then WM_NULL.
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(message.message, WM_CLOSE);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(message.lParam, 9);
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_NULL);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

// The socket is bound but never listened on, then closed. That leaves a socket file that nobody
// serves, like one left by an ended process. FindWindowW for an unknown class tries it, finds
// nothing, and deletes the file.
TEST_F(DesktopFolderTest, ASocketLeftByAnEndedProcessIsRemovedAndNothingFound) {
  ASSERT_TRUE(openDesktopFolder(folder_, true));
  std::string stale = folder_ + "/w4000000";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, stale.c_str(), stale.size());
  int socket = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
  ASSERT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(socket);
  EXPECT_EQ(FindWindowW(u"Nobody", nullptr), nullptr);
  EXPECT_FALSE(fs::exists(stale));
}

TEST_F(DesktopFolderTest, ARemoteHandleThatNamesNothingFailsAPost) {
  HWND window = popup(0, 0, 10, 10);
  EXPECT_FALSE(isRemoteWindow(window));
  // Clearing the error first shows that ERROR_INVALID_WINDOW_HANDLE comes from this post.
  SetLastError(0);
  EXPECT_FALSE(postToRemoteWindow(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Without a folder set, the shared name in the temporary folder serves
// unless something other than a private folder of this user's holds it:
// then the private folder in the home, named after the host, does, and
// windows are published there. When no folder can be made, publishing
// fails and says so.
class DesktopFolderChoiceTest : public DesktopFolderTest {
 protected:
  // Saves the four variables, with nullopt for those that were unset, so TearDown can restore each
  // one or unset it again. With IXO_DESKTOP and XDG_RUNTIME_DIR gone, the choice falls to TMPDIR
  // and HOME inside the scratch root.
  void SetUp() override {
    DesktopFolderTest::SetUp();
    for (const char* name : {"IXO_DESKTOP", "XDG_RUNTIME_DIR", "TMPDIR", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    unsetenv("IXO_DESKTOP");
    unsetenv("XDG_RUNTIME_DIR");
    fs::create_directories(root_ / "tmp");
    fs::create_directories(root_ / "home");
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    setenv("HOME", (root_ / "home").c_str(), 1);
  }
  void TearDown() override {
    // The base TearDown unpublishes first, while the redirected folders are still in place.
    DesktopFolderTest::TearDown();
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DesktopFolderChoiceTest, ASharedNameTakenByAnotherGivesThePrivateFolder) {
  // The shared name is TMPDIR/ixo-desktop-<effective uid>; the private one is
  // HOME/.ixo-desktop-<host>.
  const std::string shared = (root_ / "tmp" / ("ixo-desktop-" + std::to_string(geteuid()))).string();
  char host[256] = {};
  // Passing one byte less than the zeroed buffer keeps a terminator even if the host name is cut
  // short.
  gethostname(host, sizeof host - 1);
  const std::string own = (root_ / "home" / (std::string(".ixo-desktop-") + host)).string();
  EXPECT_EQ(privateDesktopFolderPath(), own);
  struct Case {
    const char* what;
    void (*plant)(const std::string& path);
    bool taken;
  };
  const Case cases[] = {
      {"nothing there", [](const std::string&) {}, false},
      {"a private folder of the user's", [](const std::string& path) { mkdir(path.c_str(), 0700); }, false},
      {"a folder others may enter",
       [](const std::string& path) {
         mkdir(path.c_str(), 0700);
         chmod(path.c_str(), 0755);
       },
       true},
      {"a link", [](const std::string& path) { symlink("/", path.c_str()); }, true},
      {"another user's folder",
       [](const std::string& path) {
         mkdir(path.c_str(), 0700);
         // Only the superuser can give it away; a plain user's test plants
         // a link in its place.
         if (chown(path.c_str(), 65534, 65534) != 0) {
           rmdir(path.c_str());
           symlink("/", path.c_str());
         }
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders are cleared on each round, so no case sees what an earlier one planted or
    // published.
    fs::remove_all(shared);
    fs::remove_all(own);
    c.plant(shared);
    const std::string& expected = c.taken ? own : shared;
    EXPECT_EQ(desktopFolderPath(), expected);
    ASSERT_TRUE(publishDesktopWindows());
    EXPECT_TRUE(fs::is_socket(expected + "/w" + std::to_string(getpid())));
    unpublishDesktopWindows();
  }

  // Nowhere to publish: the shared name taken, no home to make a folder in.
  setenv("HOME", (root_ / "missing" / "home").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(publishDesktopWindows());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot publish windows"), std::string::npos);
}

}  // namespace
