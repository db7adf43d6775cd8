/*
 * Binds functions of eight shared libraries at their first call instead of at link time. Each
 * function in IXO_IMPORTS gets an assembly stub under its own name and a record holding its
 * address, name and library number. A call whose record has no address yet goes through
 * ixo_import_resolve, which saves the argument registers and calls ixoResolveImport. That opens
 * the library once, finds the name with dlsym, stores the address in the record and returns it;
 * the entry then jumps there, so the original call completes, and later calls jump straight
 * through the record. If a library or function cannot be found, the process ends with a message.
 */
#include "win32/library_imports.h"

#include <dlfcn.h>
#include <unistd.h>
// ICU's functions carry its major version in their names (ucol_open is
// ucol_open_72); its headers rename them, and so the names here.
#include <unicode/utypes.h>
#include <unicode/uvernum.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// Two steps, so that a macro argument such as IXO_LIB_ICU or U_ICU_VERSION_MAJOR_NUM is expanded
// to its value before it is turned into text.
#define IXO_STRINGIZE_TEXT(x) #x
#define IXO_STRINGIZE(x) IXO_STRINGIZE_TEXT(x)

// The libraries' numbers as plain literals, for the assembler text below;
// they are the values of ImportLibrary.
#define IXO_LIB_SQLITE 0
// Each number is also the index of its file in kLibraryFiles, so the two lists must keep the same
// order.
#define IXO_LIB_ICU 1
#define IXO_LIB_CAIRO 2
#define IXO_LIB_FREETYPE 3
#define IXO_LIB_FONTCONFIG 4
#define IXO_LIB_JPEG 5
#define IXO_LIB_X11 6
#define IXO_LIB_XRENDER 7

