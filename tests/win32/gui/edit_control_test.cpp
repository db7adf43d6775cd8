/*
 * Tests the built-in "edit" control, created as a child of a visible 200 x 100 pop-up. play sends
 * characters and keys straight into the control, and text reads the result back. Cases cover caret
 * moves, case styles, new lines, the password character, selection, font, replacing the window
 * procedure and key delivery through TranslateMessage. The last test drives the size-move and
 * dropped-file seams on the parent window.
 */
#include "win32/gui/edit_control.h"

#include <string>

#include "gui_test_support.h"

namespace {

class GuiEdit : public GuiTest {
 protected:
  HWND parent = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    parent = popup(0, 0, 200, 100, WS_VISIBLE);
  }
  HWND edit(DWORD style, LPCWSTR text = u"") {
    return CreateWindowExW(0, u"edit", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 5, 5, 150, 40, parent,
                           nullptr, nullptr, nullptr);
  }
  // Text beyond 255 units is cut off; the buffer always keeps a terminating NUL.
  static std::u16string text(HWND window) {
    char16_t buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
  }
  // Each step: a character (WM_CHAR) or, as a negative number, a key
  // (WM_KEYDOWN of its negation).
  static void play(HWND window, std::initializer_list<int> steps) {
    for (int step : steps) {
      if (step < 0) {
        // lParam 1 is a repeat count of one.
        SendMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(-step), 1);
      } else {
        SendMessageW(window, WM_CHAR, static_cast<WPARAM>(step), 1);
      }
    }
  }
};

TEST_F(GuiEdit, TypingMovesTheCaretAndEditsTheText) {
  struct Case {
    DWORD style;
    LPCWSTR initial;
    std::initializer_list<int> steps;
    std::u16string expected;
  } cases[] = {
      {0, u"", {'a', 'b', 'c', -VK_LEFT, 'X', -VK_HOME, 'Y', -VK_END, 8, 8}, u"Yab"},
      {0, u"abc", {-VK_END, -VK_LEFT, -VK_LEFT, -VK_DELETE, -VK_RIGHT, 'z'}, u"acz"},
      {0, u"line", {13, 9, 27, 0x7F, 'k'}, u"kline"},             // control characters type nothing
      {ES_UPPERCASE, u"", {'a', 'B', '1'}, u"AB1"},
      {ES_LOWERCASE, u"", {'A', 'b'}, u"ab"},
      {ES_MULTILINE | ES_WANTRETURN, u"", {'a', 'b', 13, 'c', -VK_UP, 'd', -VK_DOWN, -VK_END, 'e'}, u"adb\r\nce"},
      {ES_MULTILINE | ES_WANTRETURN, u"", {'a', 13, 8, 'b'}, u"ab"},  // Backspace takes CR LF at once
      {ES_MULTILINE, u"", {'a', 13, 'b'}, u"ab"},                     // no new line without ES_WANTRETURN
  };
  for (const Case& c : cases) {
    HWND control = edit(c.style, c.initial);
    ASSERT_NE(control, nullptr);
    play(control, c.steps);
    EXPECT_EQ(text(control), c.expected) << static_cast<int>(c.style);
    // Each case gets a fresh control, so no text or caret carries over.
    DestroyWindow(control);
  }
}

TEST_F(GuiEdit, SelectionPasswordAndFont) {
  HWND control = edit(ES_PASSWORD, u"secret");
  // ES_PASSWORD starts with '*' as the password character.
  EXPECT_EQ(SendMessageW(control, EM_GETPASSWORDCHAR, 0, 0), u'*');
  SendMessageW(control, EM_SETPASSWORDCHAR, u'#', 0);
  EXPECT_EQ(SendMessageW(control, EM_GETPASSWORDCHAR, 0, 0), u'#');
  // Start 0 and end -1 select the whole text; both outputs start at 9, so reading 0 and 6 shows
  // EM_GETSEL wrote each of them.
  SendMessageW(control, EM_SETSEL, 0, -1);
  DWORD start = 9;
  DWORD end = 9;
  SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 6u);
  play(control, {'n', 'e', 'w'});  // the selection is replaced
  EXPECT_EQ(text(control), u"new");
  HGDIOBJ font = GetStockObject(SYSTEM_FONT);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(SendMessageW(control, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  drain();  // paints without fault, the password character in place of the text
}

// A subclass procedure sees every message first and passes the rest on to
// the control's own.
LRESULT subclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC previousProcedure = nullptr;
LRESULT subclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Returning 0 for 'x' keeps it from the control, so it never reaches the text.
  if (message == WM_CHAR && wParam == 'x') return 0;
  return CallWindowProcW(previousProcedure, window, message, wParam, lParam);
}

TEST_F(GuiEdit, SubclassingGoesThroughTheProcedurePointer) {
  HWND control = edit(0);
  EXPECT_EQ(SetWindowLongW(control, GWLP_WNDPROC, 1), 0);  // a pointer does not fit
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  // SetWindowLongPtrW returns the control's own procedure, kept globally so subclassProcedure can
  // forward to it.
  previousProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassProcedure)));
  ASSERT_NE(previousProcedure, nullptr);
  play(control, {'a', 'x', 'b'});
  EXPECT_EQ(text(control), u"ab");
}

TEST_F(GuiEdit, KeysReachTheFocusedControlAndTranslateIntoCharacters) {
  HWND control = edit(0);
  SetFocus(control);
  drain();
  for (int key : std::initializer_list<int>{VK_SHIFT, 'H', 'I'}) win32::gui::deliverKey(key, true);
  win32::gui::deliverKey(VK_SHIFT, false);
  win32::gui::deliverKey('J', true);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  EXPECT_EQ(text(control), u"HIj");
}

TEST_F(GuiEdit, SizeMovesAndDroppedFilesOfTheSeams) {
  drain();
  MessageLog::instance().clear();
  // Two sizes give one WM_ENTERSIZEMOVE, a WM_SIZE for each size and one WM_EXITSIZEMOVE; the
  // pop-up has no frame, so the client width ends at 130.
  win32::gui::runSizeMove(parent, {SIZE{120, 60}, SIZE{130, 70}});
  EXPECT_EQ(MessageLog::instance().messages({WM_ENTERSIZEMOVE, WM_SIZE, WM_EXITSIZEMOVE}),
            (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_SIZE, WM_SIZE, WM_EXITSIZEMOVE}));
  RECT client;
  GetClientRect(parent, &client);
  EXPECT_EQ(client.right, 130);
  MessageLog::instance().clear();
  SendMessageW(parent, WM_SYSCOMMAND, SC_SIZE, 0);  // a drag with nowhere to go
  EXPECT_EQ(MessageLog::instance().messages({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}),
            (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));

  // Until DragAcceptFiles is called, the window takes no drop.
  EXPECT_FALSE(win32::gui::dropFiles(parent, POINT{3, 4}, {u"/a"}));
  DragAcceptFiles(parent, TRUE);
  EXPECT_TRUE(win32::gui::dropFiles(parent, POINT{3, 4}, {u"/a", u"/b"}));
  std::vector<MSG> taken = drain(nullptr, WM_DROPFILES, WM_DROPFILES);
  ASSERT_EQ(numbers(taken), (std::vector<UINT>{WM_DROPFILES}));
  auto drop = reinterpret_cast<HDROP>(taken[0].wParam);
  // Index 0xFFFFFFFF asks for the file count; after DragFinish, the freed drop counts none.
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  DragFinish(drop);
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 0u);
}

}  // namespace
