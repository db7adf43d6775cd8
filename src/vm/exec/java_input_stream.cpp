#include "vm/exec/java_input_stream.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/string.h"
#include "vm/base/class_library.h"
#include "vm/base/word_orders.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/threads/vm_lock.h"

namespace ixo {

namespace {

struct MethodName {
  ByteView name;
  ByteView descriptor;
};

using classlib::name;

// By JavaInputStream::Method: the language stream's methods.
constexpr MethodName kMethods[] = {
    {name("read"), name("([BII)I")},     {name("markSupported"), name("()Z")}, {name("mark"), name("(I)V")},
    {name("reset"), name("()V")},        {name("setPosition"), name("(J)V")},  {name("getPosition"), name("()J")},
    {name("getLength"), name("()J")},
};

constexpr const WCHAR* kReadErrorText = u"Error reading stream";

// Lets go of every hold this thread has on the VmLock for a scope (nothing
// when it has none), and takes them all back at its end.
class VmLockRelease {
 public:
  VmLockRelease() : count_(vmLock().releaseAll()) {}
  ~VmLockRelease() {
    if (count_ > 0) vmLock().reenter(count_);
  }
  VmLockRelease(const VmLockRelease&) = delete;
  VmLockRelease& operator=(const VmLockRelease&) = delete;

 private:
  int32_t count_;
};

}  // namespace

JavaInputStream::JavaInputStream(uint32_t object) : object_(object) {
  static_assert(std::size(kMethods) == kMethodCount);
  VmLockGuard vm;
  peer_ = ObjectRef(object).peerAs<Stream>(PeerKind::kStream);
  if (peer_ != nullptr) {
    peer_->addRef();
    return;
  }
  // Without read there is nothing to transfer; the reads then fail with the
  // caller's "Method not found" text.
  if (!callers_[kRead].find(kMethods[kRead].name, kMethods[kRead].descriptor, object)) return;
  uint32_t array = newArray(kTypeByte, kTransferSize);
  if (array == 0) {
    // A worker has no native to hand the exception to; the reads fail.
    clearPendingException();
    return;
  }
  transfer_.set(array);
}

JavaInputStream::~JavaInputStream() {
  VmLockGuard vm;
  transfer_.clear();
  for (MethodCaller& caller : callers_) caller.setException(0);
  dropRefOf(peer_);
}

template <typename Result>
Result JavaInputStream::failWithPeerError(Result failure, const WCHAR* defaultText) {
  error.setRecord(peer_->error.take(defaultText));
  return failure;
}

bool JavaInputStream::callMethod(Method method, const uint32_t* words, int32_t count) {
  MethodCaller& caller = callers_[method];
  if (caller.prepare(kMethods[method].name, kMethods[method].descriptor, object_)) {
    for (int32_t i = 0; i < count; ++i) caller.pushWord(words[i]);
    if (callIntoVm(caller)) return true;
  }
  error.setRecord(caller.takeExceptionText());
  return false;
}

int64_t JavaInputStream::callForLong(Method method) {
  if (!callMethod(method, nullptr, 0)) return -1;
  return static_cast<int64_t>(joinWords(callers_[method].result, wordOrders().longWord));
}

int32_t JavaInputStream::readRaw(void* buffer, int32_t n) {
  if (peer_ != nullptr) {
    VmLockRelease released;
    int32_t got = peer_->read(buffer, n);
    return got == 0 ? failWithPeerError(0, kReadErrorText) : got;
  }
  VmLockGuard vm;
  int32_t asked = std::clamp(n, 0, kTransferSize);
  uint32_t words[3] = {transfer_.handle, 0, static_cast<uint32_t>(asked)};
  if (!callMethod(kRead, words, 3)) return 0;
  auto got = static_cast<int32_t>(callers_[kRead].result[0]);
  // A count beyond what was asked for (or below the end's -1) would copy
  // from outside the request.
  if (got > asked || got < -1) return error.setAndReturn(kReadErrorText, 0);
  // The call let go of the VmLock, so the array's body may have moved:
  // its address is taken only now.
  if (got > 0) std::memcpy(buffer, ArrayRange(transfer_.handle).data(), static_cast<size_t>(got));
  return got;
}

bool JavaInputStream::markSupported() {
  if (peer_ != nullptr) {
    VmLockRelease released;
    return peer_->markSupported();
  }
  VmLockGuard vm;
  return callMethod(kMarkSupported, nullptr, 0) && callers_[kMarkSupported].result[0] != 0;
}

bool JavaInputStream::mark(int64_t limit) {
  if (peer_ != nullptr) {
    VmLockRelease released;
    return peer_->mark(limit) || failWithPeerError(false, u"");
  }
  VmLockGuard vm;
  uint32_t word = static_cast<uint32_t>(limit);
  return callMethod(kMark, &word, 1);
}

bool JavaInputStream::reset() {
  if (peer_ != nullptr) {
    VmLockRelease released;
    return peer_->reset() || failWithPeerError(false, u"");
  }
  VmLockGuard vm;
  return callMethod(kReset, nullptr, 0);
}

int64_t JavaInputStream::length() {
  if (peer_ != nullptr) {
    VmLockRelease released;
    int64_t answer = peer_->length();
    return answer < 0 ? failWithPeerError(answer, u"") : answer;
  }
  VmLockGuard vm;
  return callForLong(kGetLength);
}

int64_t JavaInputStream::position() {
  if (peer_ != nullptr) {
    VmLockRelease released;
    auto* seekable = dynamic_cast<SeekableStream*>(peer_);
    int64_t answer = seekable == nullptr ? -1 : seekable->position();
    return answer < 0 ? failWithPeerError(answer, u"") : answer;
  }
  VmLockGuard vm;
  return callForLong(kGetPosition);
}

bool JavaInputStream::seek(int64_t offset) {
  if (peer_ != nullptr) {
    VmLockRelease released;
    auto* seekable = dynamic_cast<SeekableStream*>(peer_);
    return (seekable != nullptr && seekable->seek(offset)) || failWithPeerError(false, u"");
  }
  VmLockGuard vm;
  uint32_t words[2];
  splitWords(static_cast<uint64_t>(offset), wordOrders().longWord, words);
  return callMethod(kSetPosition, words, 2);
}

}  // namespace ixo
