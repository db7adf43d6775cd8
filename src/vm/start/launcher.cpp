#include "vm/start/launcher.h"

#include "vm/start/command_handoff.h"
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/error_text.h"
#include "platform/file_stream.h"
#include "platform/host.h"
#include "platform/system_services.h"
#include "vm/base/class_library.h"
#include "vm/classes/class_source.h"
#include "vm/classes/container.h"
#include "vm/exec/native_library.h"
#include "vm/start/bootstrap.h"
#include "vm/start/command_handoff.h"
#include "vm/start/hybrid_check.h"
#include "vm/start/system_properties.h"
#include "vm/start/vm_memory.h"

namespace ixo {

String* defaultMainClassName() {
  static String* name = new String(classlib::kDefaultMainClass.text, classlib::kDefaultMainClass.length, true);
  return name;
}

namespace {

// Stores the reference in the global, dropping the one it held.
void replaceString(String*& global, String* value) {
  String* old = global;
  global = value;
  dropRefOf(old);
}

void clearRefVector(RefVector& vector) {
  while (vector.length > 0) {
    --vector.length;
    vector.items()[vector.length]->dropRef();
  }
}

int32_t wideLength(const WCHAR* text) {
  int32_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

bool equalsText(const WCHAR* text, const WCHAR* literal) { return compareWide(text, literal, -1) == 0; }

WCHAR lowerAscii(WCHAR unit) { return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit + 32) : unit; }

bool isSeparator(WCHAR unit) { return unit == u'/' || unit == u'\\'; }

// Index of the last '/' or '\' below `end`, -1 when there is none.
int32_t lastSeparator(const WCHAR* text, int32_t end) {
  for (int32_t i = end - 1; i >= 0; --i) {
    if (isSeparator(text[i])) return i;
  }
  return -1;
}

// True when the text's last units equal the literal (letters ignoring ASCII
// case when asked).
bool endsWith(const WCHAR* text, int32_t length, const WCHAR* literal, bool ignoreCase) {
  int32_t n = wideLength(literal);
  if (length < n) return false;
  const WCHAR* tail = text + length - n;
  for (int32_t i = 0; i < n; ++i) {
    WCHAR a = tail[i];
    WCHAR b = literal[i];
    if (ignoreCase ? lowerAscii(a) != lowerAscii(b) : a != b) return false;
  }
  return true;
}

bool isContainerArgument(const WCHAR* argument) {
  int32_t length = wideLength(argument);
  return length >= 5 && endsWith(argument, length, u".ixo", true);
}

bool isClassFileArgument(const WCHAR* argument) {
  int32_t length = wideLength(argument);
  return length >= 7 && endsWith(argument, length, u".class", false);
}

bool isOption(const WCHAR* argument) {
  return (argument[0] == u'-' || argument[0] == u'/') && !isContainerArgument(argument) &&
         !isClassFileArgument(argument);
}

// The letters that may end the command line as options; any other option
// in the last place is the first program argument.
bool allowedLast(WCHAR letter) {
  for (const WCHAR* allowed = u"iazrpnmsoOQRhf-+"; *allowed != 0; ++allowed) {
    if (*allowed == letter) return true;
  }
  return false;
}

// The value of an option: decimal digits up to the first other character,
// times 1024 after 'k' or 'K' and 1048576 after 'm' or 'M', in 32-bit
// arithmetic that wraps. A missing or non-numeric value is 0.
uint32_t optionNumber(const WCHAR* value) {
  if (value == nullptr) return 0;
  uint32_t number = 0;
  const WCHAR* unit = value;
  for (; *unit >= u'0' && *unit <= u'9'; ++unit) number = number * 10 + (*unit - u'0');
  if (*unit == u'k' || *unit == u'K') return number * 1024;
  if (*unit == u'm' || *unit == u'M') return number * 1048576;
  return number;
}

// The simulated screen size of a profile, unless one is set already.
void defaultScreen(int32_t width, int32_t height) {
  if (startSettings().screenWidth == 0 && startSettings().screenHeight == 0) {
    startSettings().screenWidth = width;
    startSettings().screenHeight = height;
  }
}

// Handheld profiles on wide screens get a system bar: 52 from a width of
// 480, 35 above the profile's threshold.
void applyBarSizeRule(int32_t threshold) {
  int32_t width = startSettings().screenWidth == 0 ? -1 : startSettings().screenWidth;
  if (width >= 480) {
    startSettings().systemBarSize = 52;
  } else if (width > threshold) {
    startSettings().systemBarSize = 35;
  }
}

// -w and -h: once the other size was given too, both apply (a negative
// one is left out).
void applyPendingSize(int32_t other) {
  if (other == 0) return;
  if (startSettings().pendingWidth >= 0) startSettings().screenWidth = startSettings().pendingWidth;
  if (startSettings().pendingHeight >= 0) startSettings().screenHeight = startSettings().pendingHeight;
}

// "windows.version" for the mobile forms -p5, -p6, -s5 and -s6 ('5' or '6'
// after the letter); false for the other forms.
bool mobileForm(const WCHAR* option) {
  WCHAR version = option[2];
  if (version != u'5' && version != u'6') return false;
  setSystemProperty(u"windows.version", version == u'5' ? u"mobile 5" : u"mobile 6", -1);
  return true;
}

void appendQuotedArgument(TextBuffer& text, const WCHAR* argument) {
  bool blank = false;
  for (const WCHAR* unit = argument; *unit != 0; ++unit) blank = blank || *unit == u' ';
  if (blank) text.appendWide(u"\"", 1);
  text.appendWide(argument, -1);
  if (blank) text.appendWide(u"\"", 1);
}

void fillCommandText(WCHAR* const* arguments, int32_t count) {
  TextBuffer& text = commandText();
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) text.appendWide(u" ", 1);
    appendQuotedArgument(text, arguments[i]);
  }
}

