/*
 * Tests the shell services, each against files in a scratch directory. The link-suffix test checks
 * appendLnkSuffix. The shortcut tests write a shortcut to a scratch file with createShortcut and
 * parse the bytes back with win32::readShellLink. The mail tests reset the mail binding and the
 * outbox variable around each case and read back the .eml files that sendMail writes. The opening
 * tests launch a shell-script recorder through shellExecuteFile and compare the arguments it
 * writes to args.txt.
 */
#include "platform/shell_services.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../win32/scratch_directory.h"
#include "win32/handle_table.h"
#include "win32/libraries.h"
#include "win32/shell.h"
#include "win32/shell_link.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

std::u16string messageOf(IoError* error) {
  return error == nullptr || error->message == nullptr ? u"<none>" : std::u16string(error->message->wideChars());
}

// The caller holds the new String's reference; send drops the two it keeps.
String* newString(const std::string& text) {
  std::u16string wide = win32::toUtf16(text);
  return new String(wide.data(), static_cast<int32_t>(wide.size()));
}

// Passes the size explicitly, so embedded NULs stay in the view; the string must outlive the view.
WideView viewOf(const std::u16string& text) {
  return WideView(text.c_str(), static_cast<int32_t>(text.size()), true);
}

// ---- Link names ----

TEST(ShellServices, TheLinkSuffixIsAddedOnlyWhenMissing) {
  struct Case {
    std::u16string path;
    int32_t flags;
    std::u16string expected;
  };
  // The suffix test ignores case (".LNK" and ".Lnk" are kept) and looks inside a surrounding quote
  // pair, putting the suffix before the closing quote. Only a final ".lnk" counts: "/a/b.lnkx"
  // gains one, and "/a/lnk" gains one because it has no dot. kShortcutKeepLinkPath leaves the path
  // untouched.
  const Case cases[] = {
      {u"/a/b", 0, u"/a/b.lnk"},
      {u"/a/b.LNK", 0, u"/a/b.LNK"},
      {u"/a/b.Lnk", 0, u"/a/b.Lnk"},
      {u"\"/a/b.lnk\"", 0, u"\"/a/b.lnk\""},
      {u"\"/a/b\"", 0, u"\"/a/b.lnk\""},
      {u"/a/b.lnkx", 0, u"/a/b.lnkx.lnk"},
      {u"/a/lnk", 0, u"/a/lnk.lnk"},
      {u"/a/b", kShortcutKeepLinkPath, u"/a/b"},
  };
  for (const Case& c : cases) {
    TextBuffer buffer;
    appendLnkSuffix(buffer, c.flags, viewOf(c.path));
    EXPECT_EQ(std::u16string(buffer.text()), c.expected) << win32::toUtf8(c.path);
  }
  // Only the appended path is tested: text already in the buffer is kept.
  TextBuffer buffer;
  // The buffer already ends in ".lnk", yet "/y" still gains one, so only the appended view is
  // examined.
  buffer.appendWide(u"x.lnk", 5);
  appendLnkSuffix(buffer, 0, WideView(u"/y"));
  EXPECT_EQ(std::u16string(buffer.text()), u"x.lnk/y.lnk");
}

// ---- Shortcuts ----

class ShellShortcuts : public ::testing::Test {
 protected:
  // The target file must exist in the scratch directory before any shortcut to it is written.
  void SetUp() override { scratch.write("tool", "#"); }

