#include "natives/native_access_natives.h"

#include <cstring>

#include "platform/buffer.h"
#include "vm/base/class_library.h"
#include "vm/classes/class_record.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/interpreter.h"
#include "vm/exec/reflected_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

enum class FieldForm { kInt, kReference };

// The field name in modified UTF-8, reused by every call (the natives run
// only on the thread that holds the VmLock).
ByteTextBuffer& fieldNameBuffer() {
  static ByteTextBuffer* buffer = new ByteTextBuffer();
  return *buffer;
}

ByteView descriptorOf(const FieldRecord* field) { return field->owner->utf8At(field->descriptorIndex); }

// The form that reaches a field of that descriptor; false for long and
// double, which neither form reaches.
bool formOf(ByteView descriptor, FieldForm& form) {
  char type = descriptor.length > 0 ? descriptor.text[0] : 0;
  if (type == 'J' || type == 'D') return false;
  form = type == 'L' || type == '[' ? FieldForm::kReference : FieldForm::kInt;
  return true;
}

// The value as the field's type holds it.
uint32_t narrowed(uint32_t value, char type) {
  switch (type) {
    case 'B':
      return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(value)));
    case 'S':
      return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value)));
    case 'C':
      return value & 0xFFFF;
    case 'Z':
      return value & 1;
    default:
      return value;
  }
}

// The word of the field after the call: unless getOnly, the value is
// written first when the field is of the form and the value fits.
uint32_t accessField(uint32_t* slot, const FieldRecord* field, FieldForm form, uint32_t value, bool getOnly) {
  ByteView descriptor = descriptorOf(field);
  FieldForm fieldForm;
  if (slot == nullptr || !formOf(descriptor, fieldForm) || fieldForm != form) return 0;
  bool fits = form == FieldForm::kInt || referenceFits(value, descriptor);
  if (!getOnly && fits) {
    uint32_t stored = narrowed(value, descriptor.text[0]);
    std::memcpy(slot, &stored, sizeof stored);
  }
  uint32_t word;
  std::memcpy(&word, slot, sizeof word);
  return word;
}

// The instance field that starts at field 1 of the object, the peer word.
const FieldRecord* firstInstanceField(ClassRecord* record) {
  for (ClassRecord* level = record; level != nullptr; level = level->superclass()) {
    for (uint16_t i = 0; i < level->fieldCount; ++i) {
      const FieldRecord& field = level->fields[i];
      if ((field.accessFlags & kAccStatic) == 0 && field.slot == 0) return &field;
    }
  }
  return nullptr;
}

// object, value, get-only flag, field name (or null).
uint32_t fieldByName(const uint32_t* args, FieldForm form) {
  ObjectRef object(args[0]);
  ClassRecord* record = object.classOf();
  if (record == nullptr) return 0;
  const FieldRecord* field = nullptr;
  if (args[3] == 0) {
    field = firstInstanceField(record);
  } else {
    ByteTextBuffer& name = fieldNameBuffer();
    name.reset(0);
    appendJavaString(name, args[3]);
    ClassRecord* declaring = nullptr;
    field = findFieldByName(record, name.view(), &declaring);
  }
  if (field == nullptr) return 0;
  return accessField(object.fieldAddress(field), field, form, args[1], args[2] != 0);
}

uint32_t nativeIntFieldByName(uint32_t* args) { return fieldByName(args, FieldForm::kInt); }
uint32_t nativeObjectFieldByName(uint32_t* args) { return fieldByName(args, FieldForm::kReference); }

// Receiver (whose field 1 holds the class record), run-constructor flag.
uint32_t nativeNewInstance(uint32_t* args) {
  ObjectRef receiver(args[0]);
  const FieldRecord* recordField = receiver.classOf() != nullptr ? firstInstanceField(receiver.classOf()) : nullptr;
  uint32_t* word = recordField != nullptr ? receiver.fieldAddress(recordField) : nullptr;
  // The word is the language side's to write: only a class of the tables
  // is taken.
  ClassRecord* record = word != nullptr ? checkedClassRecord(*word) : nullptr;
  if (record == nullptr || !initialiseClass(record)) return 0;
  uint32_t instance = newInstance(record);
  if (instance == 0 || args[1] == 0) return instance;
  auto* constructor =
      const_cast<MethodRecord*>(findMethod(record, classlib::kConstructor, classlib::kNoArgumentsVoid, nullptr));
  if (constructor == nullptr) return instance;
  if (!pushNativeRoot(instance)) return 0;
  invokeMethod(record, constructor, &instance, 1);
  popNativeRoot();
  return instance;
}

constexpr NativeMethodEntry kNativeAccessNatives[] = {
    {0xd41d1799, nativeIntFieldByName, "(Ljava/lang/Object;IZLjava/lang/String;)I", kStaticNative},
    {0xd41dfbf7, nativeObjectFieldByName,
     "(Ljava/lang/Object;Ljava/lang/Object;ZLjava/lang/String;)Ljava/lang/Object;", kStaticNative},
    {0xd41dcff5, nativeNewInstance, "(Z)Ljava/lang/Object;", kInstanceNative},
};

}  // namespace

NativeRows nativeAccessNatives() { return kNativeAccessNatives; }

}  // namespace ixo
