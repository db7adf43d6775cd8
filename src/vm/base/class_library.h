// The names by which the machine reaches the class library. The library is
// supplied separately (in containers and archives) and the machine knows it
// only through these class, field and method names and descriptors,
// resolved by string, and through the natives it declares, bound by key.
// Every part of the machine that resolves one of these names uses the
// constant here, so the whole contract is visible in one place.
//
// The names are internal names (with '/' as the package separator) in
// modified UTF-8; each view is NUL-terminated.
#pragma once
#include <cstddef>

#include "platform/string.h"

namespace ixo::classlib {

// A view of a string literal without its NUL.
template <size_t N>
consteval ByteView name(const char (&text)[N]) {
  return ByteView(text, static_cast<int32_t>(N - 1), true);
}

// Classes the bootstrap requires.
inline constexpr ByteView kObject = name("java/lang/Object");
inline constexpr ByteView kThread = name("java/lang/Thread");
inline constexpr ByteView kString = name("java/lang/String");
inline constexpr ByteView kStringBuffer = name("java/lang/StringBuffer");
inline constexpr ByteView kClass = name("java/lang/Class");
inline constexpr ByteView kReference = name("java/lang/ref/Reference");
inline constexpr ByteView kCache = name("ixo/sys/Cache");
inline constexpr ByteView kWrapper = name("ixo/sys/Wrapper");
inline constexpr ByteView kOutOfMemoryError = name("java/lang/OutOfMemoryError");
inline constexpr ByteView kFinalizerThread = name("ixo/sys/FinalizerThread");
inline constexpr ByteView kRunMainThread = name("ixo/sys/RunMainThread");
// Optional: the application's machine options.
inline constexpr ByteView kVmOptions = name("ixo/sys/options/VMOptions");
// The main class when the command line names none, and the class run when
// that one is missing.
inline constexpr ByteView kDefaultMainClass = name("StartIxo");
inline constexpr ByteView kVm = name("ixo/sys/Vm");

// Classes whose fields the machine uses by position.
inline constexpr ByteView kThrowable = name("java/lang/Throwable");
inline constexpr ByteView kBoolean = name("java/lang/Boolean");
inline constexpr ByteView kByte = name("java/lang/Byte");
inline constexpr ByteView kCharacter = name("java/lang/Character");
inline constexpr ByteView kShort = name("java/lang/Short");
inline constexpr ByteView kInteger = name("java/lang/Integer");
inline constexpr ByteView kLong = name("java/lang/Long");
inline constexpr ByteView kFloat = name("java/lang/Float");
inline constexpr ByteView kDouble = name("java/lang/Double");
inline constexpr ByteView kReflectField = name("ixo/reflect/Field");
inline constexpr ByteView kReflectMethod = name("ixo/reflect/Method");
inline constexpr ByteView kReflectConstructor = name("ixo/reflect/Constructor");

// Classes found by name elsewhere.
inline constexpr ByteView kReferenceQueue = name("java/lang/ref/ReferenceQueue");
inline constexpr ByteView kEventDirectionException = name("ixo/sys/EventDirectionException");
inline constexpr ByteView kReflect = name("ixo/reflect/Reflect");
inline constexpr ByteView kWindowSurface = name("ixo/fx/gui/WindowSurface");
inline constexpr ByteView kVmMethodCall = name("ixo/nativeaccess/VmMethodCall");
// Classes under this prefix may live in the user-interface container, which
// is loaded on the first miss of such a class.
inline constexpr ByteView kUiPackagePrefix = name("ixo/ui/");

// Fields.
inline constexpr ByteView kThreadSystemField = name("system");
inline constexpr ByteView kThreadCurrentField = name("current");
inline constexpr ByteView kThreadDescriptor = name("Ljava/lang/Thread;");
inline constexpr ByteView kVmOptionsField = name("vmOptions");
inline constexpr ByteView kSingleWindowedField = name("singleWindowed");
inline constexpr ByteView kMainSurfaceField = name("mainSurface");
inline constexpr ByteView kNativeWindowField = name("nativeWindow");

// Methods and their descriptors.
inline constexpr ByteView kConstructor = name("<init>");
inline constexpr ByteView kClassInitializer = name("<clinit>");
inline constexpr ByteView kNoArgumentsVoid = name("()V");
inline constexpr ByteView kFinalize = name("finalize");
inline constexpr ByteView kRun = name("run");
inline constexpr ByteView kRunMainThreadConstructorDescriptor = name("(Ljava/lang/String;[Ljava/lang/String;)V");
inline constexpr ByteView kCallBack = name("callBack");
inline constexpr ByteView kCallBackDescriptor = name("(Ljava/lang/Object;)V");
inline constexpr ByteView kUncaughtException = name("uncaughtException");
inline constexpr ByteView kUncaughtExceptionDescriptor = name("(Ljava/lang/Thread;Ljava/lang/Throwable;)V");
inline constexpr ByteView kLoadClass = name("loadClass");
inline constexpr ByteView kLoadClassDescriptor = name("(Ljava/lang/String;Z)Ljava/lang/Class;");
inline constexpr ByteView kCached = name("cached");
inline constexpr ByteView kExecute = name("execute");
inline constexpr ByteView kExecuteDescriptor = name("(Z)V");

}  // namespace ixo::classlib
