#include "gui/desktop/print_natives.h"

#include <bit>
#include <cstring>

#include "gui/desktop/print_job.h"
#include "gui/drawing/graphics_context.h"
#include "gui/images/image_peer.h"
#include "platform/task.h"
#include "vm/base/class_library.h"
#include "vm/base/word_orders.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/start/program_entry.h"
#include "win32/global_memory.h"
#include "win32/print_dialog.h"

namespace ixo {

namespace {

constexpr ByteView kCannotCreateJob = classlib::name("Cannot create Printer Job");
constexpr ByteView kCannotPrint = classlib::name("Cannot print!");
constexpr ByteView kImageClass = classlib::name("ixo/fx/Image");
constexpr ByteView kIntField = classlib::name("I");
constexpr ByteView kDoubleField = classlib::name("D");
constexpr char16_t kAvailablePrinters[] = u"availablePrinters|";
constexpr char16_t kDefaultPrinter[] = u"defaultPrinter|";

// The storage of the object's instance field of that name, and its
// descriptor; null for no object or no such instance field.
uint32_t* instanceField(uint32_t object, ByteView name, ByteView& descriptor) {
  ObjectRef holder(object);
  ClassRecord* record = holder.classOf();
  if (record == nullptr) return nullptr;
  ClassRecord* declaring = nullptr;
  const FieldRecord* field = findFieldByName(record, name, &declaring);
  if (field == nullptr || (field->accessFlags & kAccStatic) != 0) return nullptr;
  descriptor = field->owner->utf8At(field->descriptorIndex);
  return holder.fieldAddress(field);
}

// The field's storage when it is declared with the descriptor; null
// otherwise, so a number is never written over a reference or a double
// over an int.
uint32_t* typedField(uint32_t object, ByteView name, ByteView expected) {
  ByteView descriptor;
  uint32_t* field = instanceField(object, name, descriptor);
  return field != nullptr && sameText(descriptor, expected) ? field : nullptr;
}

int32_t intField(uint32_t object, ByteView name) {
  uint32_t* word = typedField(object, name, kIntField);
  return word != nullptr ? static_cast<int32_t>(*word) : 0;
}

void setDoubleField(uint32_t object, ByteView name, double value) {
  uint32_t* words = typedField(object, name, kDoubleField);
  if (words != nullptr) splitWords(std::bit_cast<uint64_t>(value), wordOrders().doubleWord, words);
}

std::u16string javaText(uint32_t string) {
  WideView view = javaStringView(string);
  return view.text != nullptr ? std::u16string(view.text, static_cast<size_t>(view.length)) : std::u16string();
}

// A String[] of the texts; 0 with an exception pending.
uint32_t stringArray(const std::u16string& first, const std::u16string& second) {
  ClassRecord* stringClass = heap().stringClass != nullptr ? heap().stringClass : findLoadedClass(classlib::kString);
  uint32_t array = newObjectArray(stringClass, 2);
  if (array == 0 || !pushNativeRoot(array)) return 0;
  const std::u16string* texts[] = {&first, &second};
  for (int32_t i = 0; i < 2; ++i) {
    uint32_t text = newString(static_cast<int32_t>(texts[i]->size()), nullptr, texts[i]->data());
    if (text == 0) break;
    arrayElements<uint32_t>(objectBody(array))[i] = text;
  }
  popNativeRoot();
  return exceptionPending() ? 0 : array;
}

PrintJob* jobOf(uint32_t object) { return ObjectRef(object).peerAs<PrintJob>(PeerKind::kPrintJob); }

// The printer control of the job object's "printerControl"; all 0 without
// one.
PrinterControl printerControlOf(uint32_t object) {
  PrinterControl control;
  ByteView descriptor;
  uint32_t* field = instanceField(object, classlib::name("printerControl"), descriptor);
  if (field == nullptr || !isReferenceDescriptor(descriptor)) return control;
  uint32_t settings = *field;
  control.valuesFlags = intField(settings, classlib::name("valuesFlags"));
  control.duplexMode = intField(settings, classlib::name("duplexMode"));
  control.printQuality = intField(settings, classlib::name("printQuality"));
  control.colorMode = intField(settings, classlib::name("colorMode"));
  control.paperSize = intField(settings, classlib::name("paperSize"));
  return control;
}

// Gives up the ids of the page's graphics contexts; contexts that a
// Graphics object shares stay with it, drawing nowhere once the page's
// context is gone.
void releasePageGraphics(PrintJob& job) {
  for (uint32_t id : job.pageGraphics) peerTable().release(id, PeerKind::kGraphicsContext);
  job.pageGraphics.clear();
}

// () -> String[2]
uint32_t nativeListPrinters(uint32_t*) {
  return stringArray(kAvailablePrinters + listPrinterNames(), kDefaultPrinter + defaultPrinterName());
}

// (mode, text, settings) -> int. Mode 1 gives the settings object's field
// 4 the two prefixes; mode 2 checks a choice "x|printer|document": 1 when
// the printer (empty: the default) is there, else java/io/IOException
// "Cannot print!".
uint32_t nativePrinterDialog(uint32_t* args) {
  switch (args[0]) {
    case 1: {
      ObjectRef settings(args[2]);
      ClassRecord* record = settings.classOf();
      ByteView descriptor = record != nullptr ? instanceSlotDescriptor(record, 3) : ByteView();
      uint32_t array = stringArray(kAvailablePrinters, kDefaultPrinter);
      if (array == 0) return 0;
      if (!isReferenceDescriptor(descriptor) || !referenceFits(array, descriptor)) return 0;
      objectBody(args[2])[4] = array;
      return 1;
    }
    case 2: {
      std::u16string text = javaText(args[1]);
      size_t first = text.find(u'|');
      size_t second = first == std::u16string::npos ? first : text.find(u'|', first + 1);
      if (second != std::u16string::npos) {
        std::u16string printer = text.substr(first + 1, second - first - 1);
        if (printer.empty()) printer = defaultPrinterName();
        std::u16string names = u"," + listPrinterNames() + u",";
        if (!printer.empty() && names.find(u"," + printer + u",") != std::u16string::npos) return 1;
      }
      raisePending(kIOException, kCannotPrint);
      return 0;
    }
    default: return 0;
  }
}

// (job object, printer name or null) -> 1. A name holding a NUL names no
// printer.
uint32_t nativeCreatePrintJob(uint32_t* args) {
  PrintJob* job = javaStringView(args[1]).holdsNul() ? nullptr : PrintJob::create(javaText(args[1]));
  if (job == nullptr) {
    raisePending(kIOException, kCannotCreateJob);
    return 0;
  }
  uint32_t selected = job->selected;
  if (!ObjectRef(args[0]).attachPeer(job, PeerKind::kPrintJob)) {
    job->dropRef();
    raisePending(kIOException, kCannotCreateJob);
    return 0;
  }
  if (uint32_t* word = typedField(args[0], classlib::name("printerSelected"), kIntField)) *word = selected;
  return 1;
}

// The print dialog, run on the host's main thread. It fills a structure of
// its own, so a dialog still open when its caller gave up waiting writes
// into nothing that another call uses; blocks it got are freed with it.
class PrintDialogTask : public Task {
 public:
  explicit PrintDialogTask(HWND owner) {
    dialog.lStructSize = sizeof(PRINTDLGW);
    dialog.hwndOwner = owner;
    dialog.nFromPage = 1;
    dialog.nToPage = 1;
    dialog.nCopies = 1;
  }
  ~PrintDialogTask() override {
    if (dialog.hDevNames != nullptr) GlobalFree(dialog.hDevNames);
    if (dialog.hDevMode != nullptr) GlobalFree(dialog.hDevMode);
  }

