#include "win32/desktop_file_types.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "win32/process_env.h"

extern char** environ;

namespace win32 {

namespace {

// Makes each directory of the path that is missing.
void makeDirectories(const std::string& directory) {
  for (size_t slash = directory.find('/', 1); slash != std::string::npos; slash = directory.find('/', slash + 1)) {
    mkdir(directory.substr(0, slash).c_str(), 0755);
  }
  mkdir(directory.c_str(), 0755);
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes the text to the file unless it holds it already, through a new
// file renamed over it; answers whether it is now there, and sets
// `changed` when it was written.
bool writeWhenDifferent(const std::string& directory, const std::string& name, const std::string& text,
                        bool& changed) {
  std::string path = directory + "/" + name;
  if (fileText(path) == text) return true;
  makeDirectories(directory);
  std::string temporary = path + ".XXXXXX";
  int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return false;
  bool written = fchmod(descriptor, 0644) == 0 &&
                 write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  written = close(descriptor) == 0 && written;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  changed = true;
  return true;
}

// Runs the tool, found on the search path, with the directory as its
// argument and its output discarded, and waits for it; a tool that is not
// installed, or fails, changes nothing.
void runTool(const char* tool, const std::string& directory) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(tool), const_cast<char*>(directory.c_str()), nullptr};
  pid_t child = 0;
  int started = 0;
  {
    std::lock_guard<std::mutex> guard(environmentLock());
    started = posix_spawnp(&child, tool, &actions, nullptr, argv.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return;
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The MIME package declaring the type.
std::string mimePackage(const DesktopFileType& type) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" + type.mimeType + "\">\n"
         "    <comment>" + type.comment + "</comment>\n"
         "    <glob pattern=\"" + type.glob + "\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

std::string desktopEntry(const DesktopFileType& type, const std::string& exec) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + type.comment + "\n"
         "Exec=" + exec + "\n"
         "MimeType=" + type.mimeType + ";\n"
         "NoDisplay=true\n"
         "Terminal=false\n";
}

// Characters that an Exec line must quote, as desktop entry readers expect.
bool needsQuotes(char c) {
  static const std::string reserved = " \t\"'\\><~|&;$*?#()`";
  return reserved.find(c) != std::string::npos;
}

}  // namespace

std::string desktopExecLine(const std::string& program) {
  bool quoted = false;
  for (char c : program) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "";
    quoted = quoted || needsQuotes(c);
  }
  // Inside quotes '"', '`', '$' and '\' take a backslash; then the value's
  // own escapes double every backslash, and '%' is written "%%".
  std::string argument;
  for (char c : program) {
    if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
    argument += c;
  }
  if (quoted) argument = "\"" + argument + "\"";
  std::string value;
  for (char c : argument) {
    if (c == '\\') value += '\\';
    if (c == '%') value += '%';
    value += c;
  }
  return value + " %f";
}

bool registerDesktopFileType(const DesktopFileType& type) {
  std::string data = userDataDirectory();
  std::string exec = desktopExecLine(type.program);
  if (data.empty() || exec.empty()) return false;
  bool mimeChanged = false;
  bool entryChanged = false;
  bool written = writeWhenDifferent(data + "/mime/packages", type.packageName + ".xml", mimePackage(type), mimeChanged);
  written = writeWhenDifferent(data + "/applications", type.entryName + ".desktop", desktopEntry(type, exec),
                               entryChanged) && written;
  if (mimeChanged) runTool("update-mime-database", data + "/mime");
  if (entryChanged) runTool("update-desktop-database", data + "/applications");
  return written;
}

}  // namespace win32