  // Writes a shortcut to the tool and reads it back.
  win32::ShellLinkData shortcut(StringTable* options, const std::u16string& target, IoError** error = nullptr) {
    // The path has no suffix, so with flags 0 the shortcut is saved as link.lnk, which is the file
    // read back below.
    std::u16string linkPath = scratch.wide("link");
    EXPECT_EQ(createShortcut(viewOf(target), WideView(u"-v two"), viewOf(linkPath), options, 0, error), 0);
    std::ifstream in(scratch.path("link.lnk"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    win32::ShellLinkData link;
    // A parse failure is reported, but the link is still returned, so the field checks that follow
    // show what was read.
    EXPECT_TRUE(win32::readShellLink(bytes, link));
    return link;
  }

  ScratchDirectory scratch;
};

TEST_F(ShellShortcuts, WritesTheTargetArgumentsAndOptions) {
  StringTable options;
  // Option keys match exactly: "description" is used, while "Hotkey" differs in case from the
  // hotkey key, so it is ignored and the hotkey stays 0.
  options.putText(WideView(u"description"), u"My tool", -1);
  options.putText(WideView(u"Hotkey"), u"C-F1", -1);  // keys are exact: not a hot key
  win32::ShellLinkData link = shortcut(&options, scratch.wide("tool"));
  EXPECT_EQ(link.target, scratch.wide("tool"));
  // Without a workingdirectory option, the target's own directory is used.
  EXPECT_EQ(link.workingDirectory, scratch.wide());
  EXPECT_EQ(link.arguments, u"-v two");
  EXPECT_EQ(link.description, u"My tool");
  EXPECT_EQ(link.relativePath, u"./tool");
  EXPECT_EQ(link.hotkey, 0);

  // A later call rewrites link.lnk, and an explicit workingdirectory option replaces the target's
  // directory.
  options.putText(WideView(u"workingdirectory"), u"/elsewhere", -1);
  EXPECT_EQ(shortcut(&options, scratch.wide("tool")).workingDirectory, u"/elsewhere");
}

TEST_F(ShellShortcuts, TheWorkingDirectoryComesFromTheTarget) {
  struct Case {
    std::u16string target;
    std::u16string directory;
  };
  // A target in the root gives "/" rather than an empty directory, and backslashes come out as
  // forward slashes.
  const Case cases[] = {
      {u"/opt/app/prog", u"/opt/app"},
      {u"/prog", u"/"},
      {u"C:\\apps\\prog", u"C:/apps"},
      // A NUL ends the target; the quote before it comes back after the
      // directory (and the shell link drops the quote pair).
      {std::u16string(u"\"/opt/my app/prog\"\0-x", 21), u"/opt/my app"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortcut(nullptr, c.target).workingDirectory, c.directory) << win32::toUtf8(c.target);
  }
}

TEST_F(ShellShortcuts, OnlyFunctionKeysMakeAHotKey) {
  struct Case {
    const char16_t* text;
    WORD hotkey;
  };
  // The low byte is the key code, running from 112 for F1 to 135 for F24, so F5 gives 112 + 4 =
  // 116. Letters before the dash set modifiers in the high byte: C, A, S (in either case) and E; Q
  // adds nothing. Any other key, trailing text, a number outside 1 to 24, a missing number or a
  // negative number gives 0.
  const Case cases[] = {
      {u"CA-F5", (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 116},
      {u"F1", 112},
      {u"f24", 135},
      {u"s-F12", HOTKEYF_SHIFT << 8 | 123},
      {u"EQ-F2", HOTKEYF_EXT << 8 | 113},
      {u"S-X", 0},
      {u"F1x", 0},
      {u"F99999", 0},
      {u"F0", 0},
      {u"F25", 0},
      {u"F", 0},
      {u"C-", 0},
      {u"F-1", 0},
  };
  for (const Case& c : cases) {
    StringTable options;
    options.putText(WideView(u"hotkey"), c.text, -1);
    EXPECT_EQ(shortcut(&options, scratch.wide("tool")).hotkey, c.hotkey) << win32::toUtf8(c.text);
  }
}

TEST_F(ShellShortcuts, AFailedSaveReportsIt) {
  IoError* error = nullptr;
  // The parent directory does not exist, so the save fails.
  std::u16string linkPath = scratch.wide("missing/link");
  EXPECT_EQ(createShortcut(WideView(u"/bin/true"), WideView(), viewOf(linkPath), nullptr, 0, &error), -1);
  EXPECT_EQ(messageOf(error), u"Could not create shortcut.");
  dropRefOf(error);
  // A null error slot must still give -1, with nothing to report into.
  EXPECT_EQ(createShortcut(WideView(u"/bin/true"), WideView(), viewOf(linkPath), nullptr, 0, nullptr), -1);
}

// A NUL would cut the arguments or a name short: nothing is written (the
// target ends at a NUL, above).
TEST_F(ShellShortcuts, ANulInANameWritesNothing) {
  // Two characters: a NUL followed by x.
  const std::u16string nul(u"\0x", 2);
  const std::u16string tool = scratch.wide("tool");
  const std::u16string link = scratch.wide("link");
  struct Case {
    std::u16string target;
    std::u16string arguments;
    std::u16string linkPath;
    std::u16string directory;
  } cases[] = {
      {tool, u"-v" + nul, link, u"/elsewhere"},
      {tool, u"", link + nul, u"/elsewhere"},
      {tool, u"", link, u"/elsewhere" + nul},
  };
  for (const Case& c : cases) {
    StringTable options;
    // The explicit length keeps the NUL inside the option text.
    options.putText(WideView(u"workingdirectory"), c.directory.data(), static_cast<int32_t>(c.directory.size()));
    IoError* error = nullptr;
    EXPECT_EQ(createShortcut(viewOf(c.target), viewOf(c.arguments), viewOf(c.linkPath), &options, 0, &error), -1);
    EXPECT_EQ(messageOf(error), u"Could not create shortcut.");
    dropRefOf(error);
    // Neither the suffixed link nor a file named after the text before the NUL may appear.
    EXPECT_FALSE(std::filesystem::exists(scratch.path("link.lnk")));
    EXPECT_FALSE(std::filesystem::exists(scratch.path("link")));
  }
}

// ---- Mail ----

// Each test starts with the mail library unbound, found in the build
// directory, and the outbox setting as the test makes it.
class ShellMail : public ::testing::Test {
 protected:
  // Clearing the binding makes each test's first sendMail the binding attempt, which later calls
  // reuse.
  void SetUp() override {
    mailBinding() = MailBinding{};
    unsetenv("IXO_MAIL_OUTBOX");
    win32::setSystemLibraryDirectory(IXO_BUILD_DIR);
  }
  void TearDown() override {
    mailBinding() = MailBinding{};
    unsetenv("IXO_MAIL_OUTBOX");
    // An empty directory clears the library directory for later suites.
    win32::setSystemLibraryDirectory("");
  }

  // The final 1 overwrites any earlier value.
  void useOutbox() { setenv("IXO_MAIL_OUTBOX", scratch.path("outbox").c_str(), 1); }

  std::vector<std::string> outboxFiles() {
    std::vector<std::string> names;
    std::error_code ignored;
    // The error_code overload turns a missing outbox into an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path("outbox"), ignored)) {
      names.push_back(entry.path().filename());
    }
    return names;
  }

  bool send(const std::string& subject, const std::vector<std::string>& to, const std::vector<std::string>& files,
            int32_t flags = 0, IoError** error = nullptr) {
    String* subjectText = newString(subject);
    String* text = newString("Hello,\nsee attached.\n");
    RefVector recipients;
    for (const std::string& address : to) recipients.add(newString(address));
    RefVector attachments;
    for (const std::string& file : files) attachments.add(newString(file));
    bool sent = sendMail(subjectText, text, flags, error, &recipients, &attachments);
    // Only the subject and body Strings are dropped here; the recipient and attachment Strings
    // stay in their vectors.
    subjectText->dropRef();
    text->dropRef();
    return sent;
  }

  ScratchDirectory scratch;
};

TEST_F(ShellMail, WithoutTheSettingTheLibraryDoesNotLoad) {
  IoError* error = nullptr;
  EXPECT_FALSE(send("s", {"a@example.org"}, {}, 0, &error));
  EXPECT_EQ(messageOf(error), u"Could not load MAPI32.DLL on this system.");
  useOutbox();  // too late: the first attempt decides
  EXPECT_FALSE(send("s", {"a@example.org"}, {}, kMailTestOnly, &error));
  // The remembered failure now gives a shorter text than the first attempt did, and nothing is
  // retried.
  EXPECT_EQ(messageOf(error), u"Could not load MAPI on this system.");
  dropRefOf(error);
  EXPECT_TRUE(outboxFiles().empty());
}

TEST_F(ShellMail, ALibraryWithoutTheEntryIsReported) {
  // A library that loads but has no MAPISendMail entry is placed under the MAPI32.DLL name in the
  // searched directory.
  std::filesystem::copy_file(std::string(IXO_BUILD_DIR) + "/library_probe.dll", scratch.path("MAPI32.DLL"));
  win32::setSystemLibraryDirectory(scratch.path());
  useOutbox();
  IoError* error = nullptr;
  EXPECT_FALSE(send("s", {"a@example.org"}, {}, kMailTestOnly, &error));
  EXPECT_EQ(messageOf(error), u"Could not locate MAPISendMail in the DLL.");
  // The missing entry is reported once; the next call only sees that binding failed.
  EXPECT_FALSE(send("s", {"a@example.org"}, {}, kMailTestOnly, &error));
  EXPECT_EQ(messageOf(error), u"Could not load MAPI on this system.");
  dropRefOf(error);
}

// kMailTestOnly succeeds once the entry is bound, without writing a message.
TEST_F(ShellMail, TheTestFlagOnlyBinds) {
  useOutbox();
  EXPECT_TRUE(send("s", {"a@example.org"}, {}, kMailTestOnly));
  EXPECT_NE(mailBinding().sendMail, nullptr);
  EXPECT_TRUE(outboxFiles().empty());
}

TEST_F(ShellMail, AMessageLandsInTheOutbox) {
  useOutbox();
  // Ten bytes including a NUL and 0xFF, so the attachment must go out as base64.
  scratch.write("report.bin", std::string("\x00\x01\xFFpayload", 10));
  IoError* error = nullptr;
  // A leading "SMTP:" is removed from a recipient, and the text after the file path is the name
  // the file is sent under. kMailShowDialog still writes to the outbox.
  ASSERT_TRUE(send("Monthly report", {"a@example.org", "SMTP:b@example.org"},
                   {scratch.path("report.bin"), "report 1.bin", scratch.path("ignored")}, kMailShowDialog, &error))
      << win32::toUtf8(messageOf(error));
  std::vector<std::string> files = outboxFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(files[0].size() - 4), ".eml");
  std::string message = scratch.read("outbox/" + files[0]);
  // rfind at position 0 checks the prefix: recipients are folded onto a continuation line and the
  // Date header follows the Subject.
  EXPECT_EQ(message.rfind("To: a@example.org,\r\n b@example.org\r\nSubject: Monthly report\r\nDate: ", 0), 0u)
      << message;
  // The message carries no From field.
  EXPECT_EQ(message.find("From:"), std::string::npos);
  EXPECT_NE(message.find("\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary="), std::string::npos);
  // Body line ends are converted from \n to \r\n.
  EXPECT_NE(message.find("Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
                         "Hello,\r\nsee attached.\r\n"),
            std::string::npos);
  EXPECT_NE(message.find("Content-Disposition: attachment; filename=\"report 1.bin\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n\r\nAAH/cGF5bG9hZA==\r\n"),
            std::string::npos);
}

// An attachment path holding a NUL would attach the file before it.
TEST_F(ShellMail, AnAttachmentPathHoldingANulSendsNothing) {
  useOutbox();
  scratch.write("report.bin", "payload");
  IoError* error = nullptr;
  // The NUL-cut path names a file that exists, yet the whole send fails and nothing is written.
  EXPECT_FALSE(send("s", {"a@example.org"}, {scratch.path("report.bin") + std::string("\0junk", 5), "report.bin"}, 0,
                    &error));
  EXPECT_EQ(messageOf(error), u"Could not send the e-mail message.");
  dropRefOf(error);
  EXPECT_TRUE(outboxFiles().empty());
}

// Header texts with line breaks would let a caller add header fields of
// its own: such messages are refused whole, never written.
TEST_F(ShellMail, LineBreaksInHeaderTextsAreRefused) {
  useOutbox();
  IoError* error = nullptr;
  EXPECT_FALSE(send("Hi\r\nBcc: victim@example.org", {"a@example.org"}, {}, 0, &error));
  EXPECT_EQ(messageOf(error), u"Could not send the e-mail message.");
  EXPECT_FALSE(send("Hi", {"a@example.org\nBcc: victim@example.org"}, {}, 0, &error));
  // An empty recipient list is refused as well.
  EXPECT_FALSE(send("Hi", {}, {}, 0, &error)) << "no recipient";
  dropRefOf(error);
  EXPECT_TRUE(outboxFiles().empty());
}

// ---- Opening files ----

class ShellOpen : public ::testing::Test {
 protected:
  // Restores the default opener for later tests.
  void TearDown() override { win32::setShellOpener(""); }

