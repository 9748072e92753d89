// CEditTextTexture: a one-line text input field drawn in the scene: the entered text, the input method's
// composition on a plate at the caret, and a blinking caret. Text arrives only through the input method
// (committed strings at the end of a composition); the editing keys (Backspace, Left, Right, Delete) are
// handled here. It hooks the messages of the calling thread's application window; messages are pumped on the
// game thread, so WinMsgProc, Update and Draw never race and no lock is taken.
#pragma once

#include "base/window/win_msg_hook.h"
#include "gamebase/task/task.h"
#include "gamebase/text/string_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameBase {

// Byte offset of the index-th CP932 character (the length for index == character count; 0 beyond or below).
int CharIndexToByte(const std::string& text, int index);
// Character index starting at the byte (the character count at the end; 0 inside a character or beyond).
int ByteToCharIndex(const std::string& text, int byteOffset);

class CEditTextTexture : public Base::AppFrame::IWinMsgHook, public ITask {
 public:
  CEditTextTexture();
  ~CEditTextTexture() override;
  CEditTextTexture(const CEditTextTexture&) = delete;
  CEditTextTexture& operator=(const CEditTextTexture&) = delete;

  LRESULT WinMsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  void Initialize() override {}
  void Update() override;
  void Draw() override;
  // Both default-pool fills (caret, plate) are lost in a reset: they are filled again.
  void OnResetDevice() override;
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}

  bool BeginInput();
  void EndInput();
  // Puts the caret after the text's last character (a field opened over a text kept before goes on at its end).
  void MoveCaretToEnd();
  std::string GetText() { return m_Text; }
  // No length limit and no caret change.
  void SetText(const std::string& text);
  void SetPos(int x, int y);
  // The caret's colour; a caret made already is filled with it.
  void SetCaretColor(std::uint32_t argb);
  // The height of the text and composition fonts (width automatic) and the caret's width, for the next text
  // shown and the next caret made.
  void SetFontSize(int height, int caretWidth);

  // For checks.
  bool IsInput() const { return m_IsInput; }
  int GetCaretIndex() const { return m_CaretIndex; }
  POINT GetCaretPos() const { return POINT{m_CaretX, m_CaretY}; }
  const std::string& GetComposition() const { return m_Composition; }
  CStringTexture& GetTextTexture() { return m_TextTexture; }

 private:
  void _CreateCaret();
  void _ResetCaret();
  void _SetCaret(int index);
  void _UpdateCaret();
  // The caret position of the text (with the shadow's x taken off after the last character when asked).
  POINT _TextCaretPos(bool minusShadow);
  void _SetComposition(const std::string& text);
  void _PlaceComposition();
  std::string _ReadComposition(HWND hwnd, DWORD index);

  using CTextureMulti = Base::Graphics::Graphics3D::CTextureMulti;

  HWND m_hWnd = nullptr;
  CStringTexture m_TextTexture;
  CStringTexture m_CompTexture;
  CTextureMulti m_CaretTexture;
  CTextureMulti m_CompBackTexture;
  std::string m_Text;
  std::string m_Composition;
  bool m_IsInput = false;
  bool m_IsComposing = false;
  bool m_CompositionActive = false;
  bool m_CaretOn = false;
  std::uint32_t m_CaretColor = 0xFF000000;
  std::int32_t m_CaretBlinkFrames = 30;
  std::int32_t m_CaretLine = 0;
  std::int32_t m_CaretIndex = 0;
  std::int32_t m_CaretBlinkCount = 0;
  std::int32_t m_CaretWidth = 2;
  std::int32_t m_CaretAlpha = 0;
  std::int32_t m_CaretX = 0;
  std::int32_t m_CaretY = 0;
  std::int32_t m_CompCursor = 0;
  std::uint32_t m_CompBackColor = 0xFFFFFFFF;
  std::int32_t m_CompBackX = 0;
  std::int32_t m_CompBackY = 0;
};

}  // namespace VaduZiriZOV4er::GameBase
