// libFuzzer target of the big-integer text parser: the class library's
// java.math.BigInteger(String, int), run by the machine's interpreter over
// the built class library (the directory classlib/ beside this program)
// with the machine's natives, so the parser's text reaches the big-integer
// natives (printing a value back divides by the radix's power, natively)
// with every size and digit pattern.
//
// One input: its first byte picks the radix (2 to 36), the rest is the text,
// one character per byte. For text of ASCII characters the outcome is
// checked against the parser's rules: text with an optional leading sign
// and at least one digit of the radix, nothing else, must parse and print
// back (toString with the radix) in its plain form (a '-' only for a value
// that is not 0, no leading zeros, lower-case letters); any other text must
// raise java/lang/NumberFormatException. Text with other characters must
// either raise NumberFormatException or print back to text that parses to
// the same print. Any other exception, or a mismatch, aborts.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_machine.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/heap.h"

namespace {

using ixo::ByteView;

[[noreturn]] void fail(const std::string& what) { ixo::fuzz::fail("big_integer_fuzzer", what); }

// The machine (fuzz_machine.h), set up once, and BigInteger's constructor
// and toString. A library method that reaches a missing native raises
// UnsatisfiedLinkError, which aborts, so the table cannot fall behind
// unnoticed.
class Machine {
 public:
  static Machine& get() {
    static Machine machine;
    return machine;
  }

  // new BigInteger(text, radix).toString(radix); the empty text when the
  // parser raised NumberFormatException.
  std::string parseAndPrint(const std::string& text, uint32_t radix) {
    uint32_t string = ixo::newStringFromBytes(text.data(), static_cast<int32_t>(text.size()));
    if (string == 0 || !ixo::pushNativeRoot(string)) fail("no memory for the text");
    uint32_t number = ixo::newInstance(bigInteger_);
    if (number == 0 || !ixo::pushNativeRoot(number)) fail("no memory for the number");
    const uint32_t constructorArgs[] = {number, string, radix};
    ixo::invokeMethod(bigInteger_, constructor_, constructorArgs, 3);
    std::string printed;
    if (!refused()) {
      const uint32_t printArgs[] = {number, radix};
      uint32_t result = 0;
      ixo::interpret(bigInteger_, toString_, printArgs, 2, &result);
      if (ixo::exceptionPending()) fail("toString raised " + ixo::pendingFailure().className);
      printed = ixo::narrowStringCopy(result);
      if (printed.empty()) fail("toString gave no text");
    }
    ixo::popNativeRoot();
    ixo::popNativeRoot();
    return printed;
  }

 private:
  Machine() {
    ixo::fuzz::startMachine("big_integer_fuzzer");
    bigInteger_ = ixo::findClass(ByteView("java/math/BigInteger"), 0);
    if (bigInteger_ == nullptr || ixo::exceptionPending()) fail("java/math/BigInteger cannot be loaded");
    constructor_ = const_cast<ixo::MethodRecord*>(
        ixo::findMethod(bigInteger_, ByteView("<init>"), ByteView("(Ljava/lang/String;I)V"), nullptr));
    toString_ = const_cast<ixo::MethodRecord*>(
        ixo::findMethod(bigInteger_, ByteView("toString"), ByteView("(I)Ljava/lang/String;"), nullptr));
    if (constructor_ == nullptr || toString_ == nullptr) fail("BigInteger lacks its methods");
  }

  // Whether the constructor raised NumberFormatException (cleared); any
  // other exception aborts.
  static bool refused() {
    if (!ixo::exceptionPending()) return false;
    if (ixo::pendingFailure().className != "java/lang/NumberFormatException") {
      fail("the parser raised " + ixo::pendingFailure().className + ": " + ixo::pendingFailure().message);
    }
    ixo::clearPendingException();
    return true;
  }

  ixo::ClassRecord* bigInteger_ = nullptr;
  ixo::MethodRecord* constructor_ = nullptr;
  ixo::MethodRecord* toString_ = nullptr;
};

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The plain form of ASCII text in the radix, or the empty text when the
// parser must refuse it.
std::string plainForm(const std::string& text, uint32_t radix) {
  size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (start == text.size()) return "";
  std::string digits;
  for (size_t i = start; i < text.size(); ++i) {
    int digit = digitValue(text[i]);
    if (digit >= static_cast<int>(radix)) return "";
    if (digits.empty() && digit == 0) continue;
    digits += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  if (digits.empty()) return "0";
  return text[0] == '-' ? "-" + digits : digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint32_t radix = 2 + data[0] % 35;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Machine& machine = Machine::get();
  const std::string printed = machine.parseAndPrint(text, radix);
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    if (printed != plainForm(text, radix)) {
      fail("\"" + text + "\" in radix " + std::to_string(radix) + " gave \"" + printed + "\"");
    }
  } else if (!printed.empty() && machine.parseAndPrint(printed, radix) != printed) {
    fail("\"" + printed + "\" does not read back in radix " + std::to_string(radix));
  }
  return 0;
}
