#include "vm/pending_exception.h"

#include <cstring>

#include "vm/class_record.h"

namespace ixo {

namespace {

struct PendingSlot {
  bool pending = false;
  PendingFailure failure;
};

PendingSlot& slot() {
  static PendingSlot* instance = new PendingSlot;
  return *instance;
}

bool sameText(ByteView a, ByteView b) {
  return a.length == b.length && (a.length == 0 || std::memcmp(a.text, b.text, a.length) == 0);
}

void record(ByteView className, ByteView message) {
  PendingSlot& pending = slot();
  pending.failure.className.assign(className.text, className.length);
  pending.failure.message.assign(message.text == nullptr ? "" : message.text, message.length);
  pending.pending = true;
}

}  // namespace

void raisePending(ByteView className, ByteView message) {
  if (findClass(className, 0) != nullptr) {
    record(className, message);
    return;
  }
  if (exceptionPending()) return;
  if (sameText(className, kNoClassDefFoundError)) {
    record(className, message);
    return;
  }
  raisePending(kNoClassDefFoundError, className);
}

bool exceptionPending() { return slot().pending; }

const PendingFailure& pendingFailure() { return slot().failure; }

void clearPendingException() {
  PendingSlot& pending = slot();
  pending.pending = false;
  pending.failure = PendingFailure{};
}

}  // namespace ixo
