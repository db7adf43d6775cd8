#include "vm/start/program_entry.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/resource.h"
#include "win32/win32.h"

namespace ixo {

namespace {

constexpr WCHAR kBlank = u' ';

bool isQuote(WCHAR c) { return c == u'"' || c == u'\''; }

// Index of the blank that ends the token starting at `from`, or `end` when
// the token runs to the end. Either quote kind quotes; the same character
// closes it, the other kind inside switches the kind.
int32_t tokenEnd(const WCHAR* text, int32_t from, int32_t end) {
  WCHAR quote = 0;
  for (int32_t i = from; i < end; ++i) {
    WCHAR c = text[i];
    if (quote != 0 && c == quote) {
      quote = 0;
    } else if (isQuote(c)) {
      quote = c;
    } else if (c == kBlank && quote == 0) {
      return i;
    }
  }
  return end;
}

int32_t skipBlanks(const WCHAR* text, int32_t from, int32_t end) {
  while (from < end && text[from] == kBlank) ++from;
  return from;
}

// A "-+" or "/+" opening the split form (the rest must be longer than the
// two units themselves).
bool opensSplitForm(const WCHAR* text, int32_t at, int32_t end) {
  return end - at > 2 && (text[at] == u'-' || text[at] == u'/') && text[at + 1] == u'+';
}

// A "--" or "/-" standing alone closes the first group.
bool closesFirstGroup(const WCHAR* text, int32_t at, int32_t end) {
  return end - at >= 2 && (text[at] == u'-' || text[at] == u'/') && text[at + 1] == u'-' &&
         (end - at == 2 || text[at + 2] == kBlank);
}

void appendSplitForm(TextBuffer& out, const WCHAR* tail, int32_t at, int32_t end, WideView embedded) {
  at += 2;
  bool marker = false;
  for (;;) {
    at = skipBlanks(tail, at, end);
    if (at >= end) break;
    if (closesFirstGroup(tail, at, end)) {
      marker = true;
      at = skipBlanks(tail, at + 2, end);
      break;
    }
    int32_t stop = tokenEnd(tail, at, end);
    out.appendWide(tail + at, stop - at);
    out.appendWide(&kBlank, 1);
    at = stop;
  }
  out.appendWide(&kBlank, 1);
  out.appendWide(embedded.text, embedded.length);
  if (marker && at < end) {
    out.appendWide(&kBlank, 1);
    out.appendWide(tail + at, end - at);
  }
}

}  // namespace

bool appendLauncherArgument(std::u16string_view argument, TextBuffer& out) {
  if (argument.find_first_of(u"\r\n") != argument.npos) return false;
  if (!argument.empty() && argument.front() != u'"' && argument.find(kBlank) == argument.npos) {
    out.appendWide(argument.data(), static_cast<int32_t>(argument.size()));
    return true;
  }
  if (argument.find(u'"') != argument.npos) return false;
  out.appendWide(u"\"", 1);
  out.appendWide(argument.data(), static_cast<int32_t>(argument.size()));
  out.appendWide(u"\"", 1);
  return true;
}

bool getCommandLineTail(TextBuffer& out) {
  std::string line;
  if (const WCHAR* wide = GetCommandLineW()) {
    line = win32::toUtf8(wide);
  } else if (const char* narrow = GetCommandLineA()) {
    line = narrow;
  }
  // The process command line holds the arguments quoted by the Win32
  // rules, which the launcher's splitter does not know: each is read back
  // and given again in the splitter's own form.
  std::vector<std::string> arguments = win32::splitCommandLine(line);
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) out.appendWide(&kBlank, 1);
    if (!appendLauncherArgument(win32::toUtf16(arguments[i]), out)) {
      std::string message = "This argument cannot be passed to the program (it holds a line break, begins with a "
                            "double quote, or holds a double quote and a blank): " + arguments[i];
      printLine(ByteView(message.data(), static_cast<int32_t>(message.size()), false));
      return false;
    }
  }
  return true;
}

String* mergeCommandLine(WideView tail, WideView embedded) {
  if (embedded.text == nullptr || embedded.length <= 0) return new String(tail.text, tail.length);
  TextBuffer out;
  int32_t at = skipBlanks(tail.text, 0, tail.length);
  if (tail.text != nullptr && opensSplitForm(tail.text, at, tail.length)) {
    appendSplitForm(out, tail.text, at, tail.length, embedded);
  } else {
    out.appendWide(embedded.text, embedded.length);
    out.appendWide(&kBlank, 1);
    out.appendWide(tail.text, tail.length);
  }
  return out.toString();
}

String* loadEmbeddedCommandLine() {
  // Only the executable's own resources count, never those of the modules
  // handed to the entry.
  ResourceData* resource = findFirstResource(u"CommandLine", u"Text", GetModuleHandleW(nullptr));
  if (resource == nullptr) return nullptr;
  int32_t size = resource->size();
  const uint8_t* bytes = resource->data();
  String* text = size > 0 && bytes != nullptr ? new String(reinterpret_cast<const char*>(bytes), size, true) : nullptr;
  resource->dropRef();
  return text;
}

String* buildCommandLine(WideView tail) {
  String* embedded = loadEmbeddedCommandLine();
  String* merged = mergeCommandLine(tail, embedded != nullptr ? embedded->wideView() : WideView());
  dropRefOf(embedded);
  return merged;
}

}  // namespace ixo
