// Windows of the system: creation parameters, the general window and its hook chain, full screen.
#pragma once

#include <atomic>

#include <cstdint>
#include <string>

#include "base/thread/critical_section.h"
#include "base/window/change_display.h"
#include "base/window/ime.h"
#include "base/window/win_msg_hook.h"
#include "platform/win32/window.h"

namespace VaduZiriZOV4er::Base::AppFrame {

// Window creation parameters.
class CWindowInfo {
 public:
  CWindowInfo();
  CWindowInfo(const CWindowInfo& other);
  CWindowInfo& operator=(const CWindowInfo& other);
  virtual ~CWindowInfo() = default;

  // The class description; its class and menu names point at className and menuName (see GetWndClass).
  WNDCLASSEXA wndClass{};
  std::string className = "Application";
  std::string menuName;  // empty: no menu resource
  std::string title = "Application";
  std::uint32_t style = 0x90CA0000;  // popup, visible, caption, system menu, minimise box
  std::uint32_t exStyle = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 1280;  // client size
  std::int32_t height = 720;
  HWND parent = nullptr;
  bool centre = true;      // centre on the screen
  bool clientSize = true;  // width and height are the client size
  bool takeFocus = false;
  HMENU menuOrChildId = nullptr;  // used only for system classes

  // The class description with its name pointers set.
  const WNDCLASSEXA& GetWndClass();
  // Zeros and an empty title.
  void Clear();
};

class IWindow {
 public:
  virtual bool Create(const CWindowInfo& info) = 0;
  virtual void Destroy() = 0;
  virtual void ShowAnimated(std::uint32_t ms) = 0;
  virtual bool Show() = 0;
  virtual void HideAnimated(std::uint32_t ms) = 0;
  virtual bool Hide() = 0;
  virtual bool SetStyle(std::uint32_t style) = 0;
  virtual bool SetExStyle(std::uint32_t style) = 0;
  virtual bool SetPosition(std::int32_t x, std::int32_t y) = 0;
  virtual bool SetClientSize(std::int32_t width, std::int32_t height) = 0;
  virtual bool SetWindowSize(std::int32_t width, std::int32_t height) = 0;
  virtual bool SetTitle(const char* text) = 0;
  virtual std::string GetTitle() = 0;
  virtual void ApplyStyle() = 0;
  virtual void ApplyExStyle() = 0;
  virtual bool ApplyPosition() = 0;
  virtual void ApplyClientSize() = 0;
  virtual HWND GetHwnd() = 0;
  virtual void GetClientSize(std::int32_t* width, std::int32_t* height) = 0;
  virtual bool IsActive() = 0;
  virtual bool IsIconic() = 0;
  virtual bool HasMenu() = 0;
  virtual bool SetFocus() = 0;
  virtual CIME* GetIME() = 0;
  virtual void AddHook(IWinMsgHook* hook) = 0;
  virtual void RemoveHook(IWinMsgHook* hook) = 0;
  virtual LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual bool SetFullScreen(std::int32_t depth) = 0;
  virtual bool CanFullScreen(std::int32_t depth) = 0;
  virtual void SetChangeDisplayType(std::int32_t kind) = 0;
  virtual bool IsFullScreen() = 0;
  virtual std::int32_t GetFullScreenDepth() = 0;
  virtual ~IWindow() = default;
};

class CWindow : public IWindow {
 public:
  CWindow();
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  bool Create(const CWindowInfo& info) override;
  void Destroy() override;
  void ShowAnimated(std::uint32_t ms) override;
  bool Show() override;
  void HideAnimated(std::uint32_t ms) override;
  bool Hide() override;
  bool SetStyle(std::uint32_t style) override;
  bool SetExStyle(std::uint32_t style) override;
  bool SetPosition(std::int32_t x, std::int32_t y) override;
  bool SetClientSize(std::int32_t width, std::int32_t height) override;
  bool SetWindowSize(std::int32_t width, std::int32_t height) override;
  bool SetTitle(const char* text) override;
  std::string GetTitle() override;
  void ApplyStyle() override;
  void ApplyExStyle() override;
  bool ApplyPosition() override;
  void ApplyClientSize() override;
  HWND GetHwnd() override { return m_hWnd; }
  void GetClientSize(std::int32_t* width, std::int32_t* height) override;
  bool IsActive() override;
  bool IsIconic() override;
  bool HasMenu() override;
  bool SetFocus() override;
  CIME* GetIME() override { return m_pIME; }
  void AddHook(IWinMsgHook* hook) override;
  void RemoveHook(IWinMsgHook* hook) override;
  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool SetFullScreen(std::int32_t depth) override;
  bool CanFullScreen(std::int32_t depth) override;
  void SetChangeDisplayType(std::int32_t kind) override;
  bool IsFullScreen() override;
  std::int32_t GetFullScreenDepth() override { return m_FullScreenDepth; }
  ~CWindow() override;
  // Derived windows may answer messages here, before the hooks.
  virtual LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void CreateChangeDisplay(std::int32_t kind);
  virtual void DestroyChangeDisplay();

  // The window procedure of every window of the system: the window object in the user data gets the message.
  static LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static bool IsSystemClass(const std::string& className);
  // The style of a window in full screen: popup, visible, system menu, minimise box.
  static constexpr std::uint32_t kFullScreenStyle = 0x900A0000;

  const CWindowInfo& GetInfo() const { return m_Info; }
  IChangeDisplay* GetChangeDisplay() { return m_pChangeDisplay; }
  WNDPROC GetPreviousProc() const { return m_pPrevProc; }

 protected:
  // The outer size for a client size with the window's stored style and the given menu state.
  SIZE OuterSize(std::int32_t width, std::int32_t height, bool menu);
  // The centred position of an outer size on the screen.
  static POINT CentredPosition(SIZE outer);
  // Full-screen placement: no menu, the full-screen style, at (0, 0) with the client size.
  void PlaceFullScreen(HWND insertAfter);
  // Windowed placement: the menu back, the stored styles, the stored client size, centred (stored) or at the
  // stored position, not top-most.
  void PlaceWindowed();

  // Written by the window's thread when the window is made and destroyed; read by any thread (GetHwnd: a signal
  // thread that asks the game to close).
  std::atomic<HWND> m_hWnd{nullptr};
  HMENU m_hMenu = nullptr;
  CWindowInfo m_Info;
  CIME* m_pIME = nullptr;
  CWinMsgHookList m_HookList;
  WNDPROC m_pPrevProc = nullptr;
  IChangeDisplay* m_pChangeDisplay = nullptr;
  std::int32_t m_FullScreenDepth = 0;
  Thread::CCriticalSection m_Lock;
};

}  // namespace VaduZiriZOV4er::Base::AppFrame