// What a launch and the launches nested in it share.
struct LaunchContext {
  uint8_t* done;
  // Full paths of the jars read so far: a jar whose embedded command line
  // names itself, or jars that name each other, are read once.
  RefVector visitedJars;
};

// One walk over the arguments of one launch.
struct Walk {
  Walk(WCHAR** arguments, int32_t count, bool nested, LaunchContext& context)
      : arguments(arguments), count(count), nested(nested), context(context) {}
  ~Walk() { dropRefOf(mainClass); }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  WCHAR** arguments;
  int32_t count;
  bool nested;
  LaunchContext& context;
  MemorySizes sizes;
  // The chosen main class (one reference), null while none is chosen.
  String* mainClass = nullptr;
  // The first program argument; count when there is none.
  int32_t end = 0;

  bool isLast(int32_t index) const { return index == count - 1; }
  void chooseMainClass(String* name) {
    if (name != nullptr) replaceString(mainClass, name);
  }
};

String* launchNested(const WCHAR* commandLine, LaunchContext& context);

enum class OptionEnd { noValue, tookValue, endsOptions };

// -X forms: the heap sizes.
void heapOption(Walk& walk, const WCHAR* form, const WCHAR* value) {
  uint32_t number = optionNumber(value);
  if (equalsText(form, u"Xmx")) {
    startSettings().maxHeapBytes = number < 1024 ? 1024 : number;
  } else if (equalsText(form, u"Xms")) {
    int32_t size = static_cast<int32_t>(number);
    walk.sizes.initialHeapBytes = size < 1024 ? 1024 : size;
  }
}

// Only a larger value replaces one of the launch's memory sizes.
void raiseSize(int32_t& size, const WCHAR* value) {
  int32_t number = static_cast<int32_t>(optionNumber(value));
  if (number > size) size = number;
}

// Option "jar": the main class of the jar's manifest, or the main class
// that its embedded command line chooses. A jar already read (the same full
// path) is skipped, so jars that name themselves or each other end.
void jarOption(Walk& walk, int32_t index, const WCHAR* path) {
  TextBuffer fullPath;
  if (!getFullPath(WideView(path), fullPath)) fullPath.appendWide(path, -1);
  RefVector& visited = walk.context.visitedJars;
  for (int32_t i = 0; i < visited.length; ++i) {
    if (equalsText(static_cast<String*>(visited.items()[i])->wideChars(), fullPath.text())) return;
  }
  visited.add(fullPath.toString());
  String* mainClass = nullptr;
  String* commandLine = nullptr;
  readJarManifest(WideView(path), mainClass, commandLine);
  if (mainClass != nullptr) {
    walk.chooseMainClass(mainClass);
  } else if (commandLine != nullptr) {
    startSettings().nestedFromLastArgument = walk.isLast(index + 1) ? 1 : 0;
    walk.chooseMainClass(launchNested(commandLine->wideChars(), walk.context));
  }
  dropRefOf(commandLine);
}

