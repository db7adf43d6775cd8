/* A native library of our own for the programs that load one
 * (NativeLibrary.java, NativeLaunchLibrary.java, NativeLibraryCalls.java,
 * NativeExitCalls.java, NativeLibraryStartUp.java): natives of every argument and result kind,
 * objects made, methods of every access called back, exceptions raised, a
 * wait woken from a thread of the library, a synchronous native beside
 * worker natives, and calls into a machine that ends. Built as
 * native_demo.dll, in plain C against the public header only. */
#include <ixo/native_interface.h>

#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

/* The table given at load, for the library's own thread. */
static IxoNativeInterface loadTable;
/* What the initialisation entries saw, as text. */
static char initReport[256];
static int initCalls;
static atomic_int ticks;

static void sleepMillis(long millis) {
  struct timespec delay = {millis / 1000, (millis % 1000) * 1000000L};
  nanosleep(&delay, NULL);
}

static IxoHandle asciiString(IxoEnv *env, const char *text) {
  uint16_t units[256];
  size_t length = strlen(text);
  if (length > 256) length = 256;
  for (size_t i = 0; i < length; ++i) units[i] = (uint8_t)text[i];
  return env->newString((int32_t)length, NULL, units);
}

/* ---- Initialisation ---- */

/* Whether this start-up fails: the first IXO_DEMO_FAILED_STARTS of them do,
 * leaving an IllegalStateException pending. */
static int startFails(void) {
  const char *failing = getenv("IXO_DEMO_FAILED_STARTS");
  return failing != NULL && initCalls <= atoi(failing);
}

EXPORT void IxoDLLInit(IxoNativeInterface table) {
  ++initCalls;
  if (startFails()) {
    IxoHandle failure = table.newInstance(table.findClassQuietly("java/lang/IllegalStateException"));
    table.pendingExceptionOf(&table, 0, failure);
    return;
  }
  void *const *words = (void *const *)&table;
  int functions = 0;
  for (int i = 1; i < 26; ++i) functions += words[i] != NULL;
  loadTable = table;
  IxoClass string = table.findClassQuietly("java/lang/String");
  IxoHandle text = table.newString(3, NULL, NULL);
  snprintf(initReport, sizeof initReport, "IxoDLLInit: self %s, %d functions, reserved %s, machine %s",
           table.self == NULL ? "null" : "set", functions, table.reserved == NULL ? "null" : "set",
           string != NULL && text != 0 ? "ready" : "absent");
}

EXPORT void TulInitializeLibrary(IxoLibraryInitRecord *record) {
  size_t used = strlen(initReport);
  snprintf(initReport + used, sizeof initReport - used, "; TulInitializeLibrary: %u %u %u", record->words[0],
           record->words[1], record->words[2]);
}

EXPORT IxoHandle Tul_NativeLibrary_initReport(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)target;
  (void)args;
  char text[300];
  snprintf(text, sizeof text, "%s; inits %d", initReport, initCalls);
  return asciiString(env, text);
}

/* ---- Arguments and results of every kind ---- */

EXPORT int32_t Tul_NativeLibrary_addInts(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  return (int32_t)(args[0].words[0] + args[1].words[0]);
}

/* (long a, int b, long c): a * b + c. */
EXPORT int64_t Tul_NativeLibrary_longMix(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)target;
  return env->getLongArg(args[0].words) * (int32_t)args[1].words[0] + env->getLongArg(args[2].words);
}

EXPORT int32_t Tul_NativeLibrary_charAfter(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  return (int32_t)args[0].words[0] + 1;
}

/* These three answer the int they get: the machine keeps 8 or 16 bits. */
EXPORT int32_t Tul_NativeLibrary_charBits(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  return (int32_t)args[0].words[0];
}

EXPORT int32_t Tul_NativeLibrary_shortBits(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  return (int32_t)args[0].words[0];
}

EXPORT int32_t Tul_NativeLibrary_byteBits(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  return (int32_t)args[0].words[0];
}

EXPORT int32_t Tul_NativeLibrary_negateShort(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  return -(int16_t)args[0].words[0];
}

EXPORT int32_t Tul_NativeLibrary_negateByte(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  return -(int8_t)args[0].words[0];
}

