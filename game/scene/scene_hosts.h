// The host plumbing every menu screen shares: each host the screen asks (widgets, menu, settings, saves, ...)
// is either one a test or benchmark gave it or the application's own over the screen's application object; a
// screen over the application's widgets takes a place in the window-change list for its life; the menu bar and
// its yes/no window are wired over the screen's widget host. Game thread only.
//
// How a scene reaches the game (host interfaces or CApp):
// - A scene that tests and benchmarks run without a whole application (logo, start-up, title, the selection
//   screens, settings, save and load, the two galleries and the picture viewer, the music room) asks through host
//   interfaces for everything a test stands in for: IWidgetHost (input, sounds, scene calls, the settings
//   integers, the window size), IMenuHost (menu music, globals, volumes) and its own (IConfigHost, IDataHost,
//   ISoundRoomHost, IReplayHost). Records it reads and marks (the settings record, the gallery position, the
//   guide's targets and game data) are handed to it beside the hosts (SetHosts, SetGuideData). Each host's
//   application side (the CApp...Host classes, through CSceneHost) and each record's fallback to the
//   application's member are the only places such a scene touches CApp; otherwise it passes its CApp on only as
//   the mediator of its widgets and windows, and uses CApp's constants (keys, scene ids).
// - Scenes that run only inside the application use CApp directly (GetMediator()): the story (game/story), the
//   boot, jump and stand-in scenes, the scene factory. No test stands in for what they ask of it; one that comes
//   to need a stand-in moves to the host interfaces above.
#pragma once

#include "game/app/change_window.h"
#include "game/scene/menu_host.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/menu_bar.h"
#include "game/widget/widget_host.h"

#include <memory>

class CApp;

// One host of a screen: the given one, else AppHost (a host with SetApp(CApp*)) over the application asked for.
template <class Interface, class AppHost>
class CSceneHost {
 public:
  explicit CSceneHost(CApp* app = nullptr) : m_App(app) {}
  CSceneHost(const CSceneHost&) = delete;
  CSceneHost& operator=(const CSceneHost&) = delete;

  // Null goes back to the application's.
  void Set(Interface* given) { m_pGiven = given; }
  // The host a test or benchmark gave, or null.
  Interface* Given() const { return m_pGiven; }
  // The host to ask; the application's is pointed at app first.
  Interface* Get(CApp* app) {
    if (m_pGiven != nullptr) return m_pGiven;
    m_App.SetApp(app);
    return &m_App;
  }

 private:
  AppHost m_App;
  Interface* m_pGiven = nullptr;
};

using CWidgetSceneHost = CSceneHost<IWidgetHost, CAppWidgetHost>;
using CMenuSceneHost = CSceneHost<IMenuHost, CAppMenuHost>;

// A screen's place in the window-change list (the list adds a listener once), given back by Remove or at the
// latest when the holder goes.
class CWindowChangeRegistration {
 public:
  CWindowChangeRegistration() = default;
  ~CWindowChangeRegistration() { Remove(); }
  CWindowChangeRegistration(const CWindowChangeRegistration&) = delete;
  CWindowChangeRegistration& operator=(const CWindowChangeRegistration&) = delete;

  void Add(IChangeWindow* listener) {
    CChangeWindowManager::GetInstance()->Add(listener);
    m_pListener = listener;
  }
  void Remove() {
    if (m_pListener == nullptr) return;
    CChangeWindowManager::GetInstance()->Remove(m_pListener);
    m_pListener = nullptr;
  }

 private:
  IChangeWindow* m_pListener = nullptr;
};

// Empties each of widgets (button managers, hover-help lists) and sets it over the host (null: the
// application's) of app, in their order.
template <class... Widgets>
void ResetWidgets(CApp* app, IWidgetHost* host, Widgets&... widgets) {
  ((widgets.SetMediator(app), widgets.SetHost(host), widgets.Clear()), ...);
}

// A new yes/no window over widgets (null: the application's) and the menu bar over the same host sharing it,
// loaded in jump mode.
inline void SetUpMenuBar(CMenuBar& bar, std::unique_ptr<CConfirmationWindow>& confirmation, CApp* app,
                         IWidgetHost* widgets) {
  confirmation = std::make_unique<CConfirmationWindow>(app);
  confirmation->SetHost(widgets);
  bar.SetMediator(app);
  bar.SetHost(widgets);
  bar.m_pConfirmationWindow = confirmation.get();
  bar.Initialize();
}