void profileOptionA() {
  startSettings().vmFlags |= kVmFlagsOptionA;
  startSettings().profileFlags |= kProfileHandheldMask;
  defaultScreen(240, 240);
  applyBarSizeRule(400);
}

void profileOptionP(const WCHAR* option) {
  startSettings().profileFlags |= kProfilePocket;
  startSettings().vmFlags |= kVmFlagsOptionP;
  startSettings().pocketProfile = 1;
  defaultScreen(240, 320);
  if (mobileForm(option)) {
    startSettings().profileFlags |= kProfileMobile;
    startSettings().vmFlags |= kVmFlagsOptionP56;
    applyBarSizeRule(300);
  }
}

void profileOptionS(const WCHAR* option) {
  startSettings().vmFlags |= kVmFlagsOptionS;
  startSettings().profileFlags |= kProfileHandheldMask;
  if (mobileForm(option)) {
    defaultScreen(240, 320);
    applyBarSizeRule(400);
  } else {
    defaultScreen(176, 220);
  }
}

void profileOptionN(const WCHAR* form) {
  if (equalsText(form, u"n770") || equalsText(form, u"n800")) {
    defaultScreen(800, 480);
    startSettings().vmFlags |= kVmFlagsOptionN770;
  } else if (equalsText(form, u"n900")) {
    defaultScreen(800, 480);
    startSettings().vmFlags |= kVmFlagsOptionN900;
  } else {
    startSettings().vmFlags |= kVmFlagsOptionN;
  }
}

void rotationOption(const WCHAR* option) {
  switch (option[2]) {
    case u'1':
      startSettings().rotationMode = 2;
      break;
    case u'2':
      startSettings().rotationMode = 3;
      break;
    case u'9':
      startSettings().rotationMode = 1;
      break;
    default:
      startSettings().rotationMode = 0;
  }
}

// Options without a value.
bool flagOption(const WCHAR* option) {
  const WCHAR* form = option + 1;
  switch (option[1]) {
    case u'+':
    case u'Q':
      return true;
    case u'R':
      rotationOption(option);
      return true;
    case u'f':
      startSettings().vmFlags |= kVmFlagsOptionF;
      return true;
    case u'i':
      startSettings().vmFlags |= kVmFlagsOptionI;
      return true;
    case u'k':
      startSettings().vmFlags |= kVmFlagsOptionK;
      return true;
    case u'm':
      startSettings().vmFlags |= kVmFlagsOptionM;
      return true;
    case u'n':
      profileOptionN(form);
      return true;
    case u'p':
      profileOptionP(option);
      return true;
    case u'r':
      startSettings().vmFlags |= kVmFlagsOptionR;
      return true;
    case u's':
      profileOptionS(option);
      return true;
    case u'z':
      startSettings().vmFlags |= kVmFlagsLowColour;
      return true;
    case u'a':
      if (equalsText(form, u"acommand")) return false;
      if (equalsText(form, u"a")) profileOptionA();
      return true;
    case u'h':
      if (!equalsText(form, u"hpc")) return false;
      startSettings().vmFlags |= kVmFlagsOptionHpc;
      defaultScreen(640, 480);
      return true;
    default:
      return false;
  }
}

// A command that reached the running instance ends the launch; one left in
// the registry makes "-servercommand" the program's only argument, which
// later arguments no longer replace.
void handOff(Walk& walk, const WCHAR* command) {
  switch (handOffCommand(WideView(command))) {
    case HandOffResult::kDelivered:
      *walk.context.done = 1;
      break;
    case HandOffResult::kLeftInRegistry: {
      WCHAR argument[] = u"-servercommand";
      WCHAR* arguments[] = {argument};
      setProgramArguments(arguments, 1);
      break;
    }
    case HandOffResult::kLost:
      break;
  }
}

