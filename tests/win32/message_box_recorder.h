// While a MessageBoxRecorder lives, MessageBoxW records each box instead of
// printing it and answers from the recorder's script (IDOK once the script
// is used up), and records MessageBeep's types. Recording ends with the recorder, even when a test fails.
#pragma once
#include <mutex>
#include <utility>
#include <vector>

#include "win32/service_seams.h"

class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(std::vector<int> answers = {}) {
    win32::ServiceSeams& seams = win32::serviceSeams();
    std::lock_guard<std::mutex> guard(seams.messageBoxLock);
    seams.recordMessageBoxes = true;
    seams.scriptedAnswers = std::move(answers);
    seams.messageBoxes.clear();
    seams.beeps.clear();
  }
  ~MessageBoxRecorder() {
    win32::ServiceSeams& seams = win32::serviceSeams();
    std::lock_guard<std::mutex> guard(seams.messageBoxLock);
    seams.recordMessageBoxes = false;
    seams.scriptedAnswers.clear();
    seams.messageBoxes.clear();
    seams.beeps.clear();
  }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  // The boxes shown so far, oldest first.
  std::vector<win32::RecordedMessageBox> boxes() const {
    win32::ServiceSeams& seams = win32::serviceSeams();
    std::lock_guard<std::mutex> guard(seams.messageBoxLock);
    return seams.messageBoxes;
  }
  // The types of the beeps made so far, oldest first.
  std::vector<UINT> beeps() const {
    win32::ServiceSeams& seams = win32::serviceSeams();
    std::lock_guard<std::mutex> guard(seams.messageBoxLock);
    return seams.beeps;
  }
};
