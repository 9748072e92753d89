/*
 * Turns window messages into edits of one line of Shift-JIS text and draws the result with its
 * caret and composition. WinMsgProc changes the text, the caret index or the composition, Update
 * advances the blink, and Draw shows the positions computed by then. Caret positions are held as
 * character indices and become byte offsets when the string is edited, so a double-byte character
 * is not split. Screen positions come from the text texture's layout, so the string has to reach
 * the texture before the caret is clamped and placed. Messages have an effect only between
 * BeginInput and EndInput.
 */
#include "gamebase/text/edit_text_texture.h"

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/util/utility.h"
#include "base/window/ime.h"
#include "base/window/window.h"
#include "platform/imm/imm.h"
#include "platform/win32/input.h"
#include "platform/win32/window.h"

#include <algorithm>
#include <vector>

namespace VaduZiriZOV4er::GameBase {

namespace {

constexpr int kFormat = 21;      // A8R8G8B8
constexpr int kDefaultPool = 0;  // lost in a reset, filled again by OnResetDevice
// As a signed LONG this is -268435457, far outside any screen.
constexpr LONG kOffScreen = static_cast<LONG>(0xEFFFFFFFu);

// Byte offsets where each character starts, and the length at the end.
std::vector<int> CharStarts(const std::string& text) {
  // There is one element more than there are characters: an empty text gives {0}, and a
  // double-byte character followed by A gives {0, 2, 3}.
  std::vector<int> starts;
  const int n = static_cast<int>(text.size());
  int i = 0;
  while (i < n) {
    starts.push_back(i);
    // A lead byte that ends the string counts as one byte, so i never passes n and the last
    // element is exactly the length.
    i += Base::IsShiftJisLeadByte(static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)])) && i + 1 < n ? 2 : 1;
  }
  starts.push_back(n);
  return starts;
}

int CharCount(const std::string& text) { return static_cast<int>(CharStarts(text).size()) - 1; }

Base::AppFrame::CIME* WindowIme() {
  // With no application or no window yet the result is null, so callers test it before use.
  Base::AppFrame::IAppBase* app = Base::AppFrame::GetCurrentApp();
  Base::AppFrame::IWindow* window = app != nullptr ? app->GetWindow() : nullptr;
  return window != nullptr ? window->GetIME() : nullptr;
}

}  // namespace

int CharIndexToByte(const std::string& text, int index) {
  const std::vector<int> starts = CharStarts(text);
  // The end element makes index == character count valid, which lets callers take the range of the
  // last character as index to index + 1. The 0 for a bad index is also a real offset, so it
  // cannot serve as an error check.
  if (index < 0 || index >= static_cast<int>(starts.size())) return 0;
  return starts[static_cast<std::size_t>(index)];
}

int ByteToCharIndex(const std::string& text, int byteOffset) {
  const std::vector<int> starts = CharStarts(text);
  const auto at = std::find(starts.begin(), starts.end(), byteOffset);
  return at == starts.end() ? 0 : static_cast<int>(at - starts.begin());
}

CEditTextTexture::CEditTextTexture() : m_hWnd(Base::AppFrame::GetCurrentHwnd()) {
  for (CStringTexture* texture : {&m_TextTexture, &m_CompTexture}) {
    texture->SetMaxLineNum(1);
    texture->SetMaxCharNum(32);
    texture->GetFont().m_Width = 0;
    texture->GetFont().m_Height = 24;
    texture->SetFontQuality(2);
    texture->SetFontType(2);
    texture->SetPos(0, 0);
    texture->SetAlpha(255);
  }
  m_TextTexture.GetFont().m_TextColor = 0xFFFFFF;
  m_CompTexture.GetFont().m_TextColor = 0x32FFFF;
  // WinMsgProc ignores what arrives from here on until BeginInput sets m_IsInput.
  Base::AppFrame::AddWinMsgHook(this);
  SetPos(0, 0);
  SetText("");
}

CEditTextTexture::~CEditTextTexture() {
  Base::AppFrame::RemoveWinMsgHook(this);
  if (m_IsInput) EndInput();  // the input method goes off with the field that turned it on
}

