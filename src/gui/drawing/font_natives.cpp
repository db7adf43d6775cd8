/*
 * Binds the FontMetrics and font natives of the language to the measuring code.
 * nativeCreateFontMetrics builds a FontMetricsRecord holding the chosen font and a TextMeasurer
 * for the target, takes the font's measures and attaches the record to the object as its kFont
 * peer. The width and position natives find that record through recordOf and measure through its
 * measurer. The static natives list the installed families and copy a system font's name, style
 * and size into a font object, and fontNatives answers the table of rows.
 */
#include "gui/drawing/font_natives.h"

#include "gui/drawing/graphics_context.h"
#include "gui/images/language_objects.h"
#include "vm/base/exception_names.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/native_root_stack.h"
#include "vm/heap/peer_table.h"

namespace ixo {

namespace {

constexpr ByteView kBadTabWidthMessage = classlib::name("Bad tab width");
constexpr ByteView kStringDescriptor = classlib::name("Ljava/lang/String;");
// The kind argument of nativeCreateFontMetrics; any other value means the target is a wrapper of a
// graphics context id.
constexpr int32_t kWindowTarget = 1;
constexpr int32_t kDisplayTarget = 2;

// The native side of a FontMetrics object.
class FontMetricsRecord : public RefObject {
 public:
  // The record owns its measurer and releases it with itself.
  ~FontMetricsRecord() override { dropRefOf(measurer); }

