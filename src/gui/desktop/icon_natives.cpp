#include "gui/desktop/icon_natives.h"

#include <memory>
#include <vector>

#include "gui/desktop/tray_icon.h"
#include "gui/images/image_data.h"
#include "gui/windows/handle_values.h"
#include "gui/windows/icons.h"
#include "gui/windows/window_task.h"
#include "vm/classes/linker.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"

namespace ixo {

namespace {

// Tray icon modes of nativeTrayIcon besides an update.
constexpr int32_t kTrayNew = 0;
constexpr int32_t kTrayRemove = -1;

WindowPeer* peerOf(uint32_t window) { return ObjectRef(window).peerAs<WindowPeer>(PeerKind::kWindow); }

// Enters the pair in the peer table; its id, or 0 (the pair then goes).
uint32_t addIcons(IconPair* icons) {
  uint32_t id = peerTable().add(icons, PeerKind::kIcons);
  if (id == 0) icons->dropRef();
  return id;
}

// Array of image data objects, preferred index.
uint32_t nativeMakeWindowIcons(uint32_t* args) {
  uint32_t array = args[0];
  if (array != 0 && !ArrayRange(array).check(kTypeObject)) return 0;
  // The elements are held for the whole call: reading image data may run
  // language code, which could change the array.
  int32_t count = ArrayRange(array).length();
  std::vector<GlobalRef> held(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) held[i].set(ArrayRange(array).data<uint32_t>()[i]);
  std::vector<std::unique_ptr<ImageDataAccess>> accesses(static_cast<size_t>(count));
  std::vector<SurfaceBase*> surfaces(static_cast<size_t>(count), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    if (held[i].handle == 0) continue;
    accesses[i] = std::make_unique<ImageDataAccess>(held[i].handle);
    if (accesses[i]->usable()) surfaces[i] = accesses[i].get();
  }
  IconPair* icons = makeIconPair(array != 0 ? surfaces.data() : nullptr, count, static_cast<int32_t>(args[1]));
  accesses.clear();
  for (GlobalRef& element : held) element.clear();
  return addIcons(icons);
}

// Picture: an icon pair of the picture alone.
uint32_t nativePictureIcon(uint32_t* args) {
  auto* picture = ObjectRef(args[0]).peerAs<SurfaceBase>(PeerKind::kImage);
  if (picture == nullptr) return 0;
  SurfaceBase* surfaces[] = {picture};
  return addIcons(makeIconPair(surfaces, 1, 0));
}

// Window, image data object, hot spot x, y: a cursor of the image.
uint32_t nativeSetWindowIconImage(uint32_t* args) {
  ImageDataAccess access(args[1]);
  if (!access.usable()) return 0;
  HICON icon = createIconFromImage(access, static_cast<int32_t>(args[2]), static_cast<int32_t>(args[3]));
  uint32_t value = handleValue(HandleValueKind::kCursor, icon);
  if (value == 0 && icon != nullptr) DestroyIcon(icon);
  return value;
}

// Window, icon object, kind.
uint32_t nativeSetWindowIcon(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  auto* icons = ObjectRef(args[1]).peerAs<IconPair>(PeerKind::kIcons);
  if (peer == nullptr || icons == nullptr) return 0;
  // The window takes its own reference; this one keeps the pair while the
  // GUI thread works.
  icons->addRef();
  {
    WindowCall call(peer);
    call.setIcon(icons, static_cast<int32_t>(args[2]));
  }
  icons->dropRef();
  return 0;
}

// Window, mode, tray icon handle id, icon object, tip, flags.
uint32_t nativeTrayIcon(uint32_t* args) {
  auto mode = static_cast<int32_t>(args[1]);
  if (mode == kTrayNew) {
    WindowPeer* peer = peerOf(args[0]);
    if (peer == nullptr) return 0;
    auto* handle = new TrayIconHandle(peer);
    uint32_t id = peerTable().add(handle, PeerKind::kTrayIcon);
    if (id == 0) {
      handle->dropRef();
      return 0;
    }
    handle->id = id;
    return id;
  }
  auto* handle = static_cast<TrayIconHandle*>(peerTable().acquire(args[2], PeerKind::kTrayIcon));
  if (handle == nullptr) return 0;
  bool done;
  if (mode == kTrayRemove) {
    done = true;
    handle->update(nullptr, WideView(u""), kTrayImage | kTrayTip);
  } else {
    auto* icons = ObjectRef(args[3]).peerAs<IconPair>(PeerKind::kIcons);
    if (icons != nullptr) icons->addRef();
    JavaStringText tip;
    tip.set(args[4]);
    done = handle->update(icons, tip.view(), args[5]);
    if (icons != nullptr) icons->dropRef();
  }
  handle->dropRef();
  return done ? 1 : 0;
}

constexpr NativeMethodEntry kIconNatives[] = {
    {0xa9db0722, nativeMakeWindowIcons, "([Ljava/lang/Object;I)I", kStaticNative},
    {0x5a0e7890, nativePictureIcon, "()I", kInstanceNative},
    {0xe61e8a67, nativeSetWindowIconImage, "(Ljava/lang/Object;II)I", kInstanceNative},
    {0xe61ec99f, nativeSetWindowIcon, "(Ljava/lang/Object;I)I", kInstanceNative},
    {0xe61ec675, nativeTrayIcon, "(IILjava/lang/Object;Ljava/lang/String;I)I", kInstanceNative},
};

}  // namespace

NativeRows iconNatives() { return kIconNatives; }

}  // namespace ixo