EXPORT int32_t Tul_NativeLibrary_isNegative(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  return (int32_t)args[0].words[0] < 0;
}

EXPORT float Tul_NativeLibrary_halve(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  float value;
  memcpy(&value, &args[0].words[0], sizeof value);
  return value / 2;
}

/* (double a, float b, int c): a * b + c. */
EXPORT double Tul_NativeLibrary_doubleMix(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)target;
  float b;
  memcpy(&b, &args[1].words[0], sizeof b);
  return env->getDoubleArg(args[0].words) * b + (int32_t)args[2].words[0];
}

/* An instance native: the object's field base plus the argument. */
EXPORT int32_t Tul_NativeLibrary_addToBase(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  IxoClass own = env->findClassQuietly("NativeLibrary");
  IxoField base = env->findFieldInClass(own, "base", "I");
  env->vmLock(1);
  int32_t *storage = env->fieldAddress(base, IXO_RECEIVER(target));
  int32_t sum = storage == NULL ? -1 : *storage + (int32_t)args[0].words[0];
  env->vmLock(0);
  return sum;
}

/* ---- Objects ---- */

EXPORT IxoHandle Tul_NativeLibrary_makeGreeting(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)target;
  (void)args;
  static const uint16_t greeting[] = {'g', 'r', 0xfc, 0xdf, 'e', ' ', 0x2603};
  return env->newString(7, NULL, greeting);
}

/* (int n): {0, 1, 4, ..., (n-1)^2}, written through the array's body. */
EXPORT IxoHandle Tul_NativeLibrary_squares(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)target;
  int32_t count = (int32_t)args[0].words[0];
  env->vmLock(1);
  IxoHandle array = env->newArrayForDescriptor("I", count);
  char *body = env->objectBody(array);
  if (body != NULL) {
    int32_t *elements = (int32_t *)(body + 16);
    for (int32_t i = 0; i < count; ++i) elements[i] = i * i;
  }
  env->vmLock(0);
  return array;
}

EXPORT IxoHandle Tul_NativeLibrary_declaringClass(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)args;
  return env->ensureClassObject(IXO_DECLARING_CLASS(target));
}

EXPORT IxoHandle Tul_NativeLibrary_classOf(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)target;
  return env->classObjectOfObject(args[0].words[0]);
}

/* Whether Integer extends Number, by the class functions. */
EXPORT int32_t Tul_NativeLibrary_integerExtendsNumber(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)target;
  (void)args;
  IxoClass integer = env->findClassQuietly("java/lang/Integer");
  IxoClass number = env->findClassQuietly("java/lang/Number");
  return integer != NULL && env->superclassOf(integer) == number && env->isAssignableFrom(integer, number) &&
         !env->isAssignableFrom(number, integer);
}

/* ---- Calls into the machine and exceptions ---- */

static uint32_t callStatic(IxoEnv *env, IxoTarget target, const char *name, const char *descriptor,
                           const IxoSlot *args) {
  IxoMethod method = env->findMethodByStrings(IXO_DECLARING_CLASS(target), name, descriptor);
  uint32_t result[2] = {0, 0};
  env->callMethod(env, method, 0, args, result, 0);
  return result[0];
}

/* (int x): NativeLibrary.square(x), called back. */
EXPORT int32_t Tul_NativeLibrary_callSquare(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  return (int32_t)callStatic(env, target, "square", "(I)I", args);
}

/* (int x): NativeLibrary.fail(x), which throws; its exception goes on. */
EXPORT int32_t Tul_NativeLibrary_callFail(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  return (int32_t)callStatic(env, target, "fail", "(I)I", args);
}

/* A new java/lang/IllegalStateException with the message in its message
 * field (no constructor runs), set pending. */
static void raiseIllegalState(IxoEnv *env, const char *message) {
  IxoClass type = env->findClassQuietly("java/lang/IllegalStateException");
  IxoField field = env->findFieldInClass(type, "message", "Ljava/lang/String;");
  IxoHandle text = asciiString(env, message);
  env->holdObject(env, text, 1);
  env->vmLock(1);
  IxoHandle exception = env->newInstance(type);
  IxoHandle *storage = env->fieldAddress(field, exception);
  if (storage != NULL) *storage = text;
  env->vmLock(0);
  env->pendingExceptionOf(env, 0, exception);
}

