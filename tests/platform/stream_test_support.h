// Helpers shared by the tests of streams and of the files they open.
#pragma once
#include <string>

#include "platform/stream.h"

namespace ixo {

// The message of the stream's last error; "<none>" when no record is held,
// "<no message>" for a record without one.
inline std::u16string errorText(Stream& stream) {
  IoError* record = stream.error.record;
  if (record == nullptr) return u"<none>";
  if (record->message == nullptr) return u"<no message>";
  return std::u16string(record->message->wideChars(), record->message->charCount());
}

// The message of an out error, which is released; "<none>" when there is no
// record or it has no message.
inline std::u16string consume(IoError* record) {
  std::u16string text = record != nullptr && record->message != nullptr
                            ? std::u16string(record->message->wideChars(), record->message->charCount())
                            : u"<none>";
  dropRefOf(record);
  return text;
}

// Holds the one reference of a new counted object and drops it at the end
// of the scope.
template <typename T>
class Held {
 public:
  explicit Held(T* object) : object_(object) {}
  ~Held() { dropRefOf(object_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  // Gives the reference to a new owner.
  T* hand() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  T* object_;
};

}  // namespace ixo