// Every late-bound function: X(library, function). A function the stand-in
// starts to call in one of these libraries is added here; the link of the
// deliverables fails until it is.
#define IXO_IMPORTS(X) \
  X(IXO_LIB_SQLITE, sqlite3_bind_blob64) \
  X(IXO_LIB_SQLITE, sqlite3_bind_int64) \
  X(IXO_LIB_SQLITE, sqlite3_busy_timeout) \
  X(IXO_LIB_SQLITE, sqlite3_changes) \
  X(IXO_LIB_SQLITE, sqlite3_close_v2) \
  X(IXO_LIB_SQLITE, sqlite3_column_blob) \
  X(IXO_LIB_SQLITE, sqlite3_column_bytes) \
  X(IXO_LIB_SQLITE, sqlite3_column_int64) \
  X(IXO_LIB_SQLITE, sqlite3_column_text) \
  X(IXO_LIB_SQLITE, sqlite3_exec) \
  X(IXO_LIB_SQLITE, sqlite3_finalize) \
  X(IXO_LIB_SQLITE, sqlite3_last_insert_rowid) \
  X(IXO_LIB_SQLITE, sqlite3_open_v2) \
  X(IXO_LIB_SQLITE, sqlite3_prepare_v2) \
  X(IXO_LIB_SQLITE, sqlite3_step) \
  X(IXO_LIB_ICU, u_strToUTF8WithSub) \
  X(IXO_LIB_ICU, ucal_close) \
  X(IXO_LIB_ICU, ucal_getAttribute) \
  X(IXO_LIB_ICU, ucal_open) \
  X(IXO_LIB_ICU, ucol_close) \
  X(IXO_LIB_ICU, ucol_open) \
  X(IXO_LIB_ICU, ucol_setStrength) \
  X(IXO_LIB_ICU, ucol_strcollUTF8) \
  X(IXO_LIB_ICU, ucol_strcoll) \
  X(IXO_LIB_ICU, udat_close) \
  X(IXO_LIB_ICU, udat_getSymbols) \
  X(IXO_LIB_ICU, udat_open) \
  X(IXO_LIB_ICU, udat_toPattern) \
  X(IXO_LIB_ICU, uloc_canonicalize) \
  X(IXO_LIB_ICU, uloc_countAvailable) \
  X(IXO_LIB_ICU, uloc_getAvailable) \
  X(IXO_LIB_ICU, uloc_getCountry) \
  X(IXO_LIB_ICU, uloc_getDisplayCountry) \
  X(IXO_LIB_ICU, uloc_getDisplayLanguage) \
  X(IXO_LIB_ICU, uloc_getDisplayName) \
  X(IXO_LIB_ICU, uloc_getISO3Country) \
  X(IXO_LIB_ICU, uloc_getISO3Language) \
  X(IXO_LIB_ICU, uloc_getLanguage) \
  X(IXO_LIB_ICU, unum_close) \
  X(IXO_LIB_ICU, unum_getAttribute) \
  X(IXO_LIB_ICU, unum_getSymbol) \
  X(IXO_LIB_ICU, unum_getTextAttribute) \
  X(IXO_LIB_ICU, unum_open) \
  X(IXO_LIB_ICU, unumsys_close) \
  X(IXO_LIB_ICU, unumsys_getDescription) \
  X(IXO_LIB_ICU, unumsys_isAlgorithmic) \
  X(IXO_LIB_ICU, unumsys_open) \
  X(IXO_LIB_CAIRO, cairo_close_path) \
  X(IXO_LIB_CAIRO, cairo_create) \
  X(IXO_LIB_CAIRO, cairo_destroy) \
  X(IXO_LIB_CAIRO, cairo_fill) \
  X(IXO_LIB_CAIRO, cairo_get_dash) \
  X(IXO_LIB_CAIRO, cairo_get_dash_count) \
  X(IXO_LIB_CAIRO, cairo_get_line_cap) \
  X(IXO_LIB_CAIRO, cairo_get_line_join) \
  X(IXO_LIB_CAIRO, cairo_get_line_width) \
  X(IXO_LIB_CAIRO, cairo_get_miter_limit) \
  X(IXO_LIB_CAIRO, cairo_get_source) \
  X(IXO_LIB_CAIRO, cairo_image_surface_create) \
  X(IXO_LIB_CAIRO, cairo_image_surface_get_data) \
  X(IXO_LIB_CAIRO, cairo_image_surface_get_stride) \
  X(IXO_LIB_CAIRO, cairo_line_to) \
  X(IXO_LIB_CAIRO, cairo_matrix_init) \
  X(IXO_LIB_CAIRO, cairo_move_to) \
  X(IXO_LIB_CAIRO, cairo_paint) \
  X(IXO_LIB_CAIRO, cairo_pattern_set_filter) \
  X(IXO_LIB_CAIRO, cairo_pdf_surface_create_for_stream) \
  X(IXO_LIB_CAIRO, cairo_restore) \
  X(IXO_LIB_CAIRO, cairo_save) \
  X(IXO_LIB_CAIRO, cairo_scale) \
  X(IXO_LIB_CAIRO, cairo_set_antialias) \
  X(IXO_LIB_CAIRO, cairo_set_dash) \
  X(IXO_LIB_CAIRO, cairo_set_fill_rule) \
  X(IXO_LIB_CAIRO, cairo_set_line_cap) \
  X(IXO_LIB_CAIRO, cairo_set_line_join) \
  X(IXO_LIB_CAIRO, cairo_set_line_width) \
  X(IXO_LIB_CAIRO, cairo_set_miter_limit) \
  X(IXO_LIB_CAIRO, cairo_set_source_surface) \
  X(IXO_LIB_CAIRO, cairo_show_page) \
  X(IXO_LIB_CAIRO, cairo_stroke) \
  X(IXO_LIB_CAIRO, cairo_surface_destroy) \
  X(IXO_LIB_CAIRO, cairo_surface_finish) \
  X(IXO_LIB_CAIRO, cairo_surface_flush) \
  X(IXO_LIB_CAIRO, cairo_surface_mark_dirty) \
  X(IXO_LIB_CAIRO, cairo_surface_status) \
  X(IXO_LIB_CAIRO, cairo_transform) \
  X(IXO_LIB_CAIRO, cairo_translate) \
  X(IXO_LIB_FREETYPE, FT_Done_Face) \
  X(IXO_LIB_FREETYPE, FT_Get_Sfnt_Table) \
  X(IXO_LIB_FREETYPE, FT_Init_FreeType) \
  X(IXO_LIB_FREETYPE, FT_Load_Char) \
  X(IXO_LIB_FREETYPE, FT_New_Face) \
  X(IXO_LIB_FREETYPE, FT_Outline_Get_Bitmap) \
  X(IXO_LIB_FREETYPE, FT_Outline_Get_CBox) \
  X(IXO_LIB_FREETYPE, FT_Outline_Transform) \
  X(IXO_LIB_FREETYPE, FT_Outline_Translate) \
  X(IXO_LIB_FREETYPE, FT_Render_Glyph) \
  X(IXO_LIB_FREETYPE, FT_Set_Char_Size) \
  X(IXO_LIB_FONTCONFIG, FcConfigSubstitute) \
  X(IXO_LIB_FONTCONFIG, FcDefaultSubstitute) \
  X(IXO_LIB_FONTCONFIG, FcFontList) \
  X(IXO_LIB_FONTCONFIG, FcFontMatch) \
  X(IXO_LIB_FONTCONFIG, FcFontSetDestroy) \
  X(IXO_LIB_FONTCONFIG, FcInitLoadConfigAndFonts) \
  X(IXO_LIB_FONTCONFIG, FcObjectSetBuild) \
  X(IXO_LIB_FONTCONFIG, FcObjectSetDestroy) \
  X(IXO_LIB_FONTCONFIG, FcPatternAddBool) \
  X(IXO_LIB_FONTCONFIG, FcPatternAddInteger) \
  X(IXO_LIB_FONTCONFIG, FcPatternAddString) \
  X(IXO_LIB_FONTCONFIG, FcPatternCreate) \
  X(IXO_LIB_FONTCONFIG, FcPatternDestroy) \
  X(IXO_LIB_FONTCONFIG, FcPatternGetInteger) \
  X(IXO_LIB_FONTCONFIG, FcPatternGetString) \
  X(IXO_LIB_JPEG, jpeg_CreateDecompress) \
  X(IXO_LIB_JPEG, jpeg_abort_decompress) \
  X(IXO_LIB_JPEG, jpeg_destroy_decompress) \
  X(IXO_LIB_JPEG, jpeg_read_header) \
  X(IXO_LIB_JPEG, jpeg_read_scanlines) \
  X(IXO_LIB_JPEG, jpeg_resync_to_restart) \
  X(IXO_LIB_JPEG, jpeg_start_decompress) \
  X(IXO_LIB_JPEG, jpeg_std_error) \
  X(IXO_LIB_X11, XBell) \
  X(IXO_LIB_X11, XChangeProperty) \
  X(IXO_LIB_X11, XClearWindow) \
  X(IXO_LIB_X11, XCloseDisplay) \
  X(IXO_LIB_X11, XConvertSelection) \
  X(IXO_LIB_X11, XCreateBitmapFromData) \
  X(IXO_LIB_X11, XCreateFontCursor) \
  X(IXO_LIB_X11, XCreateGC) \
  X(IXO_LIB_X11, XCreateImage) \
  X(IXO_LIB_X11, XCreatePixmap) \
  X(IXO_LIB_X11, XCreatePixmapCursor) \
  X(IXO_LIB_X11, XCreateSimpleWindow) \
  X(IXO_LIB_X11, XCreateWindow) \
  X(IXO_LIB_X11, XDefineCursor) \
  X(IXO_LIB_X11, XDeleteProperty) \
  X(IXO_LIB_X11, XDestroyWindow) \
  X(IXO_LIB_X11, XDisplayKeycodes) \
  X(IXO_LIB_X11, XEventsQueued) \
  X(IXO_LIB_X11, XFree) \
  X(IXO_LIB_X11, XFreeCursor) \
  X(IXO_LIB_X11, XFreeGC) \
  X(IXO_LIB_X11, XFreePixmap) \
  X(IXO_LIB_X11, XGetGeometry) \
  X(IXO_LIB_X11, XGetSelectionOwner) \
  X(IXO_LIB_X11, XGetWindowAttributes) \
  X(IXO_LIB_X11, XGetWindowProperty) \
  X(IXO_LIB_X11, XGrabKeyboard) \
  X(IXO_LIB_X11, XGrabPointer) \
  X(IXO_LIB_X11, XGrabServer) \
  X(IXO_LIB_X11, XIconifyWindow) \
  X(IXO_LIB_X11, XInternAtoms) \
  X(IXO_LIB_X11, XLookupKeysym) \
  X(IXO_LIB_X11, XLookupString) \
  X(IXO_LIB_X11, XMapWindow) \
  X(IXO_LIB_X11, XMaxRequestSize) \
  X(IXO_LIB_X11, XMoveResizeWindow) \
  X(IXO_LIB_X11, XNextEvent) \
  X(IXO_LIB_X11, XOpenDisplay) \
  X(IXO_LIB_X11, XPeekEvent) \
  X(IXO_LIB_X11, XPending) \
  X(IXO_LIB_X11, XPutImage) \
  X(IXO_LIB_X11, XQueryKeymap) \
  X(IXO_LIB_X11, XQueryPointer) \
  X(IXO_LIB_X11, XResourceManagerString) \
  X(IXO_LIB_X11, XSelectInput) \
  X(IXO_LIB_X11, XSendEvent) \
  X(IXO_LIB_X11, XSetClipMask) \
  X(IXO_LIB_X11, XSetErrorHandler) \
  X(IXO_LIB_X11, XSetInputFocus) \
  X(IXO_LIB_X11, XSetSelectionOwner) \
  X(IXO_LIB_X11, XSetTransientForHint) \
  X(IXO_LIB_X11, XSetWMHints) \
  X(IXO_LIB_X11, XSetWMNormalHints) \
  X(IXO_LIB_X11, XSetWMProtocols) \
  X(IXO_LIB_X11, XTranslateCoordinates) \
  X(IXO_LIB_X11, XUngrabKeyboard) \
  X(IXO_LIB_X11, XUngrabPointer) \
  X(IXO_LIB_X11, XUngrabServer) \
  X(IXO_LIB_X11, XWithdrawWindow) \
  X(IXO_LIB_X11, XrmDestroyDatabase) \
  X(IXO_LIB_X11, XrmGetResource) \
  X(IXO_LIB_X11, XrmGetStringDatabase) \
  X(IXO_LIB_X11, XrmInitialize) \
  X(IXO_LIB_XRENDER, XRenderCreateCursor) \
  X(IXO_LIB_XRENDER, XRenderCreatePicture) \
  X(IXO_LIB_XRENDER, XRenderFindStandardFormat) \
  X(IXO_LIB_XRENDER, XRenderFreePicture)