EXPORT void Tul_NativeLibrary_raise(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)target;
  (void)args;
  raiseIllegalState(env, "raised by the library");
}

/* Raises, then tries to call NativeLibrary.bump(), which must not run. */
EXPORT void Tul_NativeLibrary_callAfterRaise(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)args;
  raiseIllegalState(env, "raised before the call");
  callStatic(env, target, "bump", "()V", NULL);
}

/* ---- Threads ---- */

static void *wakeWaiters(void *object) {
  IxoHandle lock = (IxoHandle)(uintptr_t)object;
  sleepMillis(50);
  loadTable.vmLock(1);
  loadTable.post(lock);
  loadTable.holdObject(&loadTable, lock, 2);
  loadTable.vmLock(0);
  return NULL;
}

/* (Object lock): wakes the threads waiting on lock from a thread of the
 * library, a little later. */
EXPORT void Tul_NativeLibrary_wakeLater(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  IxoHandle lock = args[0].words[0];
  /* Held through the load-time table, so it outlives this call. */
  loadTable.holdObject(&loadTable, lock, 1);
  pthread_t thread;
  if (pthread_create(&thread, NULL, wakeWaiters, (void *)(uintptr_t)lock) == 0) pthread_detach(thread);
}

/* Synchronous (the trailing '_'): counts one tick. */
EXPORT int32_t Tul_NativeLibrary_tick_(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  (void)args;
  return atomic_fetch_add(&ticks, 1) + 1;
}

/* Synchronous: the ticks other threads made during 300 ms. */
EXPORT int32_t Tul_NativeLibrary_ticksWhileSynchronous_(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  (void)args;
  int before = atomic_load(&ticks);
  sleepMillis(300);
  return atomic_load(&ticks) - before;
}

/* On a worker: whether other threads tick while it waits (up to 10 s). */
EXPORT int32_t Tul_NativeLibrary_othersTickMeanwhile(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  (void)args;
  int before = atomic_load(&ticks);
  for (int i = 0; i < 1000; ++i) {
    if (atomic_load(&ticks) > before + 2) return 1;
    sleepMillis(10);
  }
  return 0;
}

/* ---- Calls of every kind of method, and failures (NativeLibraryCalls) ---- */

/* (int x): the private static NativeLibraryCalls.secret(x). */
EXPORT int32_t Tul_NativeLibraryCalls_callPrivate(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  uint32_t result[2] = {0, 0};
  env->callMethod(env, env->findMethodByStrings(IXO_DECLARING_CLASS(target), "secret", "(I)I"), 0, args, result, 0);
  return (int32_t)result[0];
}

/* (int base): a new NativeLibraryCalls made by newInstance, then its
 * package-private constructor (int) called on it. */
EXPORT IxoHandle Tul_NativeLibraryCalls_construct(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  IxoClass own = IXO_DECLARING_CLASS(target);
  IxoHandle object = env->newInstance(own);
  env->holdObject(env, object, 1);
  env->callMethod(env, env->findMethodByStrings(own, "<init>", "(I)V"), object, args, NULL, 0);
  return object;
}

/* (NativeLibraryCalls receiver, int x): the package-private receiver.plus(x),
 * which a subclass overrides. */
EXPORT int32_t Tul_NativeLibraryCalls_callPlus(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  uint32_t result[2] = {0, 0};
  IxoMethod plus = env->findMethodByStrings(IXO_DECLARING_CLASS(target), "plus", "(I)I");
  env->callMethod(env, plus, args[0].words[0], args + 1, result, 0);
  return (int32_t)result[0];
}

/* (Object receiver): the private NativeLibraryCalls.name() on the receiver,
 * whose class may declare a name() of its own. */
EXPORT IxoHandle Tul_NativeLibraryCalls_callPrivateName(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  uint32_t result[2] = {0, 0};
  IxoMethod name = env->findMethodByStrings(IXO_DECLARING_CLASS(target), "name", "()Ljava/lang/String;");
  env->callMethod(env, name, args[0].words[0], NULL, result, 0);
  return result[0];
}

