// The mail library as a caller of MAPISendMail sees it: the built
// MAPI32.DLL loaded by its path and called with hand-made messages.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../win32/scratch_directory.h"
#include "win32/mapi.h"

namespace {

class MailLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves every symbol while loading, so a library with unresolved references fails
    // here. RTLD_LOCAL keeps its symbols from resolving later loads.
    library = dlopen(IXO_BUILD_DIR "/MAPI32.DLL", RTLD_NOW | RTLD_LOCAL);
    // A failed load or lookup leaves sendMail null. SetUp turns that into a failure of every test,
    // carrying dlerror's text.
    if (library != nullptr) sendMail = reinterpret_cast<LPMAPISENDMAIL>(dlsym(library, "MAPISendMail"));
  }
  void SetUp() override {
    // An ASSERT in SetUp ends the test before its body runs, so no test calls through a null
    // pointer.
    ASSERT_NE(sendMail, nullptr) << dlerror();
    // The message files land in the directory this variable names; onlyMessage reads them from the
    // same place. Overwrite is 1 so the value always points into this test's own scratch
    // directory.
    setenv("IXO_MAIL_OUTBOX", scratch.path("outbox").c_str(), 1);
  }
  // Unset so no later test inherits a path into this test's scratch directory.
  void TearDown() override { unsetenv("IXO_MAIL_OUTBOX"); }

  // The session, window handle, flags and reserved argument are all 0. Without the MAPI_DIALOG
  // flag, no dialog is asked for.
  ULONG send(MapiMessage& message) { return sendMail(0, 0, &message, 0, 0); }

  // The one message in the outbox ("" when there is not exactly one file).
  std::string onlyMessage() {
    std::vector<std::filesystem::path> files;
    // The error code replaces the exception: a missing outbox gives an empty loop, so onlyMessage
    // returns "".
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path("outbox"), ignored)) {
      files.push_back(entry.path());
    }
    // Zero files and two or more both give "". A test expecting "" therefore also catches an
    // unexpected extra file.
    return files.size() == 1 ? scratch.read("outbox/" + files[0].filename().string()) : "";
  }

  static void* library;
  static LPMAPISENDMAIL sendMail;
  ScratchDirectory scratch;
};

// The static members are defined once here; both stay null until SetUpTestSuite runs.
void* MailLibrary::library = nullptr;
LPMAPISENDMAIL MailLibrary::sendMail = nullptr;

// Zero-initialised apart from the class and address. The const_cast is needed because the MAPI
// structure declares the field as a plain char pointer.
MapiRecipDesc recipient(ULONG recipientClass, const char* address) {
  MapiRecipDesc desc{};
  desc.ulRecipClass = recipientClass;
  desc.lpszAddress = const_cast<char*>(address);
  return desc;
}

// The recipients go in as Cc, To, Bcc, but the headers must come out as To, Cc, Bcc. rfind with
// position 0 matches only at the very start, so this checks that the message begins with these
// headers.
TEST_F(MailLibrary, RecipientClassesAndAnEncodedSubject) {
  MapiRecipDesc recipients[] = {recipient(MAPI_CC, "c@example.org"), recipient(MAPI_TO, "t@example.org"),
                                recipient(MAPI_BCC, "b@example.org")};
  MapiMessage message{};
  // The literal is split after \x9F because a hex escape takes every following hex digit; without
  // the split, the 'e' would be swallowed into the escape.
  message.lpszSubject = const_cast<char*>("Gr\xC3\xBC\xC3\x9F" "e");
  message.lpszNoteText = const_cast<char*>("Zeile\xC3\xA4\r\nzwei");
  message.nRecipCount = 3;
  message.lpRecips = recipients;
  ASSERT_EQ(send(message), SUCCESS_SUCCESS);
  std::string text = onlyMessage();
  EXPECT_EQ(text.rfind("To: t@example.org\r\nCc: c@example.org\r\nBcc: b@example.org\r\n"
                       "Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n",
                       0),
            0u)
      << text;
  // A body with only short lines goes as 8bit UTF-8 with its CRLFs kept. One more CRLF ends the
  // body.
  EXPECT_NE(text.find("Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                      "Zeile\xC3\xA4\r\nzwei\r\n"),
            std::string::npos);
}

TEST_F(MailLibrary, LongLinesGoAsBase64) {
  MapiRecipDesc to = recipient(MAPI_TO, "t@example.org");
  // At 1200 characters, the single line exceeds the 998-character limit, which forces base64. The
  // three bytes "xxx" encode as eHh4.
  std::string line(1200, 'x');
  MapiMessage message{};
  message.lpszNoteText = line.data();
  message.nRecipCount = 1;
  message.lpRecips = &to;
  ASSERT_EQ(send(message), SUCCESS_SUCCESS);
  std::string text = onlyMessage();
  EXPECT_NE(text.find("Content-Transfer-Encoding: base64\r\n\r\neHh4"), std::string::npos);
  // Every CRLF-terminated line is checked against 998 characters. Text after the last CRLF is not
  // checked.
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_LE(end - start, 998u);
  }
}

