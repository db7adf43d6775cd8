// References, finalisation and free hooks: the machine's side of
// java/lang/ref/Reference, java/lang/ref/ReferenceQueue and finalize().
//
// A Reference object's slots: 0 the ReferenceQueue it is to be enqueued on
// (0 once enqueued, or without one), 1 the referent, 2 the kind, 3 the
// enqueued flag. Kinds: 0 keeps its referent while the heap is not under
// pressure; 2 is enqueued when the referent becomes unreachable and keeps
// the referent until the reference is cleared; any other kind is cleared
// and enqueued when the referent becomes unreachable. A ReferenceQueue
// keeps the peer id of its HandleQueue in its first field.
//
// The reference register lists the registered References in registration
// order. The collector settles them during its sweep: references to
// referents that died are cleared and enqueued, and dead References leave
// the register.
//
// Finalisation: an unreachable object whose class declares finalize()
// joins the finalisation queue the first time the collector finds it
// unreachable (its body flag kBodyConsidered stays set, so it is never
// queued again) and the FinalizerThread is woken to call finalize.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>

#include "platform/string.h"
#include "vm/classes/class_record.h"
#include "vm/classes/native_binding.h"

namespace ixo {

// Reference slots as body words.
constexpr uint32_t kReferenceQueueWord = 1;
constexpr uint32_t kReferenceReferentWord = 2;
constexpr uint32_t kReferenceKindWord = 3;
constexpr uint32_t kReferenceEnqueuedWord = 4;
constexpr uint32_t kReferenceSlots = 4;
// The kinds with a rule of their own.
constexpr uint32_t kReferenceKindSoft = 0;
constexpr uint32_t kReferenceKindPhantom = 2;

// Whether the live handle is an instance of a reference class with the
// four reference slots.
bool isReferenceObject(uint32_t handle);
// Appends a Reference to its queue and wakes the queue object's waiters;
// nothing when it has no queue (or was enqueued already).
void enqueueReference(uint32_t reference);

// --- The collector's side ---

// Marks the finalisation queue's entries.
void markFinalisationQueue();
// Sweep, before anything is settled: indexes the register by referent for
// the lookups below. Unmarked References stay registered until
// endReferenceSweep, since finalisation may still keep them; the lookups
// pass them over.
void beginReferenceSweep();
// Every marked registered reference to the referent is cleared (referent
// 0) and enqueued; in finalisation mode those of kind 2 are left alone.
// Answers whether a reference still names the referent: a kind-2 one left
// alone, or one not marked (yet).
bool clearReferencesTo(uint32_t referent, bool finalisationMode);
// Enqueues every marked registered kind-2 reference to the referent;
// answers how many there are.
uint32_t enqueuePhantomReferencesTo(uint32_t referent);
// Appends the object to the finalisation queue, marks it and what it
// reaches, and wakes the FinalizerThread. False when memory ran out (the
// object is then not kept for finalisation).
bool queueForFinalisation(uint32_t handle);
// Once the sweep knows what dies: References that are not marked lose
// their queue and enqueued flag and leave the register; the index goes.
void endReferenceSweep();

// The free hook of a class name, or null (class loading's freeHookFor).
FreeHook freeHookFor(ByteView className);
// Installs freeHookFor into class loading.
void installReferenceHooks();
// Forgets the register and empties the finalisation queue (the machine's
// tear-down, with the heap).
void releaseReferences();
// nativeReferenceOp and nativeNextToFinalize.
NativeRows referenceNatives();

}  // namespace ixo
