#include "win32/dialogs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "message_box_recorder.h"

namespace {

TEST(Win32MessageBox, RecordsBoxesAndAnswersFromTheScript) {
  MessageBoxRecorder recorder({IDYES, IDNO});
  // The script answers boxes in order. Once its two answers are used up, the third box gets IDOK.
  EXPECT_EQ(MessageBoxW(nullptr, u"Continue?", u"Question", MB_YESNO | MB_SETFOREGROUND), IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, u"Again?", nullptr, MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, u"Done", MB_OK), IDOK);
  std::vector<win32::RecordedMessageBox> boxes = recorder.boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, u"Question");
  EXPECT_EQ(boxes[0].text, u"Continue?");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_SETFOREGROUND);
  // A null caption is recorded as "Error", and a null text as an empty string.
  EXPECT_EQ(boxes[1].caption, u"Error");
  EXPECT_EQ(boxes[2].text, u"");
}

TEST(Win32MessageBox, BeepsAreRecordedAndSucceed) {
  MessageBoxRecorder recorder;
  EXPECT_TRUE(MessageBeep(0xFFFFFFFFu));
  EXPECT_TRUE(MessageBeep(MB_ICONWARNING));
  EXPECT_EQ(recorder.beeps(), (std::vector<UINT>{0xFFFFFFFFu, MB_ICONWARNING}));
}

TEST(Win32MessageBox, HeadlessBoxesGoToStandardError) {
  char path[] = "/tmp/ixo-message-box-XXXXXX";
  int capture = mkstemp(path);
  ASSERT_GE(capture, 0);
  int saved = dup(2);
  // Standard error goes to the temporary file and is restored before any assertion, so failures
  // still print. pread from offset 0 then reads what the box wrote.
  dup2(capture, 2);
  int answer = MessageBoxW(nullptr, u"Disk \u00e9t\u00e9 full", u"Ixo", MB_OKCANCEL);
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(answer, IDOK);
  char text[64] = {};
  ASSERT_GT(pread(capture, text, sizeof text - 1, 0), 0);
  // The line is "caption: text" in UTF-8, so each é from the UTF-16 text becomes two bytes.
  EXPECT_EQ(std::string(text), "Ixo: Disk \xc3\xa9t\xc3\xa9 full\n");
  close(capture);
  unlink(path);
}

}  // namespace