// Options that consume the next argument as their value, and every letter
// not in the table. The value is null only for an option in the last place
// whose letter may stand there ("h", "o", "O", "acommand"): it is missing,
// so it reads as 0, and a missing command hands nothing off. Every other
// letter in the last place ended the walk before it came here.
void valueOption(Walk& walk, int32_t index, const WCHAR* option, const WCHAR* value) {
  const WCHAR* form = option + 1;
  switch (option[1]) {
    case u'X':
      heapOption(walk, form, value);
      break;
    case u'a':
      // "acommand": the command, when the value is there (an option in the
      // last place has none, and then nothing is handed off), goes to a
      // running instance; a delivered command ends the walk and the launch.
      if (value != nullptr) handOff(walk, value);
      break;
    case u'c':
      if (equalsText(form, u"cp") || equalsText(form, u"classpath")) {
        replaceString(startSettings().userClassPath, new String(value, -1));
      } else {
        raiseSize(walk.sizes.classAreaBytes, value);
      }
      break;
    case u'd':
      if (equalsText(form, u"dll")) {
        nativeLibraryNames().add(new String(value, -1));
      } else {
        startSettings().directoryOptionGiven = 1;
        replaceString(startSettings().programDirectory, new String(value, -1));
      }
      break;
    case u'h':
      startSettings().pendingHeight = static_cast<int32_t>(optionNumber(value));
      applyPendingSize(startSettings().pendingWidth);
      break;
    case u'j':
      if (equalsText(form, u"jar")) jarOption(walk, index, value);
      break;
    case u'l':
      replaceString(startSettings().localeName, new String(value, -1));
      break;
    case u't':
      raiseSize(walk.sizes.nativeRootStackBytes, value);
      break;
    case u'w':
      startSettings().pendingWidth = static_cast<int32_t>(optionNumber(value));
      applyPendingSize(startSettings().pendingHeight);
      break;
    case u'x':
      if (systemHost != nullptr && systemHost->workingDirectory != nullptr) {
        systemHost->workingDirectory->addRef();
        replaceString(startSettings().programDirectory, systemHost->workingDirectory);
      }
      break;
    default:
      // "b", "j" and "X" forms other than the above, and unknown letters:
      // the value is ignored.
      break;
  }
}

// Dispatches the option at `index`; its value is the next argument.
OptionEnd applyOption(Walk& walk, int32_t index) {
  const WCHAR* option = walk.arguments[index];
  if (option[1] == u'-') return OptionEnd::endsOptions;
  if (flagOption(option)) return OptionEnd::noValue;
  const WCHAR* value = walk.isLast(index) ? nullptr : walk.arguments[index + 1];
  valueOption(walk, index, option, value);
  return OptionEnd::tookValue;
}

// The container's base name: the text between its last separator and the
// extension.
WideView containerBase(const WCHAR* argument) {
  int32_t length = wideLength(argument);
  int32_t start = lastSeparator(argument, length) + 1;
  return WideView(argument + start, length - 4 - start, false);
}

bool equalsIgnoringCase(WideView text, String* other) {
  if (other == nullptr) return false;
  WideView view = other->wideView();
  if (view.length != text.length) return false;
  for (int32_t i = 0; i < text.length; ++i) {
    if (lowerAscii(text.text[i]) != lowerAscii(view.text[i])) return false;
  }
  return true;
}

// The program directory taken from a container: the directory of the file
// opened, else of the argument as typed.
void programDirectoryFromContainer(const WCHAR* argument, const TextBuffer& openedPath) {
  WideView path = openedPath.view();
  int32_t separator = lastSeparator(path.text, path.length);
  if (separator >= 0) {
    replaceString(startSettings().programDirectory, separator == 0 ? new String(u"/", 1) : new String(path.text, separator));
    return;
  }
  separator = lastSeparator(argument, wideLength(argument));
  if (separator < 0) {
    replaceString(startSettings().programDirectory, new String(u".\\", 2));
  } else {
    replaceString(startSettings().programDirectory, separator == 0 ? new String(u"\\", 1) : new String(argument, separator));
  }
}

