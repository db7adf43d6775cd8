#include "gui/desktop/clipboard_natives.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gui/desktop/clipboard.h"
#include "natives/array_natives.h"
#include "platform/host.h"
#include "vm/base/exception_names.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"
#include "win32/clipboard.h"

namespace ixo {
namespace {

// The clipboard-control flags: open (through the host), close (which also
// lets the peer go), empty, and the kinds available of the low byte's mask.
constexpr uint32_t kClipboardOpen = 1u << 30;
constexpr uint32_t kClipboardClose = 1u << 29;
constexpr uint32_t kClipboardEmpty = 1u << 31;
constexpr uint32_t kClipboardFormats = 1u << 28;

// The elements of a live array of the type code, with its length; null
// for anything else.
uint32_t* typedElements(uint32_t handle, uint32_t typeCode, int32_t& length) {
  uint32_t* body = checkedObjectBody(handle);
  length = 0;
  if (body == nullptr || !isArrayBody(body) || arrayHeader(body)->typeCode != typeCode) return nullptr;
  length = arrayHeader(body)->length;
  return arrayElements<uint32_t>(body);
}

// One operation on an opened clipboard. Reading another program's
// clipboard waits for that program, and a picture is coded as it goes to
// or comes from the shared clipboard, so the operation runs on a worker
// while the machine's other threads go on. The worker touches no language
// object: what is put is copied into the handler first, and what is read
// becomes a language object at completion.
class ClipboardCallHandler : public NativeCallHandler {
 public:
  enum class Op { kEmpty, kFormats, kGetText, kGetImage, kGetFiles, kSetText, kSetImage, kSetFiles };

  static constexpr uint32_t kPoolId = kClipboardHandlerId;
  ClipboardCallHandler() : NativeCallHandler(kPoolId) {
    // Each wait ends within the clipboard's own bounds, but no cancel ends
    // it sooner: the machine's stop does not wait for it.
    waitedForAtExit = false;
  }

  void work() override {
    switch (op) {
      case Op::kEmpty: clipboard->empty(); break;
      case Op::kFormats: formats = clipboard->availableFormats(mask); break;
      case Op::kGetText: done = clipboard->getText(text); break;
      case Op::kGetFiles:
        text.appendWide(u"|", 1);
        done = clipboard->getFileList(text);
        break;
      case Op::kGetImage: done = clipboard->readImage([&](int32_t w, int32_t h) { return pictureOf(w, h); }); break;
      case Op::kSetText:
        done = clipboard->setText(WideView(wide.data(), static_cast<int32_t>(wide.size()), false));
        break;
      case Op::kSetImage:
        done = clipboard->setImage(width, height, pixels.data(), static_cast<int64_t>(pixels.size()));
        break;
      case Op::kSetFiles: done = clipboard->setFileList(names); break;
    }
  }

  void storeResult(uint32_t* words) override {
    words[1] = 0;
    switch (op) {
      case Op::kEmpty: words[0] = 1; break;
      case Op::kFormats: words[0] = formats; break;
      case Op::kGetText:
      case Op::kGetFiles: words[0] = done ? newString(text.view().length, nullptr, text.view().text) : 0; break;
      case Op::kGetImage: words[0] = done ? imageArray() : 0; break;
      default: words[0] = done ? data.handle : 0; break;
    }
  }

  void recycle() override {
    dropClipboard();
    data.clear();
    text.reset(0);
    std::u16string().swap(wide);
    std::vector<uint32_t>().swap(pixels);
    names.clear();
    done = false;
    formats = 0;
    NativeCallHandler::recycle();
  }

  void discard() override {
    dropClipboard();
    NativeCallHandler::discard();
  }

  // Starts the operation on the clipboard, which the handler holds until
  // it is done.
  uint32_t start(Clipboard& on, Op what) {
    on.addRef();
    clipboard = &on;
    op = what;
    return call();
  }

  Clipboard* clipboard = nullptr;
  Op op = Op::kEmpty;
  uint32_t mask = 0;
  // Put: the data object (answered when put) and its copy; read: the text
  // or the picture.
  GlobalRef data;
  std::u16string wide;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  std::vector<std::u16string> names;
  TextBuffer text;
  bool done = false;
  uint32_t formats = 0;

 private:
  void dropClipboard() {
    if (clipboard != nullptr) clipboard->dropRef();
    clipboard = nullptr;
  }

  uint32_t* pictureOf(int32_t w, int32_t h) {
    width = w;
    height = h;
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    return pixels.data();
  }

