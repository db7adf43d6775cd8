// A small program the process tests start as a child. Its first argument
// says what to do:
//   report  print each argument ("arg:<i>:<text>"), the working directory
//           ("cwd:<path>"), each environment entry ("env:<entry>") and each
//           open descriptor ("fd:<n>"), one per line
//   hex     print each argument ("arg:<i>:<hex>") and the working directory
//           ("cwd:<hex>"), their bytes in hex, so any byte survives
//   exit N  end with exit status N
//   block   read standard input until its end, then end with status 0
//   echo    copy standard input to standard output, then write "done" to
//           standard error
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

void report(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) std::printf("arg:%d:%s\n", i, argv[i]);
  char directory[4096];
  if (getcwd(directory, sizeof directory) != nullptr) std::printf("cwd:%s\n", directory);
  for (char** entry = environ; *entry != nullptr; ++entry) std::printf("env:%s\n", *entry);
  DIR* descriptors = opendir("/proc/self/fd");
  if (descriptors == nullptr) return;
  while (dirent* entry = readdir(descriptors)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(descriptors)) continue;
    std::printf("fd:%s\n", entry->d_name);
  }
  closedir(descriptors);
}

void printHex(const char* label, const char* text) {
  std::printf("%s", label);
  for (const char* c = text; *c != 0; ++c) std::printf("%02x", static_cast<unsigned char>(*c));
  std::printf("\n");
}

void reportHex(int argc, char** argv) {
  char label[32];
  for (int i = 0; i < argc; ++i) {
    std::snprintf(label, sizeof label, "arg:%d:", i);
    printHex(label, argv[i]);
  }
  char directory[4096];
  if (getcwd(directory, sizeof directory) != nullptr) printHex("cwd:", directory);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  if (std::strcmp(mode, "report") == 0) {
    report(argc, argv);
  } else if (std::strcmp(mode, "hex") == 0) {
    reportHex(argc, argv);
  } else if (std::strcmp(mode, "exit") == 0 && argc > 2) {
    return std::atoi(argv[2]);
  } else if (std::strcmp(mode, "block") == 0 || std::strcmp(mode, "echo") == 0) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(0, buffer, sizeof buffer)) > 0) {
      if (mode[0] == 'e' && write(1, buffer, static_cast<size_t>(got)) != got) return 1;
    }
    if (mode[0] == 'e' && write(2, "done", 4) != 4) return 1;
  }
  return 0;
}
