// CTalkCgImageMovie: a movie on a picture layer. The frames fill the screen's width (anchored at the top-left
// corner, the aspect ratio kept), the sound plays at the level of sound category 1, and playback follows the
// settings' movie switch, the minimising and activation of the game window and the movie's end (a looping movie
// rewinds, another pauses at its end and reports IsFinished).
//
// The settings record keeps what the last movie layer was made with (GI_MOVIE_LOADED, GI_MOVIE_LOOP,
// GS_MOVIE_FILE), so that a layer made while movies were off loads its file once they are switched on. Such a
// late load tries the name without its first ".wmv" when the name as stored fails (a name without ".wmv" is
// tried once), then seeks to the movie position of layer 104's saved record (extra5, which nothing writes, so a
// late load starts at the beginning).
//
// The layer has none of the picture properties: the setters are ignored and the getters answer the neutral
// values; the motion tracks are never advanced by Update. Window messages come through the window's hook chain
// (WM_SIZE with SIZE_MINIMIZED pauses, any other WM_SIZE resumes a paused movie; WM_ACTIVATE pauses or resumes)
// and are ignored while no movie is loaded.
//
// Game thread only (the movie decodes on its graph's threads; the frame texture and the video size are read
// through the renderer's locked accessors). Lock order: nothing is held while the layer calls the movie, the
// settings record or the manager (whose section it may take: the manager's GetData).
#pragma once

#include "base/window/win_msg_hook.h"
#include "sound/movie/movie_texture.h"
#include "talk/image/cg_image_task_base.h"
#include "talk/record/config_data.h"

#include <memory>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

// Entries of the settings record's global tables that describe the last movie layer made.
constexpr int GI_MOVIE_LOADED = 40;  // 1: the file was loaded (or a late load was tried); 0: made with movies off
constexpr int GI_MOVIE_LOOP = 41;    // the loop argument
constexpr int GS_MOVIE_FILE = 20;    // the file name (global string)

class CTalkCgImageMovie : public ITalkCgImageTaskBase,
                          public Base::AppFrame::IWinMsgHook,
                          public INotifyUpdateConfig {
 public:
  using CMovieTexture = Base::Multimedia::CMovieTexture;

  // Registers the DirectShow holder of the calling thread's window and hooks the layer into that window's
  // messages. movie: the layer's movie (null: a CMovieTexture of its own; tests hand in a scripted one).
  explicit CTalkCgImageMovie(std::unique_ptr<CMovieTexture> movie = nullptr);
  ~CTalkCgImageMovie() override;

  // The creation steps after config and manager are set: the file loaded when movies are on (false when it
  // cannot be), the settings record's movie entries written, the layer listening to the record.
  bool Create(const std::string& file, int loop);
  // The creation steps for a movie handed in loaded (carried from the layer of the talk made before this one): it
  // goes on as it was, nothing is loaded; the settings record's movie entries written and the layer listening as
  // Create does.
  void CreateCarried(const std::string& file, int loop);
  // The movie stopped and released, then the file loaded with its stop time at its length; false (with the
  // movie released) when it cannot be opened.
  bool Load(const std::string& file, int loop);

  void Update() override;
  void Draw() override;
  int GetKind() override { return CG_TASK_MOVIE; }
  void BeginShow() override;
  void Show() override;
  void BeginHide() override;
  void Hide() override;
  bool DrawThumbnail() override { return true; }

  LRESULT WinMsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void NotifyUpdateConfig(CConfigData* config) override;

  // A non-looping movie reached its end and was paused there.
  bool IsFinished() const { return m_bFinished; }
  bool IsSuppressed() const { return m_bSuppressed; }
  int GetLoop() const { return m_Loop; }
  CMovieTexture& GetMovie() { return *m_pMovie; }
  // Gives the movie away (to be carried to the next talk's layer); the layer is left with an empty one.
  std::unique_ptr<CMovieTexture> TakeMovie();

 private:
  bool _MovieOn(const CConfigData* record) const;
  // position > 0, a length and position at or past it: the end of a movie that played.
  bool _AtEndAfterPlaying();
  void _Rewind() { m_pMovie->SetCurrentPos(0.0); }
  // NotifyUpdateConfig's pause with the rewind test and the loop taken again.
  void _PauseForSettings(const CConfigData* record);
  void _LateLoad(const CConfigData* record);
  // The settings record's loop and file entries written, the layer listening to the record.
  void _Listen(const std::string& file, int loop);

  std::unique_ptr<CMovieTexture> m_pMovie;
  int m_Loop = 0;
  bool m_bFinished = false;
  bool m_bSuppressed = false;
  bool m_bListening = false;
};

}  // namespace VaduZiriZOV4er::GameLibrary