  // A test program that writes its arguments, one a line in brackets, to
  // args.txt in its working directory and ends with the code.
  std::string recorder(const std::string& name, int code) {
    // Each argument is bracketed, so empty or space-holding arguments stay visible. args.txt lands
    // in the working directory handed to shellExecuteFile.
    scratch.write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.txt\nexit " +
                            std::to_string(code) + "\n");
    // The script must be executable to run directly as the file.
    chmod(scratch.path(name).c_str(), 0755);
    return scratch.path(name);
  }

  static int32_t waitForEnd(ChildProcess* child) {
    // Stays -2 if waitFor never fills in a code.
    int32_t code = -2;
    bool interrupted;
    EXPECT_TRUE(child->waitFor(10000, code, interrupted));
    return code;
  }

  ScratchDirectory scratch;
};

TEST_F(ShellOpen, AnExecutableRunsWithItsParametersSplit) {
  std::u16string program = win32::toUtf16(recorder("tool", 5));
  ChildProcess* child = nullptr;
  // The parameters are split like a command line: the quoted pair becomes one argument, and
  // "$(x);y" arrives literally, unexpanded. The capitalised verb "Open" is accepted.
  ASSERT_TRUE(shellExecuteFile(viewOf(program), WideView(u"Open"), WideView(u"one \"two three\" $(x);y"),
                               viewOf(scratch.wide()), &child, nullptr));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(waitForEnd(child), 5);
  child->dropRef();
  EXPECT_EQ(scratch.read("args.txt"), "[one]\n[two three]\n[$(x);y]\n");

  // Without a process slot the handle is closed. Watcher threads of
  // earlier children may still be closing their events meanwhile.
  size_t handles = win32::openHandleCount();
  ASSERT_TRUE(shellExecuteFile(WideView(u"/bin/true"), WideView(), WideView(), WideView(), nullptr, nullptr));
  // Compared with <= because watcher threads of earlier children may close handles meanwhile.
  EXPECT_LE(win32::openHandleCount(), handles);
}