bool CEditTextTexture::BeginInput() {
  // EndInput detaches the input method, so it is attached again before ImmGetContext below asks
  // for the window's context.
  if (Base::AppFrame::CIME* ime = WindowIme(); ime != nullptr && ime->GetSavedContext() != nullptr) ime->Attach();
  m_IsInput = true;
  m_IsComposing = m_CompositionActive = false;
  m_CaretLine = m_CaretIndex = m_CompCursor = 0;
  _CreateCaret();
  _ResetCaret();
  // The caret starts in front of any text already there, so MoveCaretToEnd has an effect only when
  // called after BeginInput.
  _SetCaret(0);
  _UpdateCaret();
  if (HIMC himc = ImmGetContext(m_hWnd)) {
    ImmNotifyIME(himc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmSetOpenStatus(himc, TRUE);
    // The field draws the composition itself, so the input method's own composition window is
    // forced out of sight.
    const COMPOSITIONFORM form{CFS_FORCE_POSITION, {kOffScreen, kOffScreen}, {0, 0, 0, 0}};
    ImmSetCompositionWindow(himc, &form);
    ImmReleaseContext(m_hWnd, himc);
  }
  return true;
}

void CEditTextTexture::MoveCaretToEnd() {
  _SetCaret(CharCount(m_Text));
  _UpdateCaret();
  _PlaceComposition();
}

void CEditTextTexture::EndInput() {
  // Cleared before the composition is cancelled, since cancelling can raise input method messages
  // and WinMsgProc must not take them as a commit.
  m_IsInput = false;
  m_IsComposing = m_CompositionActive = false;
  m_Composition.clear();
  m_CompTexture.Clear();
  m_CompBackTexture.Release();
  m_CaretTexture.Release();
  // The context is restored to its default position and closed while it is still attached; Detach
  // has to come last.
  if (HIMC himc = ImmGetContext(m_hWnd)) {
    ImmNotifyIME(himc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    const COMPOSITIONFORM form{CFS_DEFAULT, {0, 0}, {0, 0, 0, 0}};
    ImmSetCompositionWindow(himc, &form);
    ImmSetOpenStatus(himc, FALSE);
    ImmReleaseContext(m_hWnd, himc);
  }
  // The input method stays off outside text input.
  if (Base::AppFrame::CIME* ime = WindowIme()) ime->Detach();
}

// The caret is not clamped here; callers follow with _SetCaret or _UpdateCaret. The editing keys
// pass m_Text itself, which makes the last line a harmless self-assignment.
void CEditTextTexture::SetText(const std::string& text) {
  m_TextTexture.SetString(text);
  m_TextTexture.Show();
  m_Text = text;
}

void CEditTextTexture::SetPos(int x, int y) {
  m_TextTexture.SetPos(x, y);
  // Caret, plate and composition keep absolute screen positions, so they have to be worked out
  // again when the text moves.
  _UpdateCaret();
  _PlaceComposition();
}

// ---- caret ----

void CEditTextTexture::SetCaretColor(std::uint32_t argb) {
  m_CaretColor = argb;
  if (m_CaretTexture.IsCreated()) m_CaretTexture.Fill(m_CaretColor);
}

void CEditTextTexture::SetFontSize(int height, int caretWidth) {
  for (CStringTexture* texture : {&m_TextTexture, &m_CompTexture}) {
    texture->GetFont().m_Width = 0;
    texture->GetFont().m_Height = height;
  }
  m_CaretWidth = caretWidth;
}

void CEditTextTexture::_CreateCaret() {
  m_CaretTexture.Release();
  int shadowY = 0;
  m_TextTexture.GetShadowSize(nullptr, &shadowY);
  // The caret covers the font height plus the shadow: 24 with a shadow of 2 gives 26. The size is
  // fixed here, so a later font change shows only in the next caret made.
  const int height = m_TextTexture.GetFont().m_Height + shadowY;
  if (!m_CaretTexture.Create(m_CaretWidth, height, kFormat, kDefaultPool, false) ||
      !m_CaretTexture.Fill(m_CaretColor)) {
    m_CaretTexture.Release();
  }
}

void CEditTextTexture::_ResetCaret() {
  // Restarting the blink at full alpha keeps the caret visible while the user is editing or moving
  // it.
  m_CaretBlinkCount = 0;
  m_CaretOn = true;
  m_CaretAlpha = 255;
  _UpdateCaret();
}

void CEditTextTexture::_SetCaret(int index) {
  m_CaretIndex = index;
  m_CaretLine = 0;
  // With no lines this gives -1, which the next step lifts back to 0.
  m_CaretLine = std::min(m_CaretLine, m_TextTexture.GetLineNum() - 1);
  m_CaretLine = std::max(m_CaretLine, 0);
  // Clamping here lets the arrow keys pass index - 1 or index + 1 unchecked. The limit is the
  // texture's character count, so the texture must already hold the current string.
  m_CaretIndex = std::max(0, std::min(m_CaretIndex, m_TextTexture.GetCharNum(m_CaretLine)));
  m_CompCursor = std::max(0, std::min(m_CompCursor, CharCount(m_Composition)));
}

POINT CEditTextTexture::_TextCaretPos(bool minusShadow) {
  int shadowX = 0, shadowY = 0;
  m_TextTexture.GetShadowSize(&shadowX, &shadowY);
  const int c = m_CaretIndex;
  const int n = m_TextTexture.GetCharNum(m_CaretLine);
  POINT p{0, 0};
  if (c < n) {
    m_TextTexture.GetCharPos(m_CaretLine, c, &p);
  } else if (n > 0) {
    SIZE size{};
    m_TextTexture.GetCharPos(m_CaretLine, n - 1, &p);
    m_TextTexture.GetCharSize(m_CaretLine, n - 1, &size);
    // Past the last character the caret stands at that character's right edge: x 100, width 12 and
    // interval 1 give 113, or 111 when a shadow of 2 is taken off.
    p.x += size.cx + m_TextTexture.GetCharInterval() - (minusShadow ? shadowX : 0);
  } else {
    int x = 0, y = 0;
    m_TextTexture.GetPos(&x, &y);
    p.x = x;
    p.y = (m_TextTexture.GetFont().m_Height + m_TextTexture.GetLineInterval()) * m_CaretLine + y - shadowY;
  }
  return p;
}

void CEditTextTexture::_UpdateCaret() {
  _SetCaret(m_CaretIndex);
  POINT p{0, 0};
  // While a composition is active the caret follows m_CompCursor inside the composition; otherwise
  // it stands in the entered text.
  if (m_CompositionActive) {
    const int c = m_CompCursor;
    const int n = m_CompTexture.GetCharNum(0);
    if (c < n) {
      m_CompTexture.GetCharPos(0, c, &p);
    } else if (n > 0) {
      SIZE size{};
      m_CompTexture.GetCharPos(0, n - 1, &p);
      m_CompTexture.GetCharSize(0, n - 1, &size);
      p.x += size.cx + m_CompTexture.GetCharInterval();
    } else {
      int x = 0, y = 0;
      m_CompTexture.GetPos(&x, &y);
      p = POINT{x, y};
    }
  } else {
    p = _TextCaretPos(false);
  }
  m_CaretX = p.x;
  m_CaretY = p.y;
}

// ---- composition ----

void CEditTextTexture::_PlaceComposition() {
  int shadowY = 0;
  m_TextTexture.GetShadowSize(nullptr, &shadowY);
  const POINT p = _TextCaretPos(true);
  m_CompBackX = p.x;
  // The plate starts one shadow height above the caret position and the composition one below it.
  // With y 50, shadow 2 and a composition 30 high, the plate spans 48 to 82 and the composition 52
  // to 82.
  m_CompBackY = p.y - shadowY;
  m_CompTexture.SetPos(p.x, p.y + shadowY);
}

void CEditTextTexture::_SetComposition(const std::string& text) {
  m_CompTexture.SetString(text);
  m_CompTexture.Show();
  m_Composition = text;
  int w = 0, h = 0, shadowY = 0;
  m_CompTexture.GetSize(&w, &h);
  m_TextTexture.GetShadowSize(nullptr, &shadowY);
  // The plate is made anew on each change because its size follows the composition just measured.
  m_CompBackTexture.Release();
  if (!m_CompBackTexture.Create(w, h + 2 * shadowY, kFormat, kDefaultPool, false) ||
      !m_CompBackTexture.Fill(m_CompBackColor)) {
    m_CompBackTexture.Release();
  }
  _PlaceComposition();
}

std::string CEditTextTexture::_ReadComposition(HWND hwnd, DWORD index) {
  HIMC himc = ImmGetContext(hwnd);
  if (himc == nullptr) return {};
  std::string text;
  // A null buffer asks for the length in bytes alone; zero or a negative error code leaves the
  // text empty.
  const LONG length = ImmGetCompositionStringA(himc, index, nullptr, 0);
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    const LONG got = ImmGetCompositionStringA(himc, index, text.data(), static_cast<DWORD>(length));
    // The second call can also fail with a negative code, which the clamp turns into an empty
    // string.
    text.resize(static_cast<std::size_t>(std::clamp<LONG>(got, 0, length)));
  }
  ImmReleaseContext(hwnd, himc);
  return text;
}

// ---- messages ----

LRESULT CEditTextTexture::WinMsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_IsInput) return 0;
  switch (message) {
    case WM_KEYDOWN: {
      if (HIMC himc = ImmGetContext(hwnd)) {
        // Text comes only through the input method, so a key press opens it again if it was
        // closed.
        if (!ImmGetOpenStatus(himc)) ImmSetOpenStatus(himc, TRUE);
        ImmReleaseContext(hwnd, himc);
      }
      // During a composition these keys belong to the input method, so the entered text stays
      // untouched.
      if (m_CompositionActive) return 0;
      switch (static_cast<int>(wParam)) {
        case VK_BACK: {
          _ResetCaret();
          if (m_CaretIndex == 0) return 1;
          const int from = CharIndexToByte(m_Text, m_CaretIndex - 1);
          const int to = CharIndexToByte(m_Text, m_CaretIndex);
          m_Text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
          // The texture gets the shorter string before the caret moves, because _SetCaret clamps
          // against it: abc with the caret at 3 becomes ab with the caret at 2.
          SetText(m_Text);
          _SetCaret(m_CaretIndex - 1);
          break;
        }
        case VK_LEFT:
          _ResetCaret();
          _SetCaret(m_CaretIndex - 1);
          break;
        case VK_RIGHT:
          _ResetCaret();
          _SetCaret(m_CaretIndex + 1);
          break;
        case VK_DELETE: {
          _ResetCaret();
          // The test keeps m_CaretIndex + 1 within the character count, where CharIndexToByte
          // still gives a real offset; at the end of the text nothing is deleted.
          if (m_CaretIndex < m_TextTexture.GetCharNum(0)) {
            const int from = CharIndexToByte(m_Text, m_CaretIndex);
            const int to = CharIndexToByte(m_Text, m_CaretIndex + 1);
            m_Text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
            SetText(m_Text);
          }
          break;
        }
        default:
          return 0;
      }
      _UpdateCaret();
      return 1;
    }
    case WM_IME_STARTCOMPOSITION:
      // The two flags rise together but fall apart: m_IsComposing at the end message,
      // m_CompositionActive in the Update after it.
      m_IsComposing = m_CompositionActive = true;
      m_CompCursor = 0;
      m_CompBackTexture.Release();
      m_CompTexture.Clear();
      m_Composition.clear();
      _PlaceComposition();
      return 1;
    case WM_IME_ENDCOMPOSITION: {
      m_IsComposing = false;
      m_CompCursor = 0;
      std::string result = _ReadComposition(hwnd, GCS_RESULTSTR);
      // What is already typed stays: a commit that does not fit is cut before the first character whose end
      // would pass the limit (a double-byte one is never split).
      const int room = std::max(0, m_TextTexture.GetMaxCharNum() - static_cast<int>(m_Text.size()));
      if (static_cast<int>(result.size()) > room) {
        const std::vector<int> starts = CharStarts(result);
        std::size_t keep = 0;
        // With room 3 and two double-byte characters starts is {0, 2, 4}, so keep ends at 2 and
        // one character is committed. With room 0 nothing is.
        for (std::size_t i = 1; i < starts.size() && starts[i] <= room; ++i) keep = static_cast<std::size_t>(starts[i]);
        result.resize(keep);
      }
      m_Text.insert(static_cast<std::size_t>(CharIndexToByte(m_Text, m_CaretIndex)), result);
      SetText(m_Text);
      _SetComposition("");
      _SetCaret(m_CaretIndex + CharCount(result));
      _UpdateCaret();
      // Lowered for a moment so that the _UpdateCaret calls below place the caret in the text and
      // not in the composition.
      m_CompositionActive = false;
      _ResetCaret();
      _SetCaret(m_CaretIndex);
      _UpdateCaret();
      m_CompositionActive = true;  // until the next Update: the key that committed does not also edit
      return 1;
    }
    case WM_IME_COMPOSITION:
      // The string is stored before the cursor is handled, since one message may carry both and
      // the cursor is looked up in m_Composition.
      if ((static_cast<DWORD>(lParam) & GCS_COMPSTR) != 0) _SetComposition(_ReadComposition(hwnd, GCS_COMPSTR));
      if ((static_cast<DWORD>(lParam) & GCS_CURSORPOS) != 0) {
        LONG cursor = 0;
        if (HIMC himc = ImmGetContext(hwnd)) {
          cursor = ImmGetCompositionStringA(himc, GCS_CURSORPOS, nullptr, 0);
          ImmReleaseContext(hwnd, himc);
        }
        // The low word is a byte offset: in two double-byte characters offset 2 becomes index 1,
        // and an offset inside a character becomes 0.
        m_CompCursor = ByteToCharIndex(m_Composition, static_cast<int>(cursor & 0xFFFF));
        _UpdateCaret();
      }
      return 1;
    case WM_IME_SETCONTEXT:
      return 1;  // the desktop draws no composition or candidate window of its own
    case WM_IME_NOTIFY:
      return wParam >= 1 && wParam <= 5 ? 1 : 0;
    default:
      return 0;
  }
}

