/*
 * Runs each message box and beep one of three ways, checked in this order: recorded for tests
 * through serviceSeams() while recordMessageBoxes is set, shown as a modal window by a display
 * back-end, or written as a single line to standard error.
 */
#include "win32/dialogs.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "win32/gui/backend.h"
#include "win32/gui/message_box.h"
#include "win32/service_seams.h"
#include "win32/unicode.h"

namespace {

// Loops because write may take only part of the text. An interrupted write is retried; any other
// failure, or a write of zero bytes, silently drops the rest.
void writeToStandardError(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(2, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<size_t>(put);
  }
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::u16string title = caption == nullptr ? u"Error" : caption;
  std::u16string body = text == nullptr ? u"" : text;
  win32::ServiceSeams& seams = win32::serviceSeams();
  {
    std::lock_guard<std::mutex> guard(seams.messageBoxLock);
    if (seams.recordMessageBoxes) {
      seams.messageBoxes.push_back({title, body, type});
      // Scripted answers are used oldest first; once they run out, every recorded box answers
      // IDOK.
      if (seams.scriptedAnswers.empty()) return IDOK;
      int answer = seams.scriptedAnswers.front();
      seams.scriptedAnswers.erase(seams.scriptedAnswers.begin());
      return answer;
    }
  }
  if (win32::gui::backend().kind() == win32::gui::BackendKind::display) {
    return win32::gui::runMessageBox(owner, body, title, type);
  }
  writeToStandardError(win32::toUtf8(title) + ": " + win32::toUtf8(body) + "\n");
  return IDOK;
}

BOOL MessageBeep(UINT type) {
  win32::ServiceSeams& seams = win32::serviceSeams();
  {
    std::lock_guard<std::mutex> guard(seams.messageBoxLock);
    // Recording does not silence the beep: the back-end's bell rings either way.
    if (seams.recordMessageBoxes) seams.beeps.push_back(type);
  }
  win32::gui::backend().bell();
  return TRUE;
}