// The stub of one function (its record, its name, its code). The record is
// { resolved address or 0, name, library }; the stub jumps through the
// address once it is known and otherwise hands its record to the resolver
// in r11, a register no call passes arguments in.
#define IXO_IMPORT_STUB(library, function) IXO_IMPORT_STUB_TEXT(IXO_STRINGIZE(library), IXO_STRINGIZE(function))
// The record sits in a writable section because the resolver fills in its first quad; the name is
// read-only text. The symbol is global but hidden, so the deliverable's other objects bind to it
// without it being exported. endbr64 lets it be reached by an indirect branch when branch tracking
// is on. The stub never calls, so the caller's return address and argument registers reach the
// real function untouched. Only r11 carries the record's address to the resolver.
#define IXO_IMPORT_STUB_TEXT(library, name)                \
  asm(".pushsection .data.rel.local,\"aw\",@progbits\n"    \
      ".balign 8\n"                                        \
      "ixo_import_record_" name ":\n"                      \
      "  .quad 0, ixo_import_name_" name ", " library "\n" \
      ".section .rodata\n"                                 \
      "ixo_import_name_" name ": .asciz \"" name "\"\n"    \
      ".text\n"                                            \
      ".p2align 4\n"                                       \
      ".globl " name "\n"                                  \
      ".hidden " name "\n"                                 \
      ".type " name ", @function\n"                        \
      name ":\n"                                           \
      "  .cfi_startproc\n"                                 \
      "  endbr64\n"                                        \
      "  mov ixo_import_record_" name "(%rip), %r11\n"     \
      "  test %r11, %r11\n"                                \
      "  jz 1f\n"                                          \
      "  jmp *%r11\n"                                      \
      "1:\n"                                               \
      "  lea ixo_import_record_" name "(%rip), %r11\n"     \
      "  jmp ixo_import_resolve\n"                         \
      "  .cfi_endproc\n"                                   \
      ".size " name ", .-" name "\n"                       \
      ".popsection\n");

