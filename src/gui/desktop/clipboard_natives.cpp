#include "gui/desktop/clipboard_natives.h"

#include <string>
#include <vector>

#include "gui/desktop/clipboard.h"
#include "natives/array_natives.h"
#include "platform/host.h"
#include "vm/base/exception_names.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"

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

bool putImage(Clipboard& clipboard, uint32_t data) {
  int32_t length = 0;
  uint32_t* words = typedElements(data, kTypeInt, length);
  if (words == nullptr || length < 2) return false;
  auto width = static_cast<int32_t>(words[0]);
  auto height = static_cast<int32_t>(words[1]);
  return clipboard.setImage(width, height, words + 2, int64_t{length} - 2);
}

bool putFileList(Clipboard& clipboard, uint32_t data) {
  int32_t length = 0;
  uint32_t* elements = typedElements(data, kTypeObject, length);
  if (elements == nullptr) return false;
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < length; ++i) {
    WideView name = javaStringView(elements[i]);
    if (name.text != nullptr) names.emplace_back(name.text, static_cast<size_t>(name.length));
  }
  return clipboard.setFileList(names);
}

uint32_t putData(Clipboard& clipboard, uint32_t kinds, uint32_t data) {
  bool put = false;
  if ((kinds & kClipboardText) != 0) {
    WideView text = javaStringView(data);
    put = text.text != nullptr && clipboard.setText(text);
  } else if ((kinds & kClipboardImage) != 0) {
    put = putImage(clipboard, data);
  } else if ((kinds & kClipboardFiles) != 0) {
    put = putFileList(clipboard, data);
  }
  return put ? data : 0;
}

// {width, height, pixels} of the clipboard's image; 0 when there is none.
uint32_t imageArray(Clipboard& clipboard) {
  uint32_t array = 0;
  clipboard.readImage([&](int32_t width, int32_t height) -> uint32_t* {
    const int64_t pixels = int64_t{width} * height;
    array = pixels + 2 <= INT32_MAX ? newArray(kTypeInt, static_cast<int32_t>(pixels + 2)) : 0;
    if (array == 0) return nullptr;
    uint32_t* words = arrayElements<uint32_t>(checkedObjectBody(array));
    words[0] = static_cast<uint32_t>(width);
    words[1] = static_cast<uint32_t>(height);
    return words + 2;
  });
  return array;
}

uint32_t stringOf(const TextBuffer& text) {
  WideView view = text.view();
  return newString(view.length, nullptr, view.text);
}

uint32_t getData(Clipboard& clipboard, uint32_t kinds) {
  if ((kinds & kClipboardImage) != 0) return imageArray(clipboard);
  TextBuffer text;
  if ((kinds & kClipboardText) != 0) return clipboard.getText(text) ? stringOf(text) : 0;
  if ((kinds & kClipboardFiles) != 0) {
    text.appendWide(u"|", 1);
    return clipboard.getFileList(text) ? stringOf(text) : 0;
  }
  return 0;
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
  if ((flags & kClipboardEmpty) != 0) {
    clipboard->empty();
    return 1;
  }
  if ((flags & kClipboardFormats) != 0) return clipboard->availableFormats(flags & 0xFF);
  return 0;
}

uint32_t nativeClipboardData(uint32_t* args) {
  auto* clipboard = peerTable().findAs<Clipboard>(args[0], PeerKind::kClipboard);
  if (clipboard == nullptr) return 0;
  return args[2] != 0 ? putData(*clipboard, args[1], args[2]) : getData(*clipboard, args[1]);
}

NativeRows clipboardNatives() { return kClipboardNatives; }

}  // namespace ixo