/* (Object receiver): plus(1) on a receiver of another class: the failure
 * is the call's exception. */
EXPORT int32_t Tul_NativeLibraryCalls_callOnStranger(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  IxoSlot one = {{1, 0}};
  uint32_t result[2] = {7, 7};
  IxoMethod plus = env->findMethodByStrings(IXO_DECLARING_CLASS(target), "plus", "(I)I");
  env->callMethod(env, plus, args[0].words[0], &one, result, 0);
  return (int32_t)result[0];
}

/* secret(int) called with no argument array: the call fails with a
 * NullPointerException, which goes on. */
EXPORT int32_t Tul_NativeLibraryCalls_callWithoutArguments(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)args;
  uint32_t result[2] = {7, 7};
  env->callMethod(env, env->findMethodByStrings(IXO_DECLARING_CLASS(target), "secret", "(I)I"), 0, NULL, result, 0);
  return (int32_t)result[0];
}

/* ---- A start-up that fails (NativeLibraryStartUp.java) ---- */

EXPORT int32_t Tul_NativeLibraryStartUp_initCalls(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  (void)args;
  return initCalls;
}

EXPORT int32_t Tul_NativeLibraryStartUp_early(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  (void)args;
  return 1;
}

/* What a thread of the library saw calling in through the load-time
 * table. */
struct ForeignReport {
  IxoClass own;
  int32_t secret;
  int32_t sawException;
  int32_t clearedAfter;
};

static void *callFromForeignThread(void *argument) {
  struct ForeignReport *report = argument;
  IxoSlot forty = {{40, 0}};
  uint32_t result[2] = {0, 0};
  loadTable.vmLock(1);
  loadTable.callMethod(&loadTable, loadTable.findMethodByStrings(report->own, "secret", "(I)I"), 0, &forty, result, 0);
  report->secret = (int32_t)result[0];
  loadTable.callMethod(&loadTable, loadTable.findMethodByStrings(report->own, "fail", "()V"), 0, NULL, NULL, 0);
  IxoHandle thrown = loadTable.pendingExceptionOf(&loadTable, 1, 0);
  IxoHandle arithmetic = loadTable.ensureClassObject(loadTable.findClassQuietly("java/lang/ArithmeticException"));
  report->sawException = thrown != 0 && loadTable.classObjectOfObject(thrown) == arithmetic;
  loadTable.pendingExceptionOf(&loadTable, 0, 0);
  report->clearedAfter = loadTable.pendingExceptionOf(&loadTable, 1, 0) == 0;
  loadTable.vmLock(0);
  return NULL;
}

/* Calls NativeLibraryCalls.secret(40) and fail() from a thread of the
 * library through the load-time table: "secret, exception seen, cleared". */
EXPORT IxoHandle Tul_NativeLibraryCalls_callFromLibraryThread(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)args;
  struct ForeignReport report = {IXO_DECLARING_CLASS(target), 0, 0, 0};
  pthread_t thread;
  if (pthread_create(&thread, NULL, callFromForeignThread, &report) != 0) return 0;
  pthread_join(thread, NULL);
  char text[64];
  snprintf(text, sizeof text, "%d, exception seen %d, cleared %d", report.secret, report.sawException,
           report.clearedAfter);
  return asciiString(env, text);
}

/* Enters the machine lock and returns without leaving it. */
EXPORT int32_t Tul_NativeLibraryCalls_keepLock(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)target;
  (void)args;
  env->vmLock(1);
  return 1;
}

/* ---- Calls into a machine that ends (NativeExitCalls) ---- */

/* The method both callers call, NativeExitCalls.answer()I. */
static IxoMethod exitAnswer;
static atomic_int exitTestStarted;
static atomic_int callerRounds;
static atomic_int stopCaller;
static pthread_t callerThread;
/* The last round of the library's thread: callMethod's answer and the
 * result word, which starts as 0xdead. */
static int32_t callerAnswer;
static uint32_t callerResult;

static pthread_mutex_t blockedLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t blockedChange = PTHREAD_COND_INITIALIZER;
static int blockedState; /* 0 not yet, 1 blocked, 2 released, 3 reported */
static int32_t blockedAnswer;
static uint32_t blockedResult;