// The command line a container carries: the entry named as the argument's
// file name with "run" for the extension letters, in the first registered
// container that has it. A new String, or null.
String* containerCommandLine(const WCHAR* argument) {
  int32_t length = wideLength(argument);
  int32_t start = lastSeparator(argument, length) + 1;
  TextBuffer name;
  name.appendWide(argument + start, length - 3 - start);
  name.appendWide(u"run", 3);
  Utf8Text utf8(name.text(), name.length - 1);
  ImageBytes entry = containers().find(ByteView(utf8.bytes(), utf8.length(), true), nullptr);
  if (entry.data == nullptr) return nullptr;
  // The text ends at its NUL, and never beyond the entry.
  const char* text = reinterpret_cast<const char*>(entry.data);
  const void* nul = std::memchr(text, 0, entry.length);
  int32_t textLength = nul == nullptr ? static_cast<int32_t>(entry.length)
                                      : static_cast<int32_t>(static_cast<const char*>(nul) - text);
  return new String(text, textLength, true);
}

void containerArgument(Walk& walk, int32_t index) {
  const WCHAR* argument = walk.arguments[index];
  WideView base = containerBase(argument);
  if (equalsIgnoringCase(base, startSettings().containerBaseName)) return;
  TextBuffer openedPath;
  ContainerImage* image = containers().openContainer(WideView(argument), true, &openedPath);
  if (walk.nested || image == nullptr) return;
  if (startSettings().firstContainerPath == nullptr) startSettings().firstContainerPath = new String(argument, -1);
  if (startSettings().programDirectory == nullptr) programDirectoryFromContainer(argument, openedPath);
  replaceString(startSettings().containerBaseName, new String(base.text, base.length));
  if (walk.mainClass != nullptr) return;
  String* commandLine = containerCommandLine(argument);
  if (commandLine == nullptr) return;
  startSettings().nestedFromLastArgument = walk.isLast(index) ? 1 : 0;
  walk.chooseMainClass(launchNested(commandLine->wideChars(), walk.context));
  commandLine->dropRef();
}

// The whole file, or false when it cannot be read.
bool readWholeFile(const WCHAR* path, ByteBuffer& out) {
  IoError* error = nullptr;
  FileStream* stream = openFileStream(WideView(path), "r", error);
  dropRefOf(error);
  if (stream == nullptr) return false;
  int32_t read = stream->readToEnd(out, 4096);
  stream->closeOnce();
  stream->dropRef();
  return read >= 0;
}

uint32_t readBigEndian16(const uint8_t* bytes) { return static_cast<uint32_t>(bytes[0] << 8 | bytes[1]); }

// The bytes of the jar's entry, or false when it has none or they cannot
// be read.
bool readJarEntry(ZipSource& jar, const char* name, ByteBuffer& out) {
  ResourceEntry* entry = jar.open(ByteView(name));
  if (entry == nullptr) return false;
  int32_t length = 0;
  bool owned = false;
  const uint8_t* bytes = entry->bytes(length, owned);
  bool read = bytes != nullptr && out.append(bytes, length);
  if (owned) std::free(const_cast<uint8_t*>(bytes));
  entry->dropRef();
  return read;
}

// The value of the manifest's "Main-Class:" line (lines end at LF; runs of
// CR and LF between them are skipped): from the first byte above 32 after
// the colon to the next byte of 32 or less. Null when there is no such line.
ByteView manifestMainClass(const char* text, int32_t length) {
  constexpr char kKey[] = "Main-Class:";
  constexpr int32_t kKeyLength = sizeof kKey - 1;
  int32_t at = 0;
  while (at < length) {
    while (at < length && (text[at] == '\r' || text[at] == '\n')) ++at;
    if (length - at >= kKeyLength && std::memcmp(text + at, kKey, kKeyLength) == 0) {
      at += kKeyLength;
      while (at < length && static_cast<uint8_t>(text[at]) <= 32) ++at;
      int32_t start = at;
      while (at < length && static_cast<uint8_t>(text[at]) > 32) ++at;
      return ByteView(text + start, at - start, false);
    }
    while (at < length && text[at] != '\n') ++at;
  }
  return ByteView();
}

// A class-file argument names the main class; its package root joins the
// class path. A file that cannot be read or walked is skipped.
void classFileArgument(Walk& walk, const WCHAR* argument) {
  ByteBuffer bytes;
  if (!readWholeFile(argument, bytes)) return;
  String* name = classNameFromClassFile(bytes.bytes(), bytes.length);
  if (name == nullptr) return;
  walk.chooseMainClass(name);
  classRootFromFile(WideView(argument), name->wideView());
}

