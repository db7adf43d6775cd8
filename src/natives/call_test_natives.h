// The native-call test: a native that prints "Starting: N", waits five
// seconds and prints "Ending: N", then answers N. In its pooled form
// (ixo/sys/BlockingTestf.nativeCallTest(II)I) N is the sum of its two
// arguments and the wait runs on a worker through a NativeCallHandler, so
// other green threads go on. Classes read from class files bind its direct
// form instead, a library native: N is (argument word 0 + argument word 2)
// x 2 of its argument slots, which is twice the sum, and it runs through
// the library-native call.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows callTestNatives();
// The pooled native and its direct form.
DirectForm callTestDirectForm();

}  // namespace ixo