  void run() override { confirmed = PrintDlgW(&dialog) != FALSE; }

  PRINTDLGW dialog{};
  bool confirmed = false;
};

// The device name of a DEVNAMES block: the text at wDeviceOffset
// characters, up to its NUL or the block's end.
std::u16string deviceNameOf(HGLOBAL block) {
  size_t size = GlobalSize(block);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
  std::u16string name;
  if (bytes != nullptr && size >= sizeof(DEVNAMES)) {
    DEVNAMES names;
    std::memcpy(&names, bytes, sizeof names);
    for (size_t at = size_t{names.wDeviceOffset} * 2; at + 2 <= size; at += 2) {
      char16_t unit;
      std::memcpy(&unit, bytes + at, 2);
      if (unit == 0) break;
      name += unit;
    }
  }
  if (bytes != nullptr) GlobalUnlock(block);
  return name;
}

// The bytes of a DEVMODE block; empty when it is too small to be one.
std::vector<uint8_t> deviceModeOf(HGLOBAL block) {
  size_t size = GlobalSize(block);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
  std::vector<uint8_t> mode;
  if (bytes != nullptr && size >= sizeof(DEVMODEW)) mode.assign(bytes, bytes + size);
  if (bytes != nullptr) GlobalUnlock(block);
  return mode;
}

// Lets the user pick the job's printer in the print dialog: the worker
// waits for the dialog on the main thread; the choice reaches the job only
// at completion, under the VmLock, where other threads may use the job.
class PrintJobHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kPrintJobHandlerId;
  PrintJobHandler() : NativeCallHandler(kPoolId) {}

