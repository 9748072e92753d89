// What the shared widgets (the button manager, the confirmation window, the menu bar, the configuration
// widgets) need of the game around them: the settings record and its application, the client width for their
// layout, the system sounds, the scene commands,
// this frame's pointer and logical keys, and the story counts. CAppWidgetHost answers from the application
// object; tests and benchmarks give a host of their own. Game thread only.
#pragma once

#include "game/scene/scene_id.h"

#include "platform/win32/types.h"

#include <cmath>

class CApp;

// A length of the 1280-wide layout in pixels at scale s (truncated).
inline int LayoutPixels(int units, float s) { return static_cast<int>(static_cast<float>(units) * s); }
// The pixel edge of a layout line at scale s, for a clip: the first pixel whose centre lies on or past the line,
// the pixel a picture with its edge on that line begins or stops at (truncating instead cut off the last row of
// a picture ending on a clip's bottom at 800 x 600, where the line falls at 318.75).
inline int LayoutEdge(int units, float s) {
  return static_cast<int>(std::ceil(static_cast<float>(units) * s - 0.5f));
}

class IWidgetHost {
 public:
  enum Sound : int { kDecideSound = 0, kCancelSound = 1, kCursorSound = 2 };

  // Entry n of the settings block (see talk/record/setting_index.h).
  virtual int GetSetting(int index) = 0;
  virtual void SetSetting(int index, int value) = 0;
  // Applies the settings record after a change (screen mode, levels, listeners); a host without a game does
  // nothing.
  virtual void ApplyConfig() {}
  // The game window's client width; the widgets lay out in 1280-wide units times width / 1280.
  virtual int GetClientWidth() = 0;
  virtual void PlaySound(Sound sound) = 0;
  virtual void JumpScene(SceneId id, int transKind, int transFrames) = 0;
  virtual void CallScene(SceneId id, int transFrames) = 0;
  virtual void ReturnScene() = 0;
  virtual bool IsSceneChanging() = 0;
  // The left button went down in this frame; the pointer in client pixels.
  virtual bool IsClick() = 0;
  virtual POINT GetPointer() = 0;
  // The mouse wheel's steps of this frame (one notch towards the user is +1); 0 without a wheel.
  virtual int GetWheel() { return 0; }
  // A logical key (CApp::Key) went down in this frame.
  virtual bool IsKeyPushDown(int key) = 0;
  // Live story scenes in normal and in replay mode, and whether a replay talk is wanted.
  virtual int GetStoryCount() = 0;
  virtual int GetReplayStoryCount() = 0;
  virtual bool IsReplayTalkWanted() = 0;
  virtual ~IWidgetHost() = default;
};

// The host of a widget inside the game: the application object (null answers as an idle game of 1280 x 720
// with default settings would, and posts nothing).
class CAppWidgetHost : public IWidgetHost {
 public:
  explicit CAppWidgetHost(CApp* app = nullptr) : m_pApp(app) {}
  void SetApp(CApp* app) { m_pApp = app; }
  CApp* GetApp() const { return m_pApp; }

  int GetSetting(int index) override;
  void SetSetting(int index, int value) override;
  void ApplyConfig() override;
  int GetClientWidth() override;
  void PlaySound(Sound sound) override;
  void JumpScene(SceneId id, int transKind, int transFrames) override;
  void CallScene(SceneId id, int transFrames) override;
  void ReturnScene() override;
  bool IsSceneChanging() override;
  bool IsClick() override;
  POINT GetPointer() override;
  int GetWheel() override;
  bool IsKeyPushDown(int key) override;
  int GetStoryCount() override;
  int GetReplayStoryCount() override;
  bool IsReplayTalkWanted() override;

 private:
  CApp* m_pApp;
};

// The base of the widgets: their application (the mediator of the game's tasks) and the host they ask, which
// is the application unless a test or benchmark set one of its own.
class CWidgetHostUser {
 public:
  explicit CWidgetHostUser(CApp* app = nullptr) : m_AppHost(app) {}
  void SetMediator(CApp* app) { m_AppHost.SetApp(app); }
  CApp* GetMediator() const { return m_AppHost.GetApp(); }
  // Null goes back to the application.
  void SetHost(IWidgetHost* host) { m_pHost = host; }
  IWidgetHost* GetHost() { return m_pHost != nullptr ? m_pHost : &m_AppHost; }
  // Client width / 1280.
  float GetLayoutScale() { return static_cast<float>(GetHost()->GetClientWidth()) / 1280.0f; }

 private:
  CAppWidgetHost m_AppHost;
  IWidgetHost* m_pHost = nullptr;
};
