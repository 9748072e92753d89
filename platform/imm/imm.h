// IMM32 over SDL text input. Every window gets an input context at creation; taking it off the window
// (ImmAssociateContext with null) turns the input method off for that window, giving it back turns it on.
// SDL has one text input for the whole program: it is on unless an SDL-backed window holds no context.
// Composition text from SDL's editing events and committed text are kept in CP932 per context.
#pragma once

#include "platform/win32/types.h"

#include <string>

constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr LONG IMM_ERROR_NODATA = -1;
constexpr LONG IMM_ERROR_GENERAL = -2;

constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
constexpr DWORD CPS_COMPLETE = 0x0001;
constexpr DWORD CPS_CANCEL = 0x0004;
constexpr DWORD CFS_DEFAULT = 0x0000;
constexpr DWORD CFS_RECT = 0x0001;
constexpr DWORD CFS_POINT = 0x0002;
constexpr DWORD CFS_FORCE_POSITION = 0x0020;

struct COMPOSITIONFORM {
  DWORD dwStyle;
  POINT ptCurrentPos;
  RECT rcArea;
};

// Returns the context the window held before (null when it had none).
HIMC ImmAssociateContext(HWND hwnd, HIMC himc);
// The window's context, or null while the input method is off for it.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);
// GCS_COMPSTR / GCS_RESULTSTR: copies up to len bytes (no terminator) and returns the byte count; with len 0
// only the count. GCS_CURSORPOS: the cursor's byte offset in the composition text. Committed strings queue up
// (at most 16) until read: copying a result's bytes takes it, so each end of a composition reads its own.
LONG ImmGetCompositionStringA(HIMC himc, DWORD index, LPVOID buffer, DWORD len);
// NI_COMPOSITIONSTR: CPS_CANCEL drops the composition text and unread results, CPS_COMPLETE makes it the result.
BOOL ImmNotifyIME(HIMC himc, DWORD action, DWORD index, DWORD value);
// Where the desktop's input method shows its candidates: a point in client coordinates of the context's
// window (CFS_POINT, CFS_FORCE_POSITION, CFS_RECT); CFS_DEFAULT or a point off the client area leaves it to
// the input method.
BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form);
BOOL ImmGetCompositionWindow(HIMC himc, COMPOSITIONFORM* form);
BOOL ImmSetOpenStatus(HIMC himc, BOOL open);
BOOL ImmGetOpenStatus(HIMC himc);

namespace platform::imm {

HIMC CreateContext();
void DestroyContext(HIMC himc);
// Whether SDL text input is on now (it is at video start-up, as on the platform the input method is).
bool TextInputOn();
void SetTextInputOn(bool on);
// Composition and committed text from SDL's events (CP932).
void SetComposition(HIMC himc, const std::string& text, int cursorBytes);
void SetResult(HIMC himc, const std::string& text);
// Whether a composition runs (its start message was posted and its end message not yet); returns the state
// before. Every start message gets exactly one end message, also when a commit arrives without editing.
bool SetComposing(HIMC himc, bool composing);

}  // namespace platform::imm
