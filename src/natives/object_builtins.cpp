/*
 * Provides the machine's own java/lang/Object methods as functions that each take the call's
 * argument words, with the receiver's handle in args[0]. A constant table pairs each method name
 * and descriptor with its function, and objectBuiltins hands that table out. Identity, hashing and
 * the printed text all use the raw handle, and wait and notify go to the object monitor.
 */
#include "natives/object_builtins.h"

#include <algorithm>
#include <string>

#include "vm/heap/class_objects.h"
#include "vm/heap/heap.h"
#include "vm/threads/object_monitor.h"

namespace ixo {

namespace {

// The type text with dots, "@" and the handle in unsigned decimal:
// "[Ljava.lang.String;@100042".
uint32_t objectToString(uint32_t* args) {
  std::string text = objectTypeText(args[0]);
  // Turns the internal slash-separated name into the dotted form; the digits appended after it are
  // left unchanged.
  std::replace(text.begin(), text.end(), '/', '.');
  text += "@" + std::to_string(args[0]);
  return newStringFromBytes(text.data(), static_cast<int32_t>(text.size()));
}

uint32_t objectGetClass(uint32_t* args) { return classObjectOfObject(args[0]); }

uint32_t objectFinalize(uint32_t*) { return 0; }

// Compares handles only, so two distinct arrays with equal contents are unequal.
uint32_t objectEquals(uint32_t* args) { return args[0] == args[1] ? 1 : 0; }

// The handle itself, which matches equals and the number toString prints.
uint32_t objectHashCode(uint32_t* args) { return args[0]; }

uint32_t objectClone(uint32_t* args) { return cloneObject(args[0]); }

uint32_t objectWait(uint32_t* args) {
  waitOnObjectMonitor(args[0], 0, true);
  return 0;
}

// (object, ms) and (object, ms, nanoseconds): a negative time counts as 0,
// and 0 expires at the next scheduling pass; the nanoseconds are not used.
uint32_t objectWaitMillis(uint32_t* args) {
  // The long spans args[1] and args[2]; for (JI)V the int in args[3] is never read.
  waitOnObjectMonitor(args[0], std::max<int64_t>(longArgument(args + 1), 0), false);
  return 0;
}

uint32_t objectNotify(uint32_t* args) {
  notifyObjectMonitor(args[0], false);
  return 0;
}

uint32_t objectNotifyAll(uint32_t* args) {
  notifyObjectMonitor(args[0], true);
  return 0;
}

// The three wait entries share one name, so only their descriptors tell them apart when binding.
constexpr ObjectBuiltin kObjectBuiltins[] = {
    {classlib::name("toString"), classlib::name("()Ljava/lang/String;"), objectToString},
    {classlib::name("getClass"), classlib::name("()Ljava/lang/Class;"), objectGetClass},
    {classlib::name("finalize"), classlib::name("()V"), objectFinalize},
    {classlib::name("equals"), classlib::name("(Ljava/lang/Object;)Z"), objectEquals},
    {classlib::name("hashCode"), classlib::name("()I"), objectHashCode},
    {classlib::name("clone"), classlib::name("()Ljava/lang/Object;"), objectClone},
    {classlib::name("wait"), classlib::name("()V"), objectWait},
    {classlib::name("wait"), classlib::name("(J)V"), objectWaitMillis},
    {classlib::name("wait"), classlib::name("(JI)V"), objectWaitMillis},
    {classlib::name("notify"), classlib::name("()V"), objectNotify},
    {classlib::name("notifyAll"), classlib::name("()V"), objectNotifyAll},
};

}  // namespace

ObjectBuiltins objectBuiltins() { return kObjectBuiltins; }

}  // namespace ixo