  // {width, height, pixels} of the picture read; 0 when it does not fit an
  // array.
  uint32_t imageArray() {
    const int64_t count = static_cast<int64_t>(pixels.size());
    uint32_t array = count + 2 <= INT32_MAX ? newArray(kTypeInt, static_cast<int32_t>(count + 2)) : 0;
    if (array == 0) return 0;
    uint32_t* words = arrayElements<uint32_t>(checkedObjectBody(array));
    words[0] = static_cast<uint32_t>(width);
    words[1] = static_cast<uint32_t>(height);
    std::copy(pixels.begin(), pixels.end(), words + 2);
    return array;
  }
};

using Op = ClipboardCallHandler::Op;

// Copies what is put into the handler; false when the data object is not
// of the kind's shape (nothing is then put).
bool takePutData(ClipboardCallHandler& handler, uint32_t kinds, uint32_t data) {
  int32_t length = 0;
  if ((kinds & kClipboardText) != 0) {
    WideView text = javaStringView(data);
    // A unit takes a byte of UTF-8 at least: a text of more units than the
    // cap is refused before it is copied.
    if (text.text == nullptr || static_cast<size_t>(text.length) > win32::maxClipboardTextBytes) return false;
    handler.wide.assign(text.text, static_cast<size_t>(text.length));
    handler.op = Op::kSetText;
  } else if ((kinds & kClipboardImage) != 0) {
    uint32_t* words = typedElements(data, kTypeInt, length);
    if (words == nullptr || length < 2) return false;
    handler.width = static_cast<int32_t>(words[0]);
    handler.height = static_cast<int32_t>(words[1]);
    // setImage refuses sides below 1, more pixels than the clipboard
    // carries and pixels short of the sides: only what it may take is copied.
    int64_t wanted = handler.width > 0 && handler.height > 0 ? int64_t{handler.width} * handler.height : 0;
    if (wanted > win32::maxClipboardPicturePixels) wanted = 0;
    handler.pixels.assign(words + 2, words + 2 + std::min<int64_t>(wanted, length - 2));
    handler.op = Op::kSetImage;
  } else if ((kinds & kClipboardFiles) != 0) {
    uint32_t* elements = typedElements(data, kTypeObject, length);
    if (elements == nullptr) return false;
    for (int32_t i = 0; i < length; ++i) {
      WideView name = javaStringView(elements[i]);
      if (name.text != nullptr) handler.names.emplace_back(name.text, static_cast<size_t>(name.length));
    }
    handler.op = Op::kSetFiles;
  } else {
    return false;
  }
  handler.data.set(data);
  return true;
}

// The operation that reads the first kind of 0x2, 0x1, 0x4 asked for.
bool readOp(uint32_t kinds, Op& op) {
  op = (kinds & kClipboardImage) != 0   ? Op::kGetImage
       : (kinds & kClipboardText) != 0  ? Op::kGetText
       : (kinds & kClipboardFiles) != 0 ? Op::kGetFiles
                                        : Op::kEmpty;
  return op != Op::kEmpty;
}

constexpr NativeMethodEntry kClipboardNatives[] = {
    {0xab51a152, nativeClipboardControl, "(II)I", kStaticNative},
    {0xab512db9, nativeClipboardData, "(IILjava/lang/Object;)Ljava/lang/Object;", kStaticNative},
};

}  // namespace

uint32_t nativeClipboardControl(uint32_t* args) {
  const uint32_t flags = args[1];
  if ((flags & kClipboardOpen) != 0) {
    bool unsupported = systemHost == nullptr;
    Clipboard* clipboard = systemHost != nullptr ? systemHost->openClipboard(unsupported) : nullptr;
    if (unsupported) return raiseWithoutMessage(kUnsupportedOperationException);
    if (clipboard == nullptr) return 0;
    uint32_t id = peerTable().add(clipboard, PeerKind::kClipboard);
    // A full table: the clipboard closes again as its reference goes.
    if (id == 0) clipboard->dropRef();
    return id;
  }
  auto* clipboard = peerTable().findAs<Clipboard>(args[0], PeerKind::kClipboard);
  if (clipboard == nullptr) return 0;
  if ((flags & kClipboardClose) != 0) {
    clipboard->close();
    peerTable().release(args[0], PeerKind::kClipboard);
    return 1;
  }
  if ((flags & (kClipboardEmpty | kClipboardFormats)) == 0) return 0;
  auto* handler = takeNativeCallHandler<ClipboardCallHandler>();
  handler->mask = flags & 0xFF;
  return handler->start(*clipboard, (flags & kClipboardEmpty) != 0 ? Op::kEmpty : Op::kFormats);
}

uint32_t nativeClipboardData(uint32_t* args) {
  auto* clipboard = peerTable().findAs<Clipboard>(args[0], PeerKind::kClipboard);
  const uint32_t kinds = args[1];
  Op op = Op::kEmpty;
  if (clipboard == nullptr || (args[2] == 0 && !readOp(kinds, op))) return 0;
  auto* handler = takeNativeCallHandler<ClipboardCallHandler>();
  if (args[2] != 0 && !takePutData(*handler, kinds, args[2])) {
    handler->recycle();
    return 0;
  }
  return handler->start(*clipboard, args[2] != 0 ? handler->op : op);
}

NativeRows clipboardNatives() { return kClipboardNatives; }

}  // namespace ixo