/* Rounds until told to stop, and one more after that: the last round
 * starts after the machine has stopped. */
static void *callWhileTheMachineEnds(void *unused) {
  (void)unused;
  for (int last = 0; !last;) {
    last = atomic_load(&stopCaller);
    uint32_t result[2] = {0xdead, 0xdead};
    loadTable.vmLock(1);
    int32_t answer = loadTable.callMethod(&loadTable, exitAnswer, 0, NULL, result, 0);
    IxoHandle text = loadTable.newString(2, NULL, NULL);
    loadTable.holdObject(&loadTable, text, 1);
    loadTable.holdObject(&loadTable, text, 2);
    loadTable.vmLock(0);
    callerAnswer = answer;
    callerResult = result[0];
    if (result[0] == 42) atomic_fetch_add(&callerRounds, 1);
    sleepMillis(1);
  }
  return NULL;
}

/* Starts the library's thread that calls NativeExitCalls.answer() through
 * the load-time table until the process ends. */
EXPORT void Tul_NativeExitCalls_startCaller(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)args;
  exitAnswer = env->findMethodByStrings(IXO_DECLARING_CLASS(target), "answer", "()I");
  atomic_store(&exitTestStarted, 1);
  pthread_create(&callerThread, NULL, callWhileTheMachineEnds, NULL);
}

EXPORT int32_t Tul_NativeExitCalls_callerRounds(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  (void)args;
  return atomic_load(&callerRounds);
}

/* Blocks until the process ends, then calls in once more through its call
 * environment. */
EXPORT int32_t Tul_NativeExitCalls_block(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)target;
  (void)args;
  pthread_mutex_lock(&blockedLock);
  blockedState = 1;
  pthread_cond_broadcast(&blockedChange);
  while (blockedState == 1) pthread_cond_wait(&blockedChange, &blockedLock);
  pthread_mutex_unlock(&blockedLock);
  uint32_t result[2] = {0xdead, 0xdead};
  env->vmLock(1);
  int32_t answer = env->callMethod(env, exitAnswer, 0, NULL, result, 0);
  env->holdObject(env, 100001, 1);
  env->vmLock(0);
  pthread_mutex_lock(&blockedLock);
  blockedAnswer = answer;
  blockedResult = result[0];
  blockedState = 3;
  pthread_cond_broadcast(&blockedChange);
  pthread_mutex_unlock(&blockedLock);
  return 0;
}

EXPORT int32_t Tul_NativeExitCalls_blocked(IxoEnv *env, IxoTarget target, const IxoSlot *args) {
  (void)env;
  (void)target;
  (void)args;
  pthread_mutex_lock(&blockedLock);
  int state = blockedState;
  pthread_mutex_unlock(&blockedLock);
  return state == 1;
}

static void say(const char *text) {
  ssize_t written = write(1, text, strlen(text));
  (void)written;
}

/* At the process's exit, after the machine has stopped: the library's
 * thread makes one more round and the blocked native is let go; both
 * report what their calls answered. */
__attribute__((destructor)) static void reportAfterTheMachine(void) {
  if (!atomic_load(&exitTestStarted)) return;
  char text[160];
  atomic_store(&stopCaller, 1);
  pthread_join(callerThread, NULL);
  snprintf(text, sizeof text, "library thread after the stop: callMethod %d, result %s\n", callerAnswer,
           callerResult == 0xdead ? "untouched" : "written");
  say(text);
  struct timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += 10;
  pthread_mutex_lock(&blockedLock);
  blockedState = 2;
  pthread_cond_broadcast(&blockedChange);
  while (blockedState == 2 && pthread_cond_timedwait(&blockedChange, &blockedLock, &deadline) == 0) {
  }
  int reported = blockedState == 3;
  pthread_mutex_unlock(&blockedLock);
  if (reported) {
    snprintf(text, sizeof text, "abandoned native after the stop: callMethod %d, result %s\n", blockedAnswer,
             blockedResult == 0xdead ? "untouched" : "written");
  } else {
    snprintf(text, sizeof text, "abandoned native: no report\n");
  }
  say(text);
}
