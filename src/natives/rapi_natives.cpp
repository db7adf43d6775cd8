#include "natives/rapi_natives.h"

#include <algorithm>
#include <array>

#include "vm/base/exception_names.h"
#include "vm/base/word_orders.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/start/program_entry.h"

namespace ixo {

namespace {

constexpr ByteView kNoLink = classlib::name("No RAPI support available.");
// The operation code that stands for the request with data.
constexpr int32_t kAuxWithData = 100;
constexpr int32_t kAuxConstantOne = 16;

// A device request. There is no device: the work records the failure that
// the completion raises, except for a listing of no names, which has
// nothing to ask.
class RapiHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kRapiHandlerId;
  RapiHandler() : NativeCallHandler(kPoolId) {}

  void work() override {
    if (!emptyListing) setError(kRapiException.text, kNoLink);
  }
  void storeResult(uint32_t* words) override { words[0] = words[1] = 0; }
  void recycle() override {
    emptyListing = false;
    NativeCallHandler::recycle();
  }

  bool emptyListing = false;
};

// An auxiliary request: constants for the operations that need no device.
class RapiAuxHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kRapiAuxHandlerId;
  RapiAuxHandler() : NativeCallHandler(kPoolId) {}

  // Operation 9 would convert the value to a local date for the device;
  // its answer is 0 whatever the date, so nothing is converted.
  void work() override {
    result = 0;
    if (code == kAuxConstantOne) result = 1;
    if (code == kAuxWithData) setError(kIOException.text, kNoLink);
  }
  void storeResult(uint32_t* words) override { splitWords(static_cast<uint64_t>(result), wordOrders().longWord, words); }

  int32_t code = 0;
  int64_t result = 0;
};

uint32_t runRapiHandler(bool emptyListing) {
  auto* handler = takeNativeCallHandler<RapiHandler>();
  handler->emptyListing = emptyListing;
  return handler->call();
}

// How many of the first `used` elements of an Object[] are Strings (the
// names a listing asks for); the used count comes from the language side,
// so it is held to the array.
int32_t countStrings(uint32_t array, int32_t used) {
  uint32_t* body = checkedObjectBody(array);
  if (body == nullptr || !isArrayBody(body) || arrayHeader(body)->typeCode != kTypeObject) return 0;
  const uint32_t* elements = arrayElements<uint32_t>(body);
  int32_t end = std::min(used, arrayHeader(body)->length);
  int32_t strings = 0;
  for (int32_t i = 0; i < end; ++i) {
    if (isStringClass(ObjectRef(elements[i]).classOf())) ++strings;
  }
  return strings;
}

uint32_t runAuxHandler(int32_t code) {
  auto* handler = takeNativeCallHandler<RapiAuxHandler>();
  handler->code = code;
  return handler->call();
}

constexpr std::array<NativeMethodEntry, 13> kRows = {{
    {0xf214d43e, nativeRunMobileServer, "(Ljava/lang/String;Ljava/lang/String;)V", kStaticNative},
    {0x9311de9f, nativeRapiRequest, "()V", kStaticNative},
    {0x9311f68b, nativeRapiRequest, "(I)V", kStaticNative},
    {0x9311af48, nativeRapiRequest, "()V", kStaticNative},
    {0x93116def, nativeRapiRequest, "(Ljava/lang/Object;)V", kStaticNative},
    {0x9311ffab, nativeRapiRequest, "(I)Ljava/lang/String;", kStaticNative},
    {0x93115ce5, nativeRapiRequest, "(Ljava/lang/String;)I", kStaticNative},
    {0x931136ae, nativeRapiRequest, "(Ljava/lang/String;Ljava/lang/String;)V", kStaticNative},
    {0x93112fcd, nativeRapiRequest, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/Object;)V", kStaticNative},
    {0x9311b573, nativeRapiListFileSpecs, "(Ljava/lang/Object;Ljava/lang/Object;)I", kStaticNative},
    {0x93119a48, nativeRapiRequest, "(Ljava/lang/String;Ljava/lang/String;IZZZ)V", kStaticNative},
    {0xf315c775, nativeRapiAuxRequest, "(IJLjava/lang/String;)J", kStaticNative},
    {0xf315a9b3, nativeRapiAuxRequestWithData, "(Ljava/lang/String;)V", kStaticNative},
}};

}  // namespace

NativeRows rapiNatives() { return kRows; }

uint32_t nativeRunMobileServer(uint32_t*) {
  return throwNamedException(kIOException, classlib::name("Could not run Vuzuza Vovozi Zurevu"));
}

uint32_t nativeRapiRequest(uint32_t*) { return runRapiHandler(false); }

uint32_t nativeRapiListFileSpecs(uint32_t* args) {
  ObjectRef names(args[0]);
  uint32_t* count = names.fieldAddressByName(classlib::name("elementCount"));
  uint32_t* elements = names.fieldAddressByName(classlib::name("elementData"));
  if (count == nullptr || elements == nullptr) return 0;
  return runRapiHandler(countStrings(*elements, static_cast<int32_t>(*count)) == 0);
}

uint32_t nativeRapiAuxRequest(uint32_t* args) { return runAuxHandler(static_cast<int32_t>(args[0])); }

uint32_t nativeRapiAuxRequestWithData(uint32_t*) { return runAuxHandler(kAuxWithData); }

}  // namespace ixo
