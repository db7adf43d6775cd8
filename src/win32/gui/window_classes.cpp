/*
 * Keeps the registered window classes and serves their lookup and class longs, all under the
 * window system's lock. registerClass checks a description and appends a class with the next atom.
 * findClass looks a class up by atom, or by name compared without ASCII case, and on a miss
 * creates the edit and message box classes on demand. Class longs reach either the class extra
 * bytes (non-negative index) or a named field, through one helper that the pointer-sized and
 * 32-bit calls share. Changing a class icon makes each top-level window of that class notify the
 * back-end after the lock is released.
 */
#include "win32/gui/window_classes.h"

#include <algorithm>
#include <cstring>

#include "win32/errors.h"
#include "win32/gui/backend.h"
#include "win32/gui/edit_control.h"
#include "win32/gui/message_box.h"
#include "win32/gui/window_system.h"
#include "win32/text_answers.h"

namespace win32::gui {

namespace {

// Folds only A to Z; every other unit compares as it is.
char16_t foldAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit; }

// Class extra bytes beyond this are refused, as are negative sizes.
constexpr int maxExtraBytes = 4096;

ATOM registerClass(const WNDCLASSEXW& description) {
  // Refuses a missing name or procedure, an atom in place of a name, an empty name, and extra
  // sizes outside 0 to maxExtraBytes.
  if (description.lpszClassName == nullptr || description.lpfnWndProc == nullptr || description.cbClsExtra < 0 ||
      description.cbWndExtra < 0 || description.cbClsExtra > maxExtraBytes ||
      description.cbWndExtra > maxExtraBytes || IS_INTRESOURCE(description.lpszClassName) ||
      description.lpszClassName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  GuiState& state = guiState();
  Guard held(state.lock);
  // The lookup also creates a system class of that name on first use, so registering "edit" fails
  // here with ERROR_CLASS_ALREADY_EXISTS.
  if (findClass(description.lpszClassName) != nullptr) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // Atoms come from a counter that only grows; once it reaches 0xFFFF, every later registration
  // fails.
  if (state.nextAtom == 0xFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto windowClass = std::make_shared<WindowClass>();
  windowClass->name = description.lpszClassName;
  windowClass->atom = state.nextAtom++;
  windowClass->style = description.style;
  windowClass->procedure = description.lpfnWndProc;
  windowClass->classExtra = description.cbClsExtra;
  windowClass->windowExtra = description.cbWndExtra;
  windowClass->instance = description.hInstance;
  windowClass->icon = description.hIcon;
  windowClass->smallIcon = description.hIconSm;
  windowClass->cursor = description.hCursor;
  windowClass->background = description.hbrBackground;
  // Class extra bytes start zeroed.
  windowClass->extra.assign(static_cast<size_t>(description.cbClsExtra), 0);
  state.classes.push_back(windowClass);
  return windowClass->atom;
}

// The class field an index names, or null for an index that names none.
ULONG_PTR* classField(WindowClass& windowClass, int index, ULONG_PTR& scratch) {
  // Handle and pointer fields are answered by address, so a write lands in the class. Number
  // fields are copied to scratch, where a write is lost unless the caller stores it itself.
  switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR*>(&windowClass.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR*>(&windowClass.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR*>(&windowClass.smallIcon);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR*>(&windowClass.background);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR*>(&windowClass.procedure);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR*>(&windowClass.instance);
    case GCL_STYLE: scratch = windowClass.style; return &scratch;
    case GCL_CBWNDEXTRA: scratch = static_cast<ULONG_PTR>(windowClass.windowExtra); return &scratch;
    case GCL_CBCLSEXTRA: scratch = static_cast<ULONG_PTR>(windowClass.classExtra); return &scratch;
    default: return nullptr;
  }
}

// Reads or writes a class long of `bytes` bytes; answers the previous value.
ULONG_PTR accessClassLong(HWND handle, int index, const LONG_PTR* value, size_t bytes) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  if (window == nullptr) return 0;
  WindowClass& windowClass = *window->windowClass;
  if (index >= 0) {
    // The access must fit the extra bytes. With 8 of them, index 4 can take a 4-byte DWORD but not
    // an 8-byte ULONG_PTR.
    if (static_cast<size_t>(index) + bytes > windowClass.extra.size()) return SetLastError(ERROR_INVALID_INDEX), 0;
    ULONG_PTR previous = 0;
    std::memcpy(&previous, windowClass.extra.data() + index, bytes);
    if (value != nullptr) std::memcpy(windowClass.extra.data() + index, value, bytes);
    return previous;
  }
  ULONG_PTR scratch = 0;
  ULONG_PTR* field = classField(windowClass, index, scratch);
  if (field == nullptr) return SetLastError(ERROR_INVALID_INDEX), 0;
  ULONG_PTR previous = *field;
  if (value == nullptr) return previous;
  // GCL_STYLE is the one number field written back. The two extra sizes keep their values, and the
  // call only answers the old value.
  if (index == GCL_STYLE) {
    windowClass.style = static_cast<UINT>(*value);
  } else if (field != &scratch) {
    *field = static_cast<ULONG_PTR>(*value);
  }
  return previous;
}

// A display shows the class icons of top-level windows: each window of the
// class hears of a change to them.
void tellIconChange(HWND handle, int index) {
  if (index != GCLP_HICON && index != GCLP_HICONSM) return;
  // Handles are gathered under the lock, and the back-end is told after it is released.
  std::vector<HWND> told;
  {
    Guard held(guiState().lock);
    Window* window = findWindow(handle);
    if (window == nullptr) return;
    for (HWND top : guiState().topLevel) {
      Window* other = findWindow(top);
      // Same class means the same class record, not merely an equal name.
      if (other != nullptr && other->windowClass == window->windowClass) told.push_back(top);
    }
  }
  for (HWND top : told) backend().windowChanged(top);
}

}  // namespace

bool sameClassName(std::u16string_view a, std::u16string_view b) {
  // Lengths must match: "Edit" matches "EDIT" but not "EDITX".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return foldAscii(x) == foldAscii(y); });
}

std::shared_ptr<WindowClass> findClass(LPCWSTR name) {
  // Callers here hold the window system's lock, since this reads the class list and may append to
  // it.
  if (name == nullptr) return nullptr;
  for (const auto& windowClass : guiState().classes) {
    if (IS_INTRESOURCE(name) ? windowClass->atom == reinterpret_cast<uintptr_t>(name)
                             : sameClassName(windowClass->name, name)) {
      return windowClass;
    }
  }
  struct SystemClass {
    const char16_t* name;
    std::shared_ptr<WindowClass> (*make)();
  };
  static constexpr SystemClass systemClasses[] = {{u"EDIT", editControlClass},
                                                  {messageBoxClassName, messageBoxClass}};
  // System classes are made only for names, never for atoms, and only while atoms remain.
  if (IS_INTRESOURCE(name) || guiState().nextAtom == 0xFFFF) return nullptr;
  for (const SystemClass& system : systemClasses) {
    if (!sameClassName(name, system.name)) continue;
    // The made class is appended, so later lookups find it in the loop above and its factory runs
    // once.
    std::shared_ptr<WindowClass> made = system.make();
    made->atom = guiState().nextAtom++;
    guiState().classes.push_back(made);
    return made;
  }
  return nullptr;
}

}  // namespace win32::gui

using namespace win32::gui;

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (windowClass == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  // WNDCLASSW has no small icon, so it becomes null. The menu name is carried over, but
  // registerClass does not keep it.
  WNDCLASSEXW extended{sizeof(WNDCLASSEXW), windowClass->style, windowClass->lpfnWndProc, windowClass->cbClsExtra,
                       windowClass->cbWndExtra, windowClass->hInstance, windowClass->hIcon, windowClass->hCursor,
                       windowClass->hbrBackground, windowClass->lpszMenuName, windowClass->lpszClassName, nullptr};
  return registerClass(extended);
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
  if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXW)) {
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  }
  return registerClass(*windowClass);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  GuiState& state = guiState();
  Guard held(state.lock);
  // The instance handle plays no part in the lookup.
  std::shared_ptr<WindowClass> windowClass = findClass(className);
  if (windowClass == nullptr) return SetLastError(ERROR_CLASS_DOES_NOT_EXIST), FALSE;
  // Refused while the class still counts windows.
  if (windowClass->windows > 0) return SetLastError(ERROR_CLASS_HAS_WINDOWS), FALSE;
  std::erase(state.classes, windowClass);
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* out) {
  if (out == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Guard held(guiState().lock);
  std::shared_ptr<WindowClass> windowClass = findClass(className);
  // The answer carries className as the caller passed it, so an atom stays an atom, and it has no
  // menu name.
  if (windowClass == nullptr) return SetLastError(ERROR_CLASS_DOES_NOT_EXIST), FALSE;
  *out = WNDCLASSEXW{sizeof(WNDCLASSEXW), windowClass->style, windowClass->procedure, windowClass->classExtra,
                     windowClass->windowExtra, windowClass->instance, windowClass->icon, windowClass->cursor,
                     windowClass->background, nullptr, className, windowClass->smallIcon};
  return TRUE;
}

ULONG_PTR GetClassLongPtrW(HWND window, int index) {
  return accessClassLong(window, index, nullptr, sizeof(ULONG_PTR));
}

ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
  // The icon notice follows the call whether or not the write succeeded; tellIconChange ignores
  // every other index.
  ULONG_PTR previous = accessClassLong(window, index, &value, sizeof(ULONG_PTR));
  tellIconChange(window, index);
  return previous;
}