namespace win32 {

namespace {

// The layout of a stub's record.
struct ImportRecord {
  // Eight bytes each, in the order of the stub's .quad line. target is at offset 0, which the
  // stub's first instruction loads; name is at 8 and library at 16.
  void* target;
  const char* name;
  uint64_t library;
};

// Indexed by ImportLibrary. The ICU file carries the major version from ICU's headers, for example
// libicui18n.so.72 when U_ICU_VERSION_MAJOR_NUM is 72.
constexpr std::array<const char*, 8> kLibraryFiles = {
    "libsqlite3.so.0",
    // The i18n library depends on the common one, so a lookup through its
    // handle finds the functions of both.
    "libicui18n.so." IXO_STRINGIZE(U_ICU_VERSION_MAJOR_NUM),
    "libcairo.so.2",
    "libfreetype.so.6",
    "libfontconfig.so.1",
    "libjpeg.so.62",
    "libX11.so.6",
    "libXrender.so.1",
};

// The handles of the libraries opened so far.
struct OpenedLibraries {
  // One flag per library, so each file is opened at most once, however many threads and functions
  // ask for it.
  std::array<std::once_flag, kLibraryFiles.size()> once;
  // Null until its library is opened, and it stays null when dlopen failed, since call_once does
  // not run again.
  std::array<void*, kLibraryFiles.size()> handles{};
};

OpenedLibraries& openedLibraries() {
  // Built on first use, so a stub called during another static initialiser still finds it
  // constructed.
  static OpenedLibraries libraries;
  return libraries;
}

void* libraryHandle(ImportLibrary library) {
  auto index = static_cast<size_t>(library);
  OpenedLibraries& opened = openedLibraries();
  // RTLD_LAZY binds the library's own references as they are used, and RTLD_LOCAL keeps its
  // symbols out of the lookups of libraries loaded later.
  std::call_once(opened.once[index],
                 [&] { opened.handles[index] = dlopen(kLibraryFiles[index], RTLD_LAZY | RTLD_LOCAL); });
  return opened.handles[index];
}

// A stub has no way to hand an error to a caller expecting the library's own function, so the
// process ends instead. The message names the file and the function, plus dlerror's text when it
// has any.
[[noreturn]] void failImport(const ImportRecord& record) {
  const char* reason = dlerror();
  std::string message = std::string("ixo: cannot load ") + kLibraryFiles[record.library] + " for " + record.name +
                        (reason != nullptr ? std::string(": ") + reason : std::string()) + "\n";
  // _exit runs no at-exit handlers and flushes no stdio buffers, so only this direct write gets
  // the message out.
  ssize_t ignored = write(STDERR_FILENO, message.data(), message.size());
  (void)ignored;
  _exit(127);
}

// Built from the same IXO_IMPORTS list as the stubs, so it names exactly the functions that have a
// stub.
constexpr ImportedFunction kImportedFunctions[] = {
#define IXO_IMPORT_ENTRY(library, function) {static_cast<ImportLibrary>(library), IXO_STRINGIZE(function)},
    IXO_IMPORTS(IXO_IMPORT_ENTRY)
#undef IXO_IMPORT_ENTRY
};

}  // namespace

// The library must be one of the ImportLibrary values, since it indexes the eight-entry
// kLibraryFiles directly.
const char* importLibraryFile(ImportLibrary library) { return kLibraryFiles[static_cast<size_t>(library)]; }

// Null when the library did not open or lacks the name; unlike a stub, this does not end the
// process.
void* findImport(ImportLibrary library, const char* name) {
  void* handle = libraryHandle(library);
  return handle != nullptr ? dlsym(handle, name) : nullptr;
}

std::span<const ImportedFunction> importedFunctions() { return kImportedFunctions; }

// Called by a stub's first call (through ixo_import_resolve below): finds
// the function, keeps its address in the record for the next calls and
// answers it. Two threads may both get here; they store the same address.
extern "C" [[gnu::used]] void* ixoResolveImport(ImportRecord* record) {
  // record->library is the third quad the stub emitted, one of the IXO_LIB numbers.
  void* function = findImport(static_cast<ImportLibrary>(record->library), record->name);
  if (function == nullptr) failImport(*record);
  // The release store pairs with the stub's plain load of target on its next call. A second thread
  // that gets here stores the same address, which changes nothing.
  __atomic_store_n(&record->target, function, __ATOMIC_RELEASE);
  // The entry moves this return value from rax to r11, puts back the saved registers and jumps to
  // it. Its 192 bytes hold seven general registers in 56, padded to 64, then eight xmm registers
  // of 16 each. The stack is aligned to 16 first, as movdqa and the call require.
  return function;
}

}  // namespace win32

