#include "vm/start/system_properties.h"

#include <string>

#include "platform/hash_table.h"
#include "platform/host.h"
#include "vm/classes/class_source.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/start/launcher.h"
#include "win32/process_env.h"

namespace ixo {

namespace {

// Null until the first property is set.
StringTable* propertyTable = nullptr;

// The argument String's characters in the shared key buffer; an empty key
// for a null String.
WideView keyOf(uint32_t string) {
  TextBuffer& key = scratchText();
  key.reset(0);
  appendJavaString(key, string);
  return key.view();
}

bool keyIs(WideView key, const WCHAR* wanted) { return key.text != nullptr && compareWide(key.text, wanted, -1) == 0; }

uint32_t newStringOf(WideView text) { return newString(text.length, nullptr, text.text); }

uint32_t nativeGetProperty(uint32_t* args) {
  WideView key = keyOf(args[0]);
  String* value = key.length > 0 ? systemProperty(key) : nullptr;
  return value != nullptr ? newStringOf(value->wideView()) : 0;
}

// The class path as it stands: the options' before the class path is
// built, the complete one afterwards.
uint32_t nativeVmClassPath(uint32_t* args) {
  if (!keyIs(keyOf(args[0]), u"java.class.path")) return 0;
  return startSettings().userClassPath != nullptr ? newStringOf(startSettings().userClassPath->wideView()) : newString(0, nullptr, nullptr);
}

uint32_t nativeGetProperties(uint32_t*) {
  TextBuffer& list = extraScratchText();
  list.reset(0);
  appendFixedPropertyList(list);
  return newStringOf(list.view());
}

// The variable's value decoded from UTF-8 (the stand-in's environment
// conversion); null for a missing variable or a key that cannot name one
// (empty, or holding '=' or NUL).
uint32_t nativeGetEnv(uint32_t* args) {
  WideView key = keyOf(args[0]);
  if (key.length == 0 || key.holdsNul() || key.lastIndexOf(u'=') >= 0) return 0;
  // The value may change between the size query and the read: ask again
  // until it fits.
  std::u16string value;
  for (;;) {
    auto size = static_cast<DWORD>(value.size());
    DWORD answer = GetEnvironmentVariableW(key.text, size > 0 ? value.data() : nullptr, size);
    if (answer == 0) return GetLastError() == ERROR_SUCCESS ? newString(0, nullptr, nullptr) : 0;
    if (answer < size) return newString(static_cast<int32_t>(answer), nullptr, value.data());
    value.resize(answer);
  }
}

void appendEntry(TextBuffer& out, const WCHAR* key, WideView value) {
  out.appendWide(u"|", 1);
  out.appendWide(key, -1);
  out.appendWide(u"=", 1);
  out.appendWide(value.text, value.length);
}

WideView viewOf(String* text) { return text != nullptr ? text->wideView() : WideView(); }

constexpr NativeMethodEntry kSystemPropertyNatives[] = {
    {0x89d02ef7, nativeGetProperty, "(Ljava/lang/String;)Ljava/lang/String;", kStaticNative},
    {0xf40a1f77, nativeVmClassPath, "(Ljava/lang/String;)Ljava/lang/String;", kStaticNative},
    {0x89d055e4, nativeGetProperties, "(Ljava/lang/String;)Ljava/lang/String;", kStaticNative},
    {0x89d006ac, nativeGetEnv, "(Ljava/lang/String;)Ljava/lang/String;", kStaticNative},
};

}  // namespace

void setSystemProperty(WideView key, const WCHAR* value, int32_t count) {
  if (propertyTable == nullptr) propertyTable = new StringTable();
  if (key.text == nullptr) return;
  propertyTable->putText(key, value, count);
}

void releaseSystemProperties() {
  delete propertyTable;
  propertyTable = nullptr;
}

String* systemProperty(WideView key) {
  HashEntry* entry = propertyTable != nullptr ? propertyTable->findKey(key) : nullptr;
  return entry != nullptr ? static_cast<String*>(static_cast<RefObject*>(entry->value)) : nullptr;
}

void appendFixedPropertyList(TextBuffer& out) {
  classSources().buildClassPath();
  WideView classPath = viewOf(startSettings().userClassPath);
  appendEntry(out, u"java.class.path", classPath);
  appendEntry(out, u"classpath", classPath);
  appendEntry(out, u"CLASSPATH", classPath);
  appendEntry(out, u"vm.commands", commandText().view());
  TextBuffer modulePath;
  if (systemHost != nullptr && systemHost->applicationPath(modulePath, false)) {
    appendEntry(out, u"this.exe.path", modulePath.view());
  }
  if (startSettings().firstContainerPath != nullptr) appendEntry(out, u"this.ixo.path", startSettings().firstContainerPath->wideView());
  appendEntry(out, u"file.separator", u"\\");
  appendEntry(out, u"path.separator", u";");
  appendEntry(out, u"line.separator", u"\r\n");
  appendEntry(out, u"vm.type", u"ixo");
  appendEntry(out, u"windows.version", u"win32");
}

NativeRows systemPropertyNatives() { return kSystemPropertyNatives; }

}  // namespace ixo