  void work() override {
    auto* task = new PrintDialogTask(owner);
    confirmed = task->runOnMainThread() && task->confirmed;
    if (confirmed) {
      if (task->dialog.hDevNames != nullptr) printer = deviceNameOf(task->dialog.hDevNames);
      if (task->dialog.hDevMode != nullptr) mode = deviceModeOf(task->dialog.hDevMode);
    }
    task->dropRef();
  }

  void storeResult(uint32_t* words) override {
    words[0] = confirmed ? 1 : 0;
    words[1] = 0;
    if (!confirmed || job == nullptr) return;
    if (!printer.empty()) job->printer = printer;
    if (!mode.empty()) job->dialogMode = mode;
  }

  void recycle() override {
    if (job != nullptr) job->dropRef();
    job = nullptr;
    printer.clear();
    mode.clear();
    confirmed = false;
    NativeCallHandler::recycle();
  }

  PrintJob* job = nullptr;
  HWND owner = nullptr;
  std::u16string printer;
  std::vector<uint8_t> mode;
  bool confirmed = false;
};

// (job object) -> 1 when the user confirmed a printer in the dialog, else 0.
uint32_t nativeSetupPrintJob(uint32_t* args) {
  PrintJob* job = jobOf(args[0]);
  if (job == nullptr) return 0;
  auto* handler = takeNativeCallHandler<PrintJobHandler>();
  job->addRef();
  handler->job = job;
  handler->owner = job->dialog.hwndOwner;
  return handler->call();
}

// (job object, document name) -> boolean
uint32_t nativeStartPrintDocument(uint32_t* args) {
  PrintJob* job = jobOf(args[0]);
  if (job == nullptr) return 0;
  return job->startDocument(javaText(args[1]), printerControlOf(args[0])) ? 1 : 0;
}

// (job object) -> 1. Abort drops what was printed.
uint32_t endDocument(uint32_t job, bool abort) {
  if (PrintJob* printJob = jobOf(job)) {
    releasePageGraphics(*printJob);
    printJob->endDocument(abort);
  }
  return 1;
}
uint32_t nativeEndPrintDocument(uint32_t* args) { return endDocument(args[0], false); }
uint32_t nativeAbortPrintDocument(uint32_t* args) { return endDocument(args[0], true); }

// (job object, page info) -> 1; 0 without a document's context.
uint32_t nativeStartPrintPage(uint32_t* args) {
  PrintJob* job = jobOf(args[0]);
  HDC dc = job != nullptr ? job->dc() : nullptr;
  if (dc == nullptr) return 0;
  // The display's context, made once; only this thread uses it.
  static HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  double dx = GetDeviceCaps(display, LOGPIXELSX);
  double dy = GetDeviceCaps(display, LOGPIXELSY);
  // A page that cannot start (one already open, no memory for its raster)
  // is reported, not drawn on in vain.
  if (StartPage(dc) <= 0) return 0;
  // The vertical resolution is taken as the horizontal one: pages are
  // laid out in square points.
  double px = GetDeviceCaps(dc, LOGPIXELSX);
  if (px <= 0 || dx <= 0 || dy <= 0) return 0;
  job->offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
  job->offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  uint32_t page = args[1];
  setDoubleField(page, classlib::name("xScreenScale"), px / dx);
  setDoubleField(page, classlib::name("yScreenScale"), px / dy);
  setDoubleField(page, classlib::name("xDPI"), px);
  setDoubleField(page, classlib::name("yDPI"), px);
  setDoubleField(page, classlib::name("fullPageWidth"), GetDeviceCaps(dc, PHYSICALWIDTH) * 72.0 / px);
  setDoubleField(page, classlib::name("fullPageHeight"), GetDeviceCaps(dc, PHYSICALHEIGHT) * 72.0 / px);
  setDoubleField(page, classlib::name("imageableWidth"), GetDeviceCaps(dc, HORZRES) * 72.0 / px);
  setDoubleField(page, classlib::name("imageableHeight"), GetDeviceCaps(dc, VERTRES) * 72.0 / px);
  setDoubleField(page, classlib::name("pointsPerInch"), 72.0);
  setDoubleField(page, classlib::name("imageableX"), job->offsetX * 72.0 / px);
  setDoubleField(page, classlib::name("imageableY"), job->offsetY * 72.0 / px);
  return 1;
}

// (job object) -> 1
uint32_t nativeEndPrintPage(uint32_t* args) {
  PrintJob* job = jobOf(args[0]);
  if (job != nullptr && job->dc() != nullptr) {
    releasePageGraphics(*job);
    EndPage(job->dc());
  }
  return 1;
}

// (job object) -> the id of a new graphics context on the page (for an
// ixo/sys/Wrapper), or 0.
uint32_t nativePrintPageGraphics(uint32_t* args) {
  PrintJob* job = jobOf(args[0]);
  HDC dc = job != nullptr ? job->pageTransform() : nullptr;
  if (dc == nullptr) return 0;
  GraphicsContext* context = GraphicsContext::forPrinterPage(dc, job);
  uint32_t id = peerTable().add(context, PeerKind::kGraphicsContext);
  if (id == 0) {
    context->dropRef();
    return 0;
  }
  job->pageGraphics.push_back(id);
  return id;
}

// (job object, image, x, y, width, height in points, horizontal and
// vertical resolution) -> 1; 0 when nothing could be drawn.
uint32_t nativePrintImageStretched(uint32_t* args) {
  PrintJob* job = jobOf(args[0]);
  ImagePeer* image = imagePeerOf(args[1]);
  ImageInfo info{};
  if (job == nullptr || image == nullptr || image->image().bitmap == nullptr || !image->getInfo(info)) return 0;
  double values[6];
  for (int i = 0; i < 6; ++i) values[i] = doubleArgument(args + 2 + 2 * i);
  bool printed = job->printImage(image->image().bitmap, info.width, info.height, values[0], values[1], values[2],
                                 values[3], values[4], values[5]);
  return printed ? 1 : 0;
}

// (job object, width, height) -> a new ixo/fx/Image of a bitmap compatible
// with the printer, or null.
uint32_t nativePrintImage(uint32_t* args) {
  PrintJob* job = jobOf(args[0]);
  if (job == nullptr || job->dc() == nullptr) return 0;
  auto* holder = new ImageHolder(job->dc(), static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]));
  ClassRecord* imageClass = holder->image().bitmap != nullptr ? findClass(kImageClass, 0) : nullptr;
  uint32_t object = imageClass != nullptr ? newInstance(imageClass) : 0;
  auto* peer = new ImagePeer(holder);
  if (object == 0 || !ObjectRef(object).attachPeer(peer, PeerKind::kImage)) {
    peer->dropRef();
    return 0;
  }
  return object;
}

