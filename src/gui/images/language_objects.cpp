/*
 * Checks an object's declared instance fields against a letter layout, or a single field for a
 * reference, before a record is read or written; both work from checkedObjectBody's body and the
 * class's slot descriptors.
 */
#include "gui/images/language_objects.h"

#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

uint32_t* recordBody(uint32_t object, const char* layout) {
  uint32_t* body = checkedObjectBody(object);
  if (body == nullptr || isArrayBody(body)) return nullptr;
  const ClassRecord* record = bodyClass(body);
  uint32_t slot = 0;
  for (const char* letter = layout; *letter != 0; ++letter) {
    ByteView descriptor = instanceSlotDescriptor(record, slot);
    bool fits = *letter == 'L' ? isReferenceDescriptor(descriptor)
                               : descriptor.length == 1 && descriptor.text[0] == *letter;
    if (!fits) return nullptr;
    // A D field takes two descriptor slots, so layout "DI" checks slot 0 and then slot 2.
    slot += *letter == 'D' ? 2 : 1;
  }
  return body;
}

uint32_t referenceField(uint32_t object, uint32_t n) {
  uint32_t* body = checkedObjectBody(object);
  // Descriptor slot n - 1 describes body word n, so field 1 is slot 0 and body[1].
  if (body == nullptr || isArrayBody(body) || !isReferenceDescriptor(instanceSlotDescriptor(bodyClass(body), n - 1))) {
    return 0;
  }
  return body[n];
}

}  // namespace ixo