TEST_F(MailLibrary, RefusedMessagesLeaveNothing) {
  MapiRecipDesc good = recipient(MAPI_TO, "t@example.org");
  // 7 is none of the MAPI recipient classes.
  MapiRecipDesc badClass = recipient(7, "t@example.org");
  // An address that is only the "SMTP:" prefix, with nothing after it.
  MapiRecipDesc empty = recipient(MAPI_TO, "SMTP:");
  MapiFileDesc missing{};
  missing.lpszPathName = const_cast<char*>("/no/such/file");
  MapiFileDesc device{};
  // The file exists, so it is not "not found", yet it is still refused, as an open failure.
  device.lpszPathName = const_cast<char*>("/dev/zero");
  scratch.write("a.txt", "a");
  std::string attachment = scratch.path("a.txt");
  MapiFileDesc badName{};
  badName.lpszPathName = attachment.data();
  // A CR LF in the file name would start a new header line in the message.
  badName.lpszFileName = const_cast<char*>("a\r\nX-Injected: 1");
  struct Case {
    MapiRecipDesc* recipient;
    MapiFileDesc* file;
    const char* subject;
    ULONG code;
  };
  // Each case has one fault only, so the code it returns is tied to that fault. Tab in a subject
  // passes; the control character 0x7F does not.
  const Case cases[] = {
      {&badClass, nullptr, "s", MAPI_E_BAD_RECIPTYPE},
      {&empty, nullptr, "s", MAPI_E_INVALID_RECIPS},
      {&good, nullptr, "tab\tis fine but \x7F is not", MAPI_E_INVALID_MESSAGE},
      {&good, &missing, "s", MAPI_E_ATTACHMENT_NOT_FOUND},
      {&good, &device, "s", MAPI_E_ATTACHMENT_OPEN_FAILURE},
      {&good, &badName, "s", MAPI_E_INVALID_MESSAGE},
  };
  for (const Case& c : cases) {
    MapiMessage message{};
    message.lpszSubject = const_cast<char*>(c.subject);
    message.nRecipCount = 1;
    message.lpRecips = c.recipient;
    message.nFileCount = c.file != nullptr ? 1 : 0;
    message.lpFiles = c.file;
    EXPECT_EQ(send(message), c.code) << c.subject;
  }
  // None of the refused messages may leave a file behind.
  EXPECT_EQ(onlyMessage(), "");
  // Without the outbox variable, even a valid message fails with MAPI_E_FAILURE.
  unsetenv("IXO_MAIL_OUTBOX");
  MapiMessage message{};
  message.nRecipCount = 1;
  message.lpRecips = &good;
  EXPECT_EQ(send(message), MAPI_E_FAILURE) << "no outbox";
}

TEST_F(MailLibrary, NamesNeedingEscapesUseTheExtendedForm) {
  MapiRecipDesc to = recipient(MAPI_TO, "t@example.org");
  scratch.write("a.txt", "abc");
  std::string path = scratch.path("a.txt");
  MapiFileDesc file{};
  file.lpszPathName = path.data();
  file.lpszFileName = const_cast<char*>("caf\xC3\xA9 \"1\".txt");
  MapiMessage message{};
  message.nRecipCount = 1;
  message.lpRecips = &to;
  message.nFileCount = 1;
  message.lpFiles = &file;
  ASSERT_EQ(send(message), SUCCESS_SUCCESS);
  std::string text = onlyMessage();
  // The extended form percent-encodes UTF-8 bytes: é is C3 A9 and becomes %C3%A9, a space becomes
  // %20, and a double quote becomes %22.
  EXPECT_NE(text.find("filename*=UTF-8''caf%C3%A9%20%221%22.txt\r\n"), std::string::npos) << text;
  // The boundary of the header closes the message.
  size_t at = text.find("boundary=\"");
  ASSERT_NE(at, std::string::npos);
  // 10 is the length of boundary=", so this extracts the text between the quotes.
  std::string boundary = text.substr(at + 10, text.find('"', at + 10) - at - 10);
  // The closing delimiter is "--", the boundary, "--" and CRLF, which is 6 characters more than
  // the boundary. They must be the last bytes of the message.
  EXPECT_EQ(text.substr(text.size() - boundary.size() - 6), "--" + boundary + "--\r\n");
}

}  // namespace