// Handles a plain argument; false when it ends the walk.
bool plainArgument(Walk& walk, int32_t index) {
  const WCHAR* argument = walk.arguments[index];
  if (commandText().length <= 1) fillCommandText(walk.arguments + index, walk.count - index);
  if (isContainerArgument(argument)) {
    containerArgument(walk, index);
    return true;
  }
  if (walk.mainClass != nullptr) return false;
  if (equalsText(argument, u"Ixo")) return true;
  if (isClassFileArgument(argument)) {
    classFileArgument(walk, argument);
  } else {
    walk.chooseMainClass(new String(argument, -1));
  }
  return true;
}

// The walk: options and plain arguments until the end of the list, "--",
// or the first argument after the main class has been chosen, which
// becomes the first program argument.
void walkArguments(Walk& walk) {
  for (int32_t i = 0; i < walk.count && *walk.context.done == 0; ++i) {
    const WCHAR* argument = walk.arguments[i];
    if (!isOption(argument)) {
      if (plainArgument(walk, i)) continue;
      walk.end = i;
      return;
    }
    WCHAR letter = argument[1];
    if (walk.mainClass != nullptr) {
      walk.end = letter == u'-' ? i + 1 : i;
      return;
    }
    if (walk.isLast(i) && !allowedLast(letter)) {
      walk.end = i;
      return;
    }
    OptionEnd result = applyOption(walk, i);
    if (result == OptionEnd::endsOptions) {
      walk.end = i + 1;
      return;
    }
    if (result == OptionEnd::tookValue) ++i;
  }
  walk.end = walk.count;
}

// A private copy of a command line split into arguments; the default main
// class stands in for an empty one.
class ArgumentList {
 public:
  explicit ArgumentList(const WCHAR* commandLine) {
    split(commandLine);
    if (count_ == 0) split(defaultMainClassName()->wideChars());
  }
  ~ArgumentList() { delete[] arguments_; }
  ArgumentList(const ArgumentList&) = delete;
  ArgumentList& operator=(const ArgumentList&) = delete;

  WCHAR** arguments() const { return arguments_; }
  int32_t count() const { return count_; }
  // Exactly one argument equal to the text.
  bool isOnly(const WCHAR* text) const { return count_ == 1 && equalsText(arguments_[0], text); }

 private:
  void split(const WCHAR* commandLine) {
    copy_.reset(0);
    copy_.appendWide(commandLine, -1);
    count_ = splitArguments(copy_.text(), nullptr);
    delete[] arguments_;
    arguments_ = new WCHAR*[count_ > 0 ? count_ : 1];
    splitArguments(copy_.text(), arguments_);
  }

  TextBuffer copy_;
  WCHAR** arguments_ = nullptr;
  int32_t count_ = 0;
};

// The resident forms: "--" keeps a resident machine, "-" unloads it.
bool residentForm(const ArgumentList& list) {
  bool keep = list.isOnly(u"--");
  if (!keep && !list.isOnly(u"-")) return false;
  bool existed = false;
  if (systemHost != nullptr) systemHost->runResident(keep, &existed);
  startSettings().launchedResident = 1;
  return true;
}

// The main class a nested launch chose (a new reference), or null.
String* launchNested(const WCHAR* commandLine, LaunchContext& context) {
  ArgumentList list(commandLine);
  if (residentForm(list)) return nullptr;
  Walk walk(list.arguments(), list.count(), true, context);
  walkArguments(walk);
  if (startSettings().nestedFromLastArgument != 0) setProgramArguments(list.arguments() + walk.end, list.count() - walk.end);
  if (walk.mainClass == nullptr) return nullptr;
  walk.mainClass->addRef();
  replaceString(startSettings().mainClassName, walk.mainClass);
  walk.mainClass->addRef();
  return walk.mainClass;
}

}  // namespace

void setProgramArguments(WCHAR* const* arguments, int32_t count) {
  RefVector& list = programArguments();
  clearRefVector(list);
  for (int32_t i = 0; i < count; ++i) list.add(new String(arguments[i], -1));
  startSettings().programArgumentsSet = true;
}

