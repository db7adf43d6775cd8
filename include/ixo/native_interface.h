/*
 * The interface between the ixo machine and native libraries of natives.
 * Plain C; a library includes only this header.
 *
 * A native library is a shared object whose file name ends in ".dll"
 * (System.loadLibrary("demo") opens demo.dll). It implements the native
 * methods of a class by exported functions named "Tul_" + class + "_" +
 * method, the class's internal name with every '/' turned into '_'
 * (Tul_demo_Native_add for the method add of demo.Native). A name with one
 * more '_' at its end marks a synchronous native (below). Overloads share
 * one function.
 *
 * Objects are 32-bit handles (IxoHandle, 0 for null). Class, method and
 * field records are opaque pointers that stay valid while the machine
 * runs.
 *
 * ---- Initialisation ----
 * After loading, the machine calls two optional exports of the library:
 *   void IxoDLLInit(IxoNativeInterface table);          the table by value
 *   void TulInitializeLibrary(IxoLibraryInitRecord *record);
 * The table given to IxoDLLInit has a null self word: it is no call
 * environment, and a library may keep it to reach the machine later from a
 * thread of its own. A library named with the launcher's -dll option is
 * initialised before the machine's memory exists; interface functions
 * called then answer 0 or null and change nothing.
 *
 * ---- Native functions ----
 * A native function receives the call environment, the receiver handle
 * (an instance method) or the declaring class record (a static method),
 * and one IxoSlot per declared parameter:
 *   RESULT Tul_..._name(IxoEnv *env, IxoTarget target, const IxoSlot *args);
 * A one-word parameter (int, short, char, byte, boolean, float bits, a
 * handle) sits in words[0] with words[1] 0; a long or double fills both
 * words: read it with getLongArg / getDoubleArg. RESULT is the C type of
 * the method's return kind, and the function must be declared with exactly
 * that type: the machine calls it through that type, and a float or double
 * comes back in a floating-point register.
 *   void                      IxoVoidNative
 *   int, short, char, byte,   IxoWordNative (int32_t; only the low 8 or 16
 *   boolean, object, array      bits count for byte, char and short)
 *   long                      IxoLongNative (int64_t)
 *   float                     IxoFloatNative (float)
 *   double                    IxoDoubleNative (double)
 * A native raises an exception by setting it with pendingExceptionOf; it is
 * thrown in the calling thread when the native returns, and the result is
 * then ignored.
 *
 * ---- Threads and the machine lock ----
 * A native normally runs on a worker thread of its own while other
 * language threads go on; the machine lock is not held. A synchronous
 * native runs on the machine's own thread with the lock held, and every
 * language thread waits until it returns. The interface functions that
 * make objects or change the machine's state take the lock themselves.
 * The lock is re-entrant: vmLock(1) enters it, vmLock(0) leaves once a
 * hold that the same thread took with vmLock(1) (never a hold of the
 * machine's own).
 * A native must return holding the lock as often as when it was called:
 * extra holds are released and the call fails with java/lang/Error
 * naming the native.
 * A pointer into an object (objectBody, fieldAddress, the characters of
 * newString) is valid only while the lock is held and only until the next
 * allocation, since the collector moves objects; so a library holds the
 * lock around making such a pointer and using it.
 * An object stays alive only while something refers to it: a handle that a
 * native keeps across an allocation, or beyond the lock, must be held
 * (holdObject). Holds taken through a call environment end when its call
 * has completed, after the result was delivered, so a native may hold the
 * object it returns. Holds taken through a table without a call
 * environment last until released. Holds are counted per holder (each call
 * environment, and the load-time table): a release through one never
 * ends a hold taken through another.
 *
 * ---- When the machine stops ----
 * The machine does not wait for natives still running on their workers
 * when the program ends. Once it has stopped, the interface functions
 * change nothing: callMethod answers 1 without calling (the result words
 * stay as they were), holdObject and vmLock(1) do nothing (vmLock(0) still
 * leaves a hold taken before), the others answer 0 or null. A thread of the library may go on calling them while the
 * process ends.
 */
#ifndef IXO_NATIVE_INTERFACE_H
#define IXO_NATIVE_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t IxoHandle;
typedef struct IxoClassRecord *IxoClass;
typedef struct IxoMethodRecord *IxoMethod;
typedef struct IxoFieldRecord *IxoField;

/* The receiver handle of an instance native, the declaring class of a
 * static one. */
typedef uintptr_t IxoTarget;
#define IXO_RECEIVER(target) ((IxoHandle)(target))
#define IXO_DECLARING_CLASS(target) ((IxoClass)(target))

/* One argument of a native or of callMethod. */
typedef struct IxoSlot {
  uint32_t words[2];
} IxoSlot;

/* The record given to TulInitializeLibrary: {0, 512, 256}. */
typedef struct IxoLibraryInitRecord {
  uint32_t words[3];
} IxoLibraryInitRecord;

/* A comparator for sortHandles: negative, zero or positive. */
typedef int32_t (*IxoCompare)(void *context, uint32_t left, uint32_t right);

typedef struct IxoNativeInterface IxoNativeInterface;
/* A call environment: a table whose self word points at itself. */
typedef IxoNativeInterface IxoEnv;

