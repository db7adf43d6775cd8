#include "vm/start/program_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../win32/directory_image.h"
#include "vm/base/word_orders.h"
#include "vm/start/launcher.h"
#include "win32/module_resources.h"
#include "win32/seams.h"
#include "win32/win32.h"

namespace {

std::u16string merged(const char16_t* tail, const char16_t* embedded) {
  ixo::String* result = ixo::mergeCommandLine(ixo::WideView(tail), ixo::WideView(embedded));
  std::u16string text(result->wideChars(), result->charCount());
  result->dropRef();
  return text;
}

// Extra blanks are harmless (the launcher splits at blanks), so the merge
// is compared with runs of blanks folded.
std::u16string folded(std::u16string text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u' ' && !out.empty() && out.back() == u' ') continue;
    out += c;
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

}  // namespace

// The arguments the launcher's splitter reads back from the tail.
std::vector<std::u16string> launcherArguments(std::u16string tail) {
  std::vector<WCHAR*> pointers(static_cast<size_t>(ixo::splitArguments(tail.data(), nullptr)));
  ixo::splitArguments(tail.data(), pointers.data());
  std::vector<std::u16string> arguments;
  for (WCHAR* argument : pointers) arguments.emplace_back(argument);
  return arguments;
}

// Every argument that has a form the launcher reads back arrives whole; the
// program's own path never reaches the tail, quotes and all.
TEST(ProgramEntry, TheTailReadsBackAsTheProcessArguments) {
  const std::vector<std::string> passing = {
      "Main", "two words", "", "say\"hi\"", "a\\b\\", "'single quoted'", "tab\there", "\u00e9t\u00e9", "end\"", "-Xms", "4m",
  };
  std::vector<std::string> process = {"/opt/it's \"my\" apps/ixo"};
  process.insert(process.end(), passing.begin(), passing.end());
  win32::setProcessArguments(process);
  ixo::TextBuffer out;
  EXPECT_TRUE(ixo::getCommandLineTail(out));
  std::vector<std::u16string> expected;
  for (const std::string& argument : passing) expected.push_back(win32::toUtf16(argument));
  EXPECT_EQ(launcherArguments(std::u16string(out.text(), out.length - 1)), expected);

  // Without the wide function the narrow command line serves.
  win32::testSeams().wideNotImplemented = true;
  ixo::TextBuffer narrow;
  EXPECT_TRUE(ixo::getCommandLineTail(narrow));
  win32::testSeams().wideNotImplemented = false;
  EXPECT_EQ(launcherArguments(std::u16string(narrow.text(), narrow.length - 1)), expected);

  win32::setProcessArguments({"ixo"});
  ixo::TextBuffer none;
  EXPECT_TRUE(ixo::getCommandLineTail(none));
  EXPECT_EQ(none.length, 1);
  win32::setProcessArguments({});
}

// The splitter stops at a line break and has no escapes: such arguments
// stop the start instead of reaching the program changed.
TEST(ProgramEntry, ArgumentsWithoutALauncherFormAreRefused) {
  for (const char* argument : {"say \"hi\" now", "\"quoted\"", "\"", "two\nlines", "cr\r"}) {
    win32::setProcessArguments({"ixo", "Main", argument});
    ixo::TextBuffer out;
    EXPECT_FALSE(ixo::getCommandLineTail(out)) << argument;
  }
  win32::setProcessArguments({});
}

TEST(ProgramEntry, EmbeddedCommandLineMerge) {
  struct Case {
    const char16_t* embedded;
    const char16_t* tail;
    const char16_t* result;
  } cases[] = {
      {nullptr, u"x y", u"x y"},
      {u"", u"x y", u"x y"},
      {u"A B", u"x y", u"A B x y"},
      {u"A B", u"", u"A B"},
      {u"A B", u"-+ -Xmx 8m -- Main z", u"-Xmx 8m A B Main z"},
      {u"A B", u"  /+ -Xmx 8m /- Main z", u"-Xmx 8m A B Main z"},
      {u"A B", u"-+ -Xmx 8m", u"-Xmx 8m A B"},
      {u"A B", u"-+ -Xmx 8m --   ", u"-Xmx 8m A B"},
      {u"A", u"-+", u"A -+"},
      {u"A", u"/+ \"dir with -- blank\" -- Main", u"\"dir with -- blank\" A Main"},
      {u"A", u"-+ 'single -- quoted' x", u"'single -- quoted' x A"},
      // A marker glued to more text is an ordinary token.
      {u"A", u"-+ --x y", u"--x y A"},
  };
  for (const Case& c : cases) EXPECT_EQ(folded(merged(c.tail, c.embedded)), c.result) << win32::toUtf8(c.tail);
}

TEST(ProgramEntry, TheExecutablesCommandLineResourceIsMerged) {
  auto built = [](const std::string& resources) {
    win32::setModuleResources(nullptr, reinterpret_cast<const uint8_t*>(resources.data()),
                              static_cast<uint32_t>(resources.size()));
    ixo::String* line = ixo::buildCommandLine(ixo::WideView(u"x y"));
    win32::setModuleResources(nullptr, nullptr, 0);
    std::u16string text(line->wideChars(), line->charCount());
    line->dropRef();
    return text;
  };
  EXPECT_EQ(folded(built(directoryImage({{"TEXT/COMMANDLINE", "-k Caf\xC3\xA9"}}))), u"-k Caf\u00E9 x y");
  EXPECT_EQ(built(directoryImage({{"TEXT/COMMANDLINE", ""}})), u"x y") << "an empty resource counts as none";
  EXPECT_EQ(built(directoryImage({{"TEXT/OTHER", "A"}})), u"x y");
}

TEST(ProgramEntry, UnsplitMergeKeepsTheTailAsItIs) {
  EXPECT_EQ(merged(u"  x", u"A"), u"A   x");
}

TEST(ProgramEntry, WordOrderFlagsAreLowWordFirstHere) {
  ixo::setWordOrderFlags();
  EXPECT_EQ(ixo::wordOrders().doubleWord, 0u);
  EXPECT_EQ(ixo::wordOrders().longWord, 0u);
}
