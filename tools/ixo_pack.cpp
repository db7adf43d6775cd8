// ixo_pack: writes a plain .ixo container.
//
//   ixo_pack -o OUTPUT PATH...
//
// A directory contributes every file under it, named by its path relative
// to the directory (classes/java/lang/Object.class becomes
// java/lang/Object.class); a file is named by its relative path as given.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/container_writer.h"

namespace {

namespace fs = std::filesystem;
using ixo::tools::ImageEntry;

// The entry name of a file argument: its normalised relative path, or ""
// when the path leaves the current directory.
std::string fileEntryName(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  if (normal.is_absolute() || normal.empty() || *normal.begin() == "..") return {};
  return normal.generic_string();
}

bool addArgument(const char* argument, std::vector<ImageEntry>& entries, std::string& error) {
  std::error_code code;
  if (fs::is_directory(argument, code)) return ixo::tools::addDirectoryEntries(argument, entries, error);
  std::string name = fileEntryName(argument);
  if (name.empty()) {
    error =
        std::string(argument) + ": a file is named by its relative path, which must stay below the current directory";
    return false;
  }
  return ixo::tools::addFileEntry(argument, name, entries, error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "-o") != 0) {
    std::fputs("usage: ixo_pack -o OUTPUT PATH...\n", stderr);
    return 2;
  }
  std::vector<ImageEntry> entries;
  std::string error;
  for (int i = 3; i < argc; ++i) {
    if (!addArgument(argv[i], entries, error)) {
      std::fprintf(stderr, "ixo_pack: %s\n", error.c_str());
      return 1;
    }
  }
  // Plain container: the entries go in as they are (see container_writer.h
  // for where packed classes will be made).
  std::string image;
  if (!ixo::tools::writeContainerImage(std::move(entries), image, error)) {
    std::fprintf(stderr, "ixo_pack: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "ixo_pack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