TEST_F(ShellOpen, ADocumentGoesToTheOpenerAsOneArgument) {
  // A document that is not run directly goes to the opener; its name holds shell characters that
  // must not be interpreted.
  win32::setShellOpener(recorder("opener", 0));
  scratch.write("notes; $(x).txt", "text");
  std::u16string document = scratch.wide("notes; $(x).txt");
  ChildProcess* child = nullptr;
  ASSERT_TRUE(shellExecuteFile(viewOf(document), WideView(u""), WideView(u"ignored"), viewOf(scratch.wide()), &child,
                               nullptr));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(waitForEnd(child), 0);
  child->dropRef();
  // Only the full document path arrives; the "ignored" parameters are not passed to the opener.
  EXPECT_EQ(scratch.read("args.txt"), "[" + scratch.path("notes; $(x).txt") + "]\n");
}

TEST_F(ShellOpen, FailuresCarryTheSystemText) {
  struct Case {
    std::u16string file;
    const char16_t* verb;
    std::u16string text;
  };
  scratch.write("notes.txt", "text");
  // An opener that cannot run makes opening an existing document fail with the no-association
  // text, with the default verb just as with print.
  win32::setShellOpener("ixo-no-such-opener");
  const std::u16string noAssociation = u"No application is associated with the specified file for this operation.";
  const Case cases[] = {
      {scratch.wide("missing.txt"), nullptr, u"The system cannot find the file specified."},
      {scratch.wide("notes.txt"), u"print", noAssociation},
      {scratch.wide("notes.txt"), nullptr, noAssociation},
  };
  for (const Case& c : cases) {
    IoError* error = nullptr;
    ChildProcess* child = nullptr;
    EXPECT_FALSE(shellExecuteFile(viewOf(c.file), WideView(c.verb), WideView(), WideView(), &child, &error));
    // On failure the child slot stays null.
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(messageOf(error), c.text);
    dropRefOf(error);
  }
}

// Each text would reach the system cut short at its NUL: nothing runs.
TEST_F(ShellOpen, ANulInAnyTextRunsNothing) {
  const std::u16string nul(u"\0x", 2);
  const std::u16string program = win32::toUtf16(recorder("tool", 0));
  const std::u16string directory = scratch.wide();
  struct Case {
    std::u16string file;
    std::u16string verb;
    std::u16string parameters;
    std::u16string directory;
  } cases[] = {
      {program + nul, u"open", u"one", directory},
      {program, u"open" + nul, u"one", directory},
      {program, u"open", u"one" + nul, directory},
      {program, u"open", u"one", directory + nul},
  };
  for (const Case& c : cases) {
    IoError* error = nullptr;
    ChildProcess* child = nullptr;
    EXPECT_FALSE(shellExecuteFile(viewOf(c.file), viewOf(c.verb), viewOf(c.parameters), viewOf(c.directory), &child,
                                  &error));
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(messageOf(error), u"The filename, directory name, or volume label syntax is incorrect.");
    dropRefOf(error);
  }
  // The recorder never ran, since it would have created args.txt.
  EXPECT_FALSE(std::filesystem::exists(scratch.path("args.txt")));
}

}  // namespace
}  // namespace ixo