struct IxoNativeInterface {
  /* The environment itself in a call; null in the table given at load. */
  IxoNativeInterface *self;
  /* op 1 holds the object, op 2 releases one hold; releasing an object
   * that env does not hold does nothing. env may be a call environment or
   * the load-time table. */
  void (*holdObject)(IxoNativeInterface *env, IxoHandle object, int32_t op);
  /* The object's body: its class word, then its fields; an array's
   * elements start at byte 16. Null for null or a stale handle. */
  void *(*objectBody)(IxoHandle object);
  /* A double (or a long from its low and high halves) into two argument
   * words in the machine's order, and back. */
  void (*putDoubleArg)(double value, uint32_t *words);
  double (*getDoubleArg)(const uint32_t *words);
  void (*putLongArg)(uint32_t low, uint32_t high, uint32_t *words);
  int64_t (*getLongArg)(const uint32_t *words);
  /* A String of length UTF-16 units (negative: 0), copied from source when
   * it is not null; *characters, when given, receives the address of its
   * characters (valid as objectBody's). */
  IxoHandle (*newString)(int32_t length, uint16_t **characters, const uint16_t *source);
  /* An array of count elements: "I", "J", ... a primitive array; "L" +
   * internal name + ";" an object array of that class. 0 when the class
   * is unknown or count is negative. */
  IxoHandle (*newArrayForDescriptor)(const char *elementDescriptor, int32_t count);
  /* The class of the internal name ("java/lang/String"), or null;
   * nothing is raised. */
  IxoClass (*findClassQuietly)(const char *name);
  /* The field or method of that name and descriptor in the class or a
   * superclass; null when none. */
  IxoField (*findFieldInClass)(IxoClass cls, const char *name, const char *descriptor);
  IxoMethod (*findMethodByStrings)(IxoClass cls, const char *name, const char *descriptor);
  /* Calls a method: receiver (0 for a static method), one slot per
   * parameter; the result words go to result (two words; may be null).
   * Any method of any access may be called, constructors ("<init>" on an
   * object from newInstance) included. An instance method dispatches on
   * the receiver's class unless nonVirtual is set or it is private or a
   * constructor. An exception the method throws, or the failure of the
   * call (a receiver of another class, an abstract method...), becomes
   * env's pending exception; through the load-time table it becomes the
   * machine's own pending exception (read and clear it with
   * pendingExceptionOf before leaving the lock). With one pending in env
   * already nothing is called. Answers 1. */
  int32_t (*callMethod)(IxoNativeInterface *env, IxoMethod method, IxoHandle receiver, const IxoSlot *args,
                        uint32_t *result, int32_t nonVirtual);
  /* A new instance, no constructor run; 0 for an abstract class or an
   * interface. */
  IxoHandle (*newInstance)(IxoClass cls);
  /* query != 0: the pending exception of env's call (0 for none);
   * query == 0: makes value (a Throwable, or 0 to clear) the pending
   * exception, and answers it. Without a call environment: the machine's
   * own pending exception. */
  IxoHandle (*pendingExceptionOf)(IxoNativeInterface *env, int32_t query, IxoHandle value);
  /* 1 when cls is target, a subclass of it or implements it. */
  int32_t (*isAssignableFrom)(IxoClass cls, IxoClass target);
  /* 1 enters the machine lock, 0 leaves once what this thread entered. */
  void (*vmLock)(int32_t enter);
  IxoClass (*superclassOf)(IxoClass cls);
  /* read != 0: answers the value of the words; read == 0: writes value
   * into them (and answers it). */
  double (*convertDoubleWords)(double value, uint32_t *words, int32_t read);
  int64_t (*convertLongWords)(uint32_t low, uint32_t high, uint32_t *words, int32_t read);
  /* The storage of a field of the object (a static field: object 0). */
  void *(*fieldAddress)(IxoField field, IxoHandle object);
  void *reserved;
  /* Sorts count words (ints, or handles with a comparator), ascending or
   * descending, keeping equal ones in order. Without a comparator the
   * words compare as signed ints. Answers 0, or -1 when memory runs out. */
  int32_t (*sortHandles)(uint32_t *data, int32_t count, IxoCompare compare, void *context, int32_t descending);
  /* Wakes the threads waiting on the object's monitor, once the monitor
   * is free; callable from any thread. */
  void (*post)(IxoHandle object);
  /* The java/lang/Class object of a class, or of an object's class. */
  IxoHandle (*ensureClassObject)(IxoClass cls);
  IxoHandle (*classObjectOfObject)(IxoHandle object);
};

#ifdef __cplusplus
static_assert(sizeof(IxoNativeInterface) == 26 * sizeof(void *), "the interface is 26 words");
#else
_Static_assert(sizeof(IxoNativeInterface) == 26 * sizeof(void *), "the interface is 26 words");
#endif

typedef void (*IxoVoidNative)(IxoEnv *env, IxoTarget target, const IxoSlot *args);
typedef int32_t (*IxoWordNative)(IxoEnv *env, IxoTarget target, const IxoSlot *args);
typedef int64_t (*IxoLongNative)(IxoEnv *env, IxoTarget target, const IxoSlot *args);
typedef float (*IxoFloatNative)(IxoEnv *env, IxoTarget target, const IxoSlot *args);
typedef double (*IxoDoubleNative)(IxoEnv *env, IxoTarget target, const IxoSlot *args);

typedef void (*IxoDLLInitEntry)(IxoNativeInterface table);
typedef void (*IxoInitializeLibraryEntry)(IxoLibraryInitRecord *record);

#ifdef __cplusplus
}
#endif

#endif /* IXO_NATIVE_INTERFACE_H */