  FontChoice choice;
  TextMeasurer* measurer = nullptr;
  FontMeasures measures;
  // Whether a run of text measures as the sum of its units' widths, as widthsAdditive tests it.
  bool additive = true;
};

// Null when the object holds no kFont peer.
FontMetricsRecord* recordOf(uint32_t metrics) {
  return ObjectRef(metrics).peerAs<FontMetricsRecord>(PeerKind::kFont);
}

// The measurer for the target: the first window's context (the display's
// while there is no window), the display's, or that of the graphics
// context whose id the wrapper holds. Null for a wrapper without one.
TextMeasurer* measurerFor(int32_t kind, uint32_t target, HFONT font) {
  if (kind == kWindowTarget) return new TextMeasurer(TextMeasurer::Source::kFirstWindow, nullptr, nullptr, font);
  if (kind == kDisplayTarget) return new TextMeasurer(TextMeasurer::Source::kDisplay, nullptr, nullptr, font);
  uint32_t id = static_cast<uint32_t>(WrapperRef(target).getInteger());
  // An id naming no live graphics context yields null, and the caller then answers 0 with no peer
  // attached.
  auto* context = static_cast<GraphicsContext*>(peerTable().acquire(id, PeerKind::kGraphicsContext));
  if (context == nullptr) return nullptr;
  // The measurer keeps the context: its device context may change.
  return new TextMeasurer(TextMeasurer::Source::kOwnContext, context, &context->target->state.dc, font);
}

// (FontMetrics, kind, target, font)
uint32_t nativeCreateFontMetrics(uint32_t* args) {
  auto* record = new FontMetricsRecord;
  // Without a font object the default choice is used.
  record->choice = args[3] != 0 ? readFontChoice(args[3]) : defaultFontChoice();
  const FontChoice& choice = record->choice;
  // A null font makes the measurer select the stock system font.
  HFONT font = choice.systemFont || choice.family.empty() ? nullptr : cachedFont(choice);
  record->measurer = measurerFor(static_cast<int32_t>(args[1]), args[2], font);
  if (record->measurer == nullptr) {
    // Releasing the record's only count frees it; the object stays without a peer.
    record->dropRef();
    return 0;
  }
  record->measures = record->measurer->measureFont();
  record->additive = record->measurer->widthsAdditive();
  FontMeasures measures = record->measures;
  bool additive = record->additive;
  if (!ObjectRef(args[0]).attachPeer(record, PeerKind::kFont)) {
    record->dropRef();
    return 0;
  }
  // The words are written only when the body has the expected layout; words[i] is field i, so
  // fields 2 to 5 get the values, and field 5 is 0 when widths add up and 1 when they do not.
  if (uint32_t* words = recordBody(args[0], "IIIII")) {
    words[2] = static_cast<uint32_t>(measures.ascent);
    words[3] = static_cast<uint32_t>(measures.descent);
    words[4] = static_cast<uint32_t>(measures.leading);
    words[5] = additive ? 0 : 1;
  }
  return 0;
}

// (FontMetrics, String) -> width
uint32_t nativeStringWidth(uint32_t* args) {
  FontMetricsRecord* record = recordOf(args[0]);
  if (record == nullptr) return 0;
  // A null string raises NullPointerException and answers 0.
  if (args[1] == 0) {
    raisePending(kNullPointerException, ByteView());
    return 0;
  }
  WideView text = javaStringView(args[1]);
  return static_cast<uint32_t>(record->measurer->width(text.text, text.length));
}

// (FontMetrics, chars, offset, length) -> width
uint32_t nativeCharsWidth(uint32_t* args) {
  FontMetricsRecord* record = recordOf(args[0]);
  if (record == nullptr) return 0;
  ArrayRange range(args[1], static_cast<int32_t>(args[2]), static_cast<int32_t>(args[3]));
  // When the range does not pass the char-array check, 0 is answered.
  if (!range.check(kTypeChar)) return 0;
  return static_cast<uint32_t>(record->measurer->width(range.data<WCHAR>() + range.offset, range.count));
}

// (FontMetrics, char) -> width
uint32_t nativeCharWidth(uint32_t* args) {
  FontMetricsRecord* record = recordOf(args[0]);
  if (record == nullptr) return 0;
  // Only the low 16 bits of the argument are measured, as one unit.
  auto unit = static_cast<WCHAR>(args[1]);
  return static_cast<uint32_t>(record->measurer->width(&unit, 1));
}

// Writes the running widths of the text into the int array, which must
// hold one for each unit; the tab width must be above 0. Nothing without
// an array.
void writePositions(FontMetricsRecord& record, const WCHAR* text, int32_t count, uint32_t positions, int32_t tab) {
  // With tab width 8, a tab at running width 5 adds 8 - (8 + 5) % 8 = 3 and reaches 8; a tab at 8
  // adds 8 and reaches 16.
  if (positions == 0) return;
  if (tab <= 0) {
    raisePending(kIllegalArgumentException, kBadTabWidthMessage);
    return;
  }
  // The array must hold at least count ints, starting at index 0.
  ArrayRange out(positions, 0, count);
  if (!out.check(kTypeInt)) return;
  record.measurer->positions(text, count, out.data<int32_t>(), tab);
}

// (FontMetrics, String, unused, positions, tab width)
uint32_t nativeStringPositions(uint32_t* args) {
  FontMetricsRecord* record = recordOf(args[0]);
  // A null string writes nothing and raises nothing.
  if (record == nullptr || args[1] == 0) return 0;
  WideView text = javaStringView(args[1]);
  writePositions(*record, text.text, text.length, args[3], static_cast<int32_t>(args[4]));
  return 0;
}

// (FontMetrics, chars, offset, length, positions, tab width)
uint32_t nativeCharsPositions(uint32_t* args) {
  FontMetricsRecord* record = recordOf(args[0]);
  if (record == nullptr) return 0;
  ArrayRange range(args[1], static_cast<int32_t>(args[2]), static_cast<int32_t>(args[3]));
  if (!range.check(kTypeChar)) return 0;
  writePositions(*record, range.data<WCHAR>() + range.offset, range.count, args[4], static_cast<int32_t>(args[5]));
  return 0;
}

// () -> String[] of the installed families
uint32_t nativeListFontFamilies(uint32_t*) {
  const std::vector<std::u16string>& names = fontFamilies();
  // Falls back to looking up the loaded String class when the heap has none recorded.
  ClassRecord* stringClass = heap().stringClass != nullptr ? heap().stringClass : findLoadedClass(classlib::kString);
  uint32_t array = newObjectArray(stringClass, static_cast<int32_t>(names.size()));
  // Rooting keeps the array reachable while each newString below allocates.
  if (array == 0 || !pushNativeRoot(array)) return 0;
  for (size_t i = 0; i < names.size(); ++i) {
    uint32_t name = newString(static_cast<int32_t>(names[i].size()), nullptr, names[i].data());
    if (name == 0) break;
    // The body is fetched again on each pass, since an allocation may move it.
    arrayElements<uint32_t>(objectBody(array))[i] = name;
  }
  popNativeRoot();
  // A name that could not be made stops the loop; with an exception pending, 0 is answered instead
  // of a partly filled array.
  return exceptionPending() ? 0 : array;
}

// (kind, font) -> 1 with the system font's name, style and size written
// into the font object, else 0
uint32_t nativeFindFont(uint32_t* args) {
  FontChoice choice;
  // Kinds other than 1 to 3 answer 0, as does a choice marked systemFont.
  if (!systemFontChoice(static_cast<int32_t>(args[0]), choice) || choice.systemFont) return 0;
  uint32_t font = args[1];
  uint32_t* words = recordBody(font, "LII");
  // Field 1 must be declared as a String before a String is stored into it.
  if (words == nullptr || !sameText(instanceSlotDescriptor(bodyClass(words), 0), kStringDescriptor)) return 0;
  uint32_t name = newString(static_cast<int32_t>(choice.family.size()), nullptr, choice.family.data());
  if (name == 0) return 0;
  // The allocation may have moved the font's body.
  words = objectBody(font);
  words[1] = name;
  words[2] = static_cast<uint32_t>(choice.style);
  words[3] = static_cast<uint32_t>(choice.size);
  return 1;
}

// Each row binds a native to its descriptor; instance natives get the receiver in args[0] and
// their arguments after it, static ones get their arguments from args[0].
constexpr NativeMethodEntry kFontNatives[] = {
    {0xbe92396f, nativeCreateFontMetrics, "(ILjava/lang/Object;Ljava/lang/Object;)V", kInstanceNative},
    {0xbe9207e1, nativeStringWidth, "(Ljava/lang/String;)I", kInstanceNative},
    {0xbe92abd3, nativeCharsWidth, "([CII)I", kInstanceNative},
    {0xbe9266d0, nativeCharWidth, "(C)I", kInstanceNative},
    {0xbe92350c, nativeStringPositions, "(Ljava/lang/String;I[II)V", kInstanceNative},
    {0xbe92d8fe, nativeCharsPositions, "([CII[II)V", kInstanceNative},
    {0x04cbe3b5, nativeListFontFamilies, "()[Ljava/lang/String;", kStaticNative},
    {0x04cbba9e, nativeFindFont, "(ILjava/lang/Object;)I", kStaticNative},
};

}  // namespace

FontChoice readFontChoice(uint32_t font) {
  const uint32_t* words = recordBody(font, "LII");
  if (words == nullptr) return defaultFontChoice();
  FontChoice choice;
  WideView family = javaStringView(words[1]);
  // A null family string leaves the family empty.
  if (family.text != nullptr) choice.family.assign(family.text, static_cast<size_t>(family.length));
  choice.style = static_cast<int32_t>(words[2]);
  choice.size = static_cast<int32_t>(words[3]);
  return choice;
}

TextMeasurer* fontMetricsMeasurer(uint32_t metrics) {
  FontMetricsRecord* record = recordOf(metrics);
  return record != nullptr ? record->measurer : nullptr;
}

NativeRows fontNatives() { return kFontNatives; }

}  // namespace ixo