// ---- task ----

void CEditTextTexture::Update() {
  if (m_CaretOn) {
    // With 30 blink frames, counts up to 30 leave the caret visible, 31 to 60 hide it, and 61
    // shows it and starts the count over.
    if (m_CaretBlinkCount > 2 * m_CaretBlinkFrames) {
      m_CaretAlpha = 255;
      m_CaretBlinkCount = 0;
    } else if (m_CaretBlinkCount > m_CaretBlinkFrames) {
      m_CaretAlpha = 0;
    }
    ++m_CaretBlinkCount;
  }
  m_TextTexture.Update();
  m_CompTexture.Update();
  // Ends the stretch after a commit in which keys were held back. The caret needs no new position,
  // as the end message already put it in the text.
  if (m_CompositionActive && !m_IsComposing) m_CompositionActive = false;
}

void CEditTextTexture::Draw() {
  m_TextTexture.Draw();
  if (m_CompositionActive) {
    // Drawn after the text and before the composition, so the plate covers the characters behind
    // the caret and the composition stays readable on it.
    m_CompBackTexture.Draw(static_cast<float>(m_CompBackX), static_cast<float>(m_CompBackY), 0xFFFFFFFF);
  }
  m_CompTexture.Draw();
  if (m_CaretOn && m_CaretAlpha != 0) {
    m_CaretTexture.Draw(static_cast<float>(m_CaretX), static_cast<float>(m_CaretY), 0xFFFFFFFF);
  }
}

void CEditTextTexture::OnResetDevice() {
  m_TextTexture.OnResetDevice();
  m_CompTexture.OnResetDevice();
  if (m_CaretTexture.IsCreated()) m_CaretTexture.Fill(m_CaretColor);
  // An inactive plate is not drawn, and the next _SetComposition makes a fresh one, so it needs no
  // refill.
  if (m_CompositionActive && m_CompBackTexture.IsCreated()) m_CompBackTexture.Fill(m_CompBackColor);
}

}  // namespace VaduZiriZOV4er::GameBase