// The resolver's entry: keeps every register a call may pass arguments in
// (rdi, rsi, rdx, rcx, r8, r9, xmm0-7, and al for variadic calls), resolves
// the record in r11, restores them and jumps to the function, which then
// returns straight to the stub's caller.
asm(".text\n"
    ".p2align 4\n"
    "ixo_import_resolve:\n"
    "  .cfi_startproc\n"
    "  push %rbp\n"
    "  .cfi_def_cfa_offset 16\n"
    "  .cfi_offset %rbp, -16\n"
    "  mov %rsp, %rbp\n"
    "  .cfi_def_cfa_register %rbp\n"
    "  sub $192, %rsp\n"
    "  and $-16, %rsp\n"
    "  mov %rdi, 0(%rsp)\n"
    "  mov %rsi, 8(%rsp)\n"
    "  mov %rdx, 16(%rsp)\n"
    "  mov %rcx, 24(%rsp)\n"
    "  mov %r8, 32(%rsp)\n"
    "  mov %r9, 40(%rsp)\n"
    "  mov %rax, 48(%rsp)\n"
    "  movdqa %xmm0, 64(%rsp)\n"
    "  movdqa %xmm1, 80(%rsp)\n"
    "  movdqa %xmm2, 96(%rsp)\n"
    "  movdqa %xmm3, 112(%rsp)\n"
    "  movdqa %xmm4, 128(%rsp)\n"
    "  movdqa %xmm5, 144(%rsp)\n"
    "  movdqa %xmm6, 160(%rsp)\n"
    "  movdqa %xmm7, 176(%rsp)\n"
    "  mov %r11, %rdi\n"
    "  call ixoResolveImport@PLT\n"
    "  mov %rax, %r11\n"
    "  mov 0(%rsp), %rdi\n"
    "  mov 8(%rsp), %rsi\n"
    "  mov 16(%rsp), %rdx\n"
    "  mov 24(%rsp), %rcx\n"
    "  mov 32(%rsp), %r8\n"
    "  mov 40(%rsp), %r9\n"
    "  mov 48(%rsp), %rax\n"
    "  movdqa 64(%rsp), %xmm0\n"
    "  movdqa 80(%rsp), %xmm1\n"
    "  movdqa 96(%rsp), %xmm2\n"
    "  movdqa 112(%rsp), %xmm3\n"
    "  movdqa 128(%rsp), %xmm4\n"
    "  movdqa 144(%rsp), %xmm5\n"
    "  movdqa 160(%rsp), %xmm6\n"
    "  movdqa 176(%rsp), %xmm7\n"
    "  mov %rbp, %rsp\n"
    "  .cfi_def_cfa_register %rsp\n"
    "  pop %rbp\n"
    "  .cfi_def_cfa_offset 8\n"
    "  jmp *%r11\n"
    "  .cfi_endproc\n");

// Emits one stub and one record for each entry of IXO_IMPORTS, defining every listed function
// under its real name in this object.
IXO_IMPORTS(IXO_IMPORT_STUB)
