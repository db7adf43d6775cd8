#include "vm/classes/method_selection.h"

#include <algorithm>
#include <vector>

#include "vm/base/exception_names.h"
#include "vm/classes/pending_exception.h"

namespace ixo {

namespace {

bool isInterfaceClass(const ClassRecord* record) { return (record->accessFlags & kAccInterface) != 0; }

// The method of that name and descriptor that the class itself declares,
// or null.
const MethodRecord* declaredMethod(ClassRecord* record, ByteView name, ByteView descriptor) {
  return methodAt(record, findMethodIndex(record, name, descriptor, MethodSearch::kOwn), nullptr);
}

// Appends every interface the class implements or extends, directly or
// through another interface, once each, and those of its superclasses.
// False with the failure pending when one cannot be loaded.
bool collectInterfaces(ClassRecord* record, std::vector<ClassRecord*>& found) {
  for (ClassRecord* current = record; current != nullptr; current = current->superclass()) {
    DirectInterfaces interfaces = directInterfacesOf(current);
    for (uint32_t i = 0; i < interfaces.count; ++i) {
      ClassRecord* implemented = resolveClassRef(current, interfaces.at(i));
      if (implemented == nullptr) return false;
      if (std::find(found.begin(), found.end(), implemented) != found.end()) continue;
      found.push_back(implemented);
      if (!collectInterfaces(implemented, found)) return false;
    }
  }
  return true;
}

// The most specific of the instance methods of that name and descriptor
// that the receiver's superinterfaces declare: of those whose interface no
// other candidate's interface extends, the one that is not abstract. Two
// or more such default methods raise java/lang/IncompatibleClassChangeError
// (the program must say which it means); only abstract ones give one of
// them, which the caller refuses.
const MethodRecord* mostSpecificDefault(ClassRecord* receiver, ByteView name, ByteView descriptor) {
  std::vector<ClassRecord*> interfaces;
  if (!collectInterfaces(receiver, interfaces)) return nullptr;
  std::vector<const MethodRecord*> candidates;
  for (ClassRecord* face : interfaces) {
    const MethodRecord* method = declaredMethod(face, name, descriptor);
    if (method != nullptr && (method->accessFlags & (kAccPrivate | kAccStatic)) == 0) candidates.push_back(method);
  }
  const MethodRecord* chosen = nullptr;
  const MethodRecord* abstractOne = nullptr;
  for (const MethodRecord* method : candidates) {
    bool hidden = std::any_of(candidates.begin(), candidates.end(), [&](const MethodRecord* other) {
      return other != method && isAssignableFrom(other->owner, method->owner);
    });
    if (hidden) continue;
    if ((method->accessFlags & kAccAbstract) != 0) {
      if (abstractOne == nullptr) abstractOne = method;
    } else if (chosen == nullptr) {
      chosen = method;
    } else {
      raisePending(kIncompatibleClassChangeError, name);
      return nullptr;
    }
  }
  return chosen != nullptr ? chosen : abstractOne;
}

// An interface method on an instance: the first method of its name and
// descriptor that the class or a superclass declares and that is not
// private (static or abstract ones included: the caller refuses them),
// else the most specific default.
const MethodRecord* selectInterfaceMethod(ClassRecord* receiver, ByteView name, ByteView descriptor) {
  for (ClassRecord* current = receiver; current != nullptr; current = current->superclass()) {
    const MethodRecord* method = declaredMethod(current, name, descriptor);
    if (method != nullptr && (method->accessFlags & kAccPrivate) == 0 && (method->vmFlags & kMethodInitializer) == 0) {
      return method;
    }
  }
  return mostSpecificDefault(receiver, name, descriptor);
}

}  // namespace

const MethodRecord* selectMethodSlowly(ClassRecord* receiver, const MethodRecord* resolved) {
  bool virtualMethod = (resolved->accessFlags & kAccStatic) == 0 && resolved->virtualIndex != MethodRecord::kNotVirtual;
  if (!virtualMethod) return resolved;
  ByteView name = resolved->owner->utf8At(resolved->nameIndex);
  ByteView descriptor = resolved->owner->utf8At(resolved->descriptorIndex);
  if (receiver == nullptr) {
    auto findObjectMethod = linkerHooks().findObjectMethod;
    return findObjectMethod == nullptr ? nullptr : findObjectMethod(name, descriptor);
  }
  if (isInterfaceClass(resolved->owner)) return selectInterfaceMethod(receiver, name, descriptor);
  // A class's method beyond the receiver's table: the receiver is not of
  // its class.
  return nullptr;
}

}  // namespace ixo
