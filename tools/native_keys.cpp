// native_keys: keeps the native-method table (tools/natives.tsv) and
// generates the Java declarations of its natives.
//
//   native_keys check TABLE                 recompute every key
//   native_keys complete TABLE [OUTPUT]     choose the open class and method
//                                           names and keys, and write the
//                                           table back (to OUTPUT if given)
//   native_keys stubs TABLE DIR             one Java source per class that
//                                           declares its natives
//   native_keys merge TABLE SOURCES DIR     copy the Java sources under
//                                           SOURCES to DIR, each class with
//                                           its natives added
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/native_table.h"

namespace {

namespace fs = std::filesystem;
using ixo::tools::NativeTable;

bool readFile(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

// Creates any missing parent directories first and ignores failures there, because the open then
// fails and is reported. The path is printed here, so callers only return 1.
bool writeFile(const fs::path& path, const std::string& text) {
  std::error_code code;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), code);
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) std::fprintf(stderr, "native_keys: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

// Parses without checking keys or names, so complete can load rows whose class, method or key are
// still open; errors are printed as "path: reason".
bool loadTable(const char* path, NativeTable& table) {
  std::string text;
  if (!readFile(path, text)) {
    std::fprintf(stderr, "native_keys: cannot read %s\n", path);
    return false;
  }
  std::string error;
  if (!ixo::tools::parseNativeTable(text, table, error)) {
    std::fprintf(stderr, "%s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

// Loads a table that must be complete and sound.
bool loadCheckedTable(const char* path, NativeTable& table) {
  // checkNativeTable returns an empty string when nothing is wrong, else one line per fault; these
  // are printed under the table's path.
  if (!loadTable(path, table)) return false;
  std::string faults = ixo::tools::checkNativeTable(table);
  if (faults.empty()) return true;
  std::fprintf(stderr, "%s:\n%s", path, faults.c_str());
  return false;
}

// Writes nothing when a name cannot be chosen or the completed table fails its check, so a failed
// run leaves the table file as it was.
int complete(const char* path, const char* output) {
  NativeTable table;
  if (!loadTable(path, table)) return 1;
  std::string error;
  if (!ixo::tools::completeNativeTable(table, error)) {
    std::fprintf(stderr, "%s:\n%s", path, error.c_str());
    return 1;
  }
  return writeFile(output, ixo::tools::formatNativeTable(table)) ? 0 : 1;
}

int stubs(const char* path, const fs::path& directory) {
  NativeTable table;
  if (!loadCheckedTable(path, table)) return 1;
  // Writes one source per class: a class ixo/sys/Foo becomes DIR/ixo/sys/Foo.java, with writeFile
  // creating ixo/sys.
  for (const auto& [className, natives] : ixo::tools::nativesByClass(table)) {
    if (!writeFile(directory / (className + ".java"), ixo::tools::javaStub(className, natives))) return 1;
  }
  return 0;
}

int merge(const char* path, const fs::path& sources, const fs::path& directory) {
  NativeTable table;
  if (!loadCheckedTable(path, table)) return 1;
  auto classes = ixo::tools::nativesByClass(table);
  std::error_code code;
  // A listing error ends the loop through code and is reported after it; files that are not
  // regular .java files are skipped and not copied.
  for (fs::recursive_directory_iterator it(sources, code), end; !code && it != end; it.increment(code)) {
    if (!it->is_regular_file() || it->path().extension() != ".java") continue;
    fs::path relative = it->path().lexically_relative(sources);
    std::string source;
    if (!readFile(it->path(), source)) {
      std::fprintf(stderr, "native_keys: cannot read %s\n", it->path().c_str());
      return 1;
    }
    // The relative path less ".java" (5 bytes) is the class's internal name: "java/lang/Math.java"
    // gives "java/lang/Math", the form the table's class column uses.
    std::string className = relative.generic_string();
    className.resize(className.size() - 5);
    auto natives = classes.find(className);
    // A class with no natives in the table is copied unchanged.
    std::string merged = source;
    std::string error;
    if (natives != classes.end() && !ixo::tools::insertNatives(source, natives->second, merged, error)) {
      std::fprintf(stderr, "%s: %s\n", it->path().c_str(), error.c_str());
      return 1;
    }
    if (!writeFile(directory / relative, merged)) return 1;
  }
  if (code) {
    std::fprintf(stderr, "native_keys: cannot list %s: %s\n", sources.c_str(), code.message().c_str());
    return 1;
  }
  return 0;
}

int usage() {
  std::fputs(
      "usage: native_keys check TABLE\n"
      "       native_keys complete TABLE [OUTPUT]\n"
      "       native_keys stubs TABLE DIRECTORY\n"
      "       native_keys merge TABLE SOURCES DIRECTORY\n",
      stderr);
  // Status 2 marks a usage error, while 1 marks a command that failed.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Every command takes at least a table, so fewer than three arguments is always a usage error.
  if (argc < 3) return usage();
  std::string command = argv[1];
  if (command == "check" && argc == 3) {
    NativeTable table;
    return loadCheckedTable(argv[2], table) ? 0 : 1;
  }
  // Without OUTPUT, the completed table is written back over TABLE itself.
  if (command == "complete" && (argc == 3 || argc == 4)) return complete(argv[2], argc == 4 ? argv[3] : argv[2]);
  if (command == "stubs" && argc == 4) return stubs(argv[2], argv[3]);
  if (command == "merge" && argc == 5) return merge(argv[2], argv[3], argv[4]);
  return usage();
}