constexpr NativeMethodEntry kPrintNatives[] = {
    {0x35d792a6, nativeListPrinters, "()[Ljava/lang/String;", kStaticNative},
    {0x35d700b7, nativePrinterDialog, "(ILjava/lang/String;Ljava/lang/Object;)I", kStaticNative},
    {0x35d71401, nativeCreatePrintJob, "(Ljava/lang/String;)I", kInstanceNative},
    {0x35d79ef1, nativeSetupPrintJob, "()I", kInstanceNative},
    {0x35d7f820, nativeStartPrintDocument, "(Ljava/lang/String;)Z", kInstanceNative},
    {0x35d7114c, nativeEndPrintDocument, "()I", kInstanceNative},
    {0x35d75d0f, nativeAbortPrintDocument, "()I", kInstanceNative},
    {0x35d7e02a, nativeStartPrintPage, "(Ljava/lang/Object;)I", kInstanceNative},
    {0x35d7af12, nativeEndPrintPage, "()I", kInstanceNative},
    {0x35d7dc94, nativePrintPageGraphics, "()I", kInstanceNative},
    {0x35d7e262, nativePrintImageStretched, "(Ljava/lang/Object;DDDDDD)I", kInstanceNative},
    {0x35d7d1a0, nativePrintImage, "(II)Ljava/lang/Object;", kInstanceNative},
};

}  // namespace

NativeRows printNatives() { return kPrintNatives; }

}  // namespace ixo