// Pointers do not fit the 32-bit calls: they are refused there (as on
// 64-bit Win32), so no procedure is ever called through a cut pointer.
namespace {
// classField has no case for GCLP_MENUNAME, so the pointer-sized calls refuse it as well.
bool holdsPointer(int index) { return index == GCLP_WNDPROC || index == GCLP_HMODULE || index == GCLP_MENUNAME; }
}  // namespace

DWORD GetClassLongW(HWND window, int index) {
  if (holdsPointer(index)) return SetLastError(ERROR_INVALID_INDEX), 0;
  // Extra bytes are read 4 at a time; a named field is read whole and cut to its low 32 bits.
  return static_cast<DWORD>(accessClassLong(window, index, nullptr, index >= 0 ? sizeof(DWORD) : sizeof(ULONG_PTR)));
}

DWORD SetClassLongW(HWND window, int index, LONG value) {
  if (holdsPointer(index)) return SetLastError(ERROR_INVALID_INDEX), 0;
  // Every handle of the window system is a positive 32-bit value, so a
  // handle stored through the 32-bit call keeps its value.
  LONG_PTR wide = static_cast<LONG_PTR>(static_cast<DWORD>(value));
  auto previous =
      static_cast<DWORD>(accessClassLong(window, index, &wide, index >= 0 ? sizeof(DWORD) : sizeof(ULONG_PTR)));
  tellIconChange(window, index);
  return previous;
}

int GetClassNameW(HWND window, LPWSTR buffer, int size) {
  Guard held(guiState().lock);
  Window* record = findWindow(window);
  // Nothing is copied for a missing window, a null buffer or a size below 1, and the answer is
  // then 0.
  if (record == nullptr || buffer == nullptr || size <= 0) return 0;
  return static_cast<int>(
      win32::copyTruncatedAnswer(record->windowClass->name, buffer, static_cast<DWORD>(size)));
}