int32_t splitArguments(WCHAR* text, WCHAR** arguments) {
  WCHAR* unit = text;
  while (*unit != 0 && *unit != u'\r' && *unit != u'\n') ++unit;
  WCHAR* end = unit;
  if (arguments != nullptr) *end = 0;
  int32_t count = 0;
  unit = text;
  while (true) {
    while (unit < end && *unit == u' ') ++unit;
    if (unit >= end) return count;
    WCHAR stop = u' ';
    if (*unit == u'"') {
      stop = u'"';
      ++unit;
    }
    if (arguments != nullptr) arguments[count] = unit;
    ++count;
    while (unit < end && *unit != stop) ++unit;
    if (unit < end) {
      if (arguments != nullptr) *unit = 0;
      ++unit;
    }
  }
}

bool readCommandLine(const WCHAR* commandLine, uint8_t* done, MemorySizes& sizes) {
  *done = 0;
  ArgumentList list(commandLine);
  if (residentForm(list)) return false;
  LaunchContext context{done, {}};
  Walk walk(list.arguments(), list.count(), false, context);
  walkArguments(walk);
  if (*done != 0) return false;
  if (!startSettings().programArgumentsSet) setProgramArguments(list.arguments() + walk.end, list.count() - walk.end);
  String* chosen = walk.mainClass != nullptr ? walk.mainClass : defaultMainClassName();
  chosen->addRef();
  replaceString(startSettings().mainClassName, chosen);
  sizes = walk.sizes;
  return true;
}

void openDefaultContainers() {
  Containers& table = containers();
  table.openContainer(u"ixo-application.ixo", false, nullptr);
  bool opened = false;
  if (table.containerVersion != 1) {
    opened = table.openContainer(u"ixo2.ixo", false, nullptr) != nullptr ||
             table.openContainer(u"ixo2-core.ixo", false, nullptr) != nullptr;
  }
  if (!opened && table.openContainer(u"ixo.ixo", false, nullptr) == nullptr) {
    table.openContainer(u"ixo-core.ixo", false, nullptr);
  }
}

namespace {

// The libraries named with -dll, before the machine's memory exists: each
// name with ".dll" appended is searched for; a found one leaves the list, a
// missing one stays in it and is otherwise ignored.
void loadLaunchLibraries() {
  RefVector& names = nativeLibraryNames();
  RefObject** items = names.items();
  int32_t kept = 0;
  for (int32_t i = 0; i < names.length; ++i) {
    auto* name = static_cast<String*>(items[i]);
    TextBuffer file;
    WideView given = name->wideView();
    appendDllSuffix(file, given.text, given.length);
    if (findNativeLibrary(file.view())) {
      name->dropRef();
    } else {
      items[kept++] = name;
    }
  }
  names.length = kept;
}

}  // namespace

int32_t launch(const WCHAR* commandLine, uint8_t* done, int32_t nested) {
  if (nested != 0) {
    *done = 0;
    LaunchContext context{done, {}};
    dropRefOf(launchNested(commandLine, context));
    return 0;
  }
  MemorySizes sizes;
  if (!readCommandLine(commandLine, done, sizes)) return 0;
  loadLaunchLibraries();
  openDefaultContainers();
  initVmMemory(sizes.nativeRootStackBytes, sizes.classAreaBytes, sizes.initialHeapBytes);
  classSources().buildClassPath();
  runHybridCheck();
  const char* mainClass = startSettings().mainClassName != nullptr ? startSettings().mainClassName->utf8Bytes() : "";
  return bootstrapVm(ByteView(mainClass, static_cast<int32_t>(std::strlen(mainClass)), true));
}

bool readJarManifest(WideView jarPath, String*& mainClass, String*& commandLine) {
  NativeFile file(nullptr, jarPath);
  ZipSource* jar = classSources().tryPathAsZip(file, false);
  ByteBuffer manifest;
  if (jar == nullptr || !readJarEntry(*jar, "META-INF/MANIFEST.MF", manifest)) return false;
  if (manifest.length <= 11) return true;
  ByteView value = manifestMainClass(reinterpret_cast<const char*>(manifest.bytes()), manifest.length);
  if (value.text == nullptr) return true;
  ByteBuffer text;
  if (value.length == 20 && std::memcmp(value.text, "ixo.applet.IxoApplet", 20) == 0 &&
      readJarEntry(*jar, "META-INF/CommandLine.txt", text)) {
    commandLine = new String(reinterpret_cast<const char*>(text.bytes()), text.length, true);
  } else {
    mainClass = new String(value.text, value.length, true);
  }
  return true;
}

