// CExecuteCgViewInnerScene: inner kind 9 of the scripted frame, the picture viewer the scripted gallery calls
// over itself. It shows one seen picture of a gallery entry (its file, then its second file over it, at the
// screen's corner) under a control plate laid out by "cfg\CgViewSceneInner.ini":
// - "#plate": the plate's picture (file; x, y; cols, rows; col, row);
// - "#number": eleven glyph lines (digits 0-9, then the separator) and up to five positions: the entry's picture
//   count (ones, tens), the separator, the picture's number (ones, tens);
// - five buttons: "#button_auto" (0, slideshow while down: the next picture every 301st frame),
//   "#button_nextsub" (1, the next seen picture of the entry, round to its first), "#button_nextcg" (2, the first
//   seen picture of the next entry with one), "#button_win" (3, the plate slides away; the pointer at the bottom
//   row of the screen brings it back, and the buttons take no pointer until it is all back) and "#button_exit"
//   (4, back to the gallery, as the cancel key).
// Unseen pictures are skipped. The search for the next entry goes on to later pages (past the last page it
// stays on the last page); when no page from there on has a seen picture it starts once more at page 0, and when
// none has one at all the viewer stays where it is (with nothing seen, it shows nothing).
//
// The position comes from and goes back to the gallery through g_CgViewReturn. Game thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "base/math/counter.h"
#include "scriptframe/frame/config_widgets.h"
#include "scriptframe/frame/execute_gallery_scene.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CExecuteCgViewInnerScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr const char* kLayoutFile = "cfg\\CgViewSceneInner.ini";
  static constexpr int kButtonCount = 10;
  static constexpr int kGlyphCount = 11;
  static constexpr int kSeparatorGlyph = 10;
  static constexpr int kDigitPositions = 5;
  static constexpr int kPlateSteps = 10;
  static constexpr int kSlideshowFrames = 300;
  enum ButtonId : int { kAutoButton = 0, kNextPictureButton = 1, kNextEntryButton = 2, kHideButton = 3, kExitButton = 4 };

  explicit CExecuteCgViewInnerScene(CGameFrameWithScript* frame, std::string layoutFile = kLayoutFile);
  ~CExecuteCgViewInnerScene() override;

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  void NotifyUpdateConfig(GameLibrary::CConfigData*) override {}

  // The search steps; each keeps the current position when no seen picture can be found.
  void SetPage(int page);
  void SetEntry(int index);
  void SetPicture(int index);
  void NextPictureInEntry(int index);
  bool PageHasSeenPicture(int page) const;
  bool EntryHasSeenPicture(int index) const;
  void LoadPicture();

  int GetPage() const { return m_Page; }
  int GetEntry() const { return m_Entry; }
  int GetPicture() const { return m_Picture; }
  int GetPictureCount() const { return m_PictureCount; }
  // A seen picture has been found and is shown.
  bool HasPicture() const { return m_HasPicture; }
  bool IsSlideshow() const { return m_Slideshow; }
  int GetPlateStep() const { return m_PlateStep; }
  CGameScript_ButtonSpriteTask& Button(int id) { return *m_Buttons[static_cast<std::size_t>(id)]; }
  CMenuCaptions& Captions() { return m_Captions; }
  const CGameScript_SpriteTask& PictureTask(int i) const { return *m_Images[static_cast<std::size_t>(i)]; }

 private:
  // False when the file cannot be read.
  bool _ReadLayout();
  void _ReadNumber(CMenuLayoutReader& reader);
  const GameLibrary::CgViewEntry* _Entry(int page, int index) const;
  bool _Seen(const GameLibrary::CgViewImage& image) const;
  // The first seen picture at from or after in the entry, -1 for none.
  int _SeenPictureFrom(const GameLibrary::CgViewEntry* entry, int from) const;
  // The first page at page or after (clamped into the table) with a seen picture, else the first from page 0;
  // -1 when no page has one.
  int _FindPage(int page) const;
  // The first entry at index or after on the current page with a seen picture, going on to the next pages; false
  // (nothing changed) when there is none anywhere.
  bool _FindEntry(int index);
  void _Return();
  template <typename Fn>
  void _ForEachTask(Fn fn);

  std::string m_LayoutFile;
  int m_Page = 0;
  int m_Entry = 0;
  int m_Picture = 0;
  int m_PictureCount = 0;
  bool m_HasPicture = false;
  bool m_Slideshow = false;
  int m_SlideshowFrames = 0;
  std::array<std::unique_ptr<CGameScript_SpriteTask>, 2> m_Images;  // the picture and its second file
  std::unique_ptr<CGameScript_DivideSpriteTask> m_pPlate;
  std::array<std::unique_ptr<CGameScript_ButtonSpriteTask>, kButtonCount> m_Buttons;
  CMenuCaptions m_Captions;
  std::unique_ptr<CConfigNumber> m_pNumber;
  std::array<POINT, kDigitPositions> m_DigitPos{};
  int m_DigitPositionCount = 0;
  Base::Math::CQuadraticCounter m_PlateX;
  Base::Math::CQuadraticCounter m_PlateY;
  Base::Math::CLinearCounter m_PlateAlpha;
  int m_PlateStep = 0;
  int m_PlateMotion = 0;  // 0 none, 1 hiding, 2 showing
  bool m_Initialized = false;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