namespace {

// The size of the constant-pool entry at `at` and the pool slots it takes;
// size 0 for a tag outside the list or a Utf8 header past the end.
struct PoolEntry {
  int32_t size;
  int32_t slots;
};
PoolEntry poolEntryAt(const uint8_t* bytes, int32_t length, int32_t at) {
  switch (bytes[at]) {
    case 1:
      if (at + 3 > length) return {0, 1};
      return {3 + static_cast<int32_t>(readBigEndian16(bytes + at + 1)), 1};
    case 3:
    case 4:
    case 9:
    case 10:
    case 11:
    case 12:
      return {5, 1};
    case 5:
    case 6:
      return {9, 2};
    case 7:
    case 8:
      return {3, 1};
    default:
      return {0, 1};
  }
}

// The pool entry that `index` names, when it has the tag; else -1.
int32_t entryWithTag(const int32_t* offsets, int32_t entries, uint32_t index, const uint8_t* bytes, uint8_t tag) {
  if (index == 0 || index >= static_cast<uint32_t>(entries)) return -1;
  int32_t at = offsets[index];
  return at != 0 && bytes[at] == tag ? at : -1;
}

}  // namespace

String* classNameFromClassFile(const uint8_t* bytes, int32_t length) {
  if (bytes == nullptr || length < 10) return nullptr;
  int32_t entries = static_cast<int32_t>(readBigEndian16(bytes + 8));
  // Offsets of the entries by index; 0 for slot 0 and the slot after a
  // long or a double.
  auto* offsets = new int32_t[entries > 0 ? entries : 1]();
  int32_t at = 10;
  bool walked = true;
  for (int32_t index = 1; index < entries && walked; ) {
    PoolEntry entry = at < length ? poolEntryAt(bytes, length, at) : PoolEntry{0, 1};
    offsets[index] = at;
    walked = entry.size > 0 && at + entry.size <= length;
    at += entry.size;
    index += entry.slots;
  }
  String* name = nullptr;
  // After the pool: the access flags, then the this-class index.
  if (walked && at + 4 <= length) {
    int32_t classAt = entryWithTag(offsets, entries, readBigEndian16(bytes + at + 2), bytes, 7);
    int32_t nameAt = classAt < 0 ? -1 : entryWithTag(offsets, entries, readBigEndian16(bytes + classAt + 1), bytes, 1);
    if (nameAt >= 0) {
      name = new String(reinterpret_cast<const char*>(bytes + nameAt + 3),
                        static_cast<int32_t>(readBigEndian16(bytes + nameAt + 1)), true);
    }
  }
  delete[] offsets;
  return name;
}

void appendUserClassPath(WideView directory) {
  TextBuffer path;
  if (startSettings().userClassPath != nullptr) {
    path.appendString(startSettings().userClassPath);
    path.appendWide(u";", 1);
  }
  path.appendWide(directory.text, directory.length);
  replaceString(startSettings().userClassPath, path.toString());
}

void classRootFromFile(WideView path, WideView className) {
  if (path.length < className.length) return;
  int32_t directoryEnd = lastSeparator(path.text, path.length);
  if (directoryEnd <= 0) return;
  int32_t packageEnd = className.lastIndexOf(u'/');
  // The package path is the tail of the directory: the root lies before it.
  if (packageEnd > 0 && packageEnd < directoryEnd) {
    const WCHAR* tail = path.text + directoryEnd - packageEnd;
    for (int32_t i = 0; i < packageEnd; ++i) {
      WCHAR a = tail[i];
      WCHAR b = className.text[i];
      bool same = b == u'/' ? isSeparator(a) : lowerAscii(a) == lowerAscii(b);
      if (!same) return;
    }
    if (!isSeparator(tail[-1])) return;
    directoryEnd -= packageEnd + 1;
    if (directoryEnd == 0) return;
  }
  WideView root = path.subView(0, directoryEnd);
  appendUserClassPath(root);
  if (endsWith(root.text, root.length, u"classes", true) && root.length > 7 &&
      isSeparator(root.text[root.length - 8])) {
    root = path.subView(0, root.length - 8);
  }
  if (startSettings().directoryOptionGiven == 0) replaceString(startSettings().programDirectory, new String(root.text, root.length));
}

}  // namespace ixo
