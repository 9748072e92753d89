// The two scripted galleries of the frame, one implementation over two lists:
//
// - CExecuteCgViewScene (kind 4), the picture gallery over the settings record's gallery table
//   ("cfg\cg_view.ini") and its seen marks, laid out by "cfg\CgViewScene.ini". A click on an entry's frame
//   fast-calls the picture viewer (kind 9) over it, so the gallery stays suspended below; when the viewer comes
//   back the gallery turns to the page of the last picture shown, shows that entry's frame pushed and takes no
//   pointer for 16 frames.
// - CExecutePlayViewScene (kind 5), the replay gallery laid out by "cfg\PlayViewScene.ini" over the replay list,
//   which this game never fills: one sub-page, no frames; its frames would start nothing.
//
// Both layouts have the same sections (whole-field names): "#page_frame_num", "#frame" (CMenuGrid), any number of
// "#object" and "#page_show_object" (category page, sub-page, then a decoration shown only on that page), and the
// 29 button sections: the menu buttons 0-7 (CMenuScreen; "#button_init" also builds into slot 0, and no slot 9
// exists), "#button_return" 8, ten category buttons 10-19 and ten sub-page buttons 20-29. Sub-page buttons past the
// page's count are disabled and invisible. A layout line out of range is skipped with one log line naming the file
// and line; a missing layout leaves an empty screen that the cancel key still leaves.
//
// Game thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scriptframe/frame/menu_grid.h"
#include "scriptframe/frame/menu_pages.h"
#include "scriptframe/frame/menu_screen.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

// The position the picture gallery and its viewer hand each other: the category page, the entry within the page,
// the picture within the entry and whether the viewer has just come back.
struct CgViewReturn {
  std::int32_t page = 0;
  std::int32_t entry = 0;
  std::int32_t picture = 0;
  bool returned = false;
};
extern CgViewReturn g_CgViewReturn;

// One cell's worth of a gallery list.
struct GalleryItem {
  std::string picture;
  std::string caption;
  bool seen = false;
};

class CExecuteGalleryScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr int kButtonCount = 100;
  static constexpr int kPageObjectCount = CMenuPages::kPageObjectCount;
  static constexpr int kCaptionCount = 110;
  static constexpr int kPageCount = CMenuPages::kPageCount;
  static constexpr int kReturnButton = 8;
  static constexpr int kFirstCategoryButton = CMenuPages::kFirstCategoryButton;
  static constexpr int kFirstSubPageButton = CMenuPages::kFirstSubPageButton;
  static constexpr int kReturnFrames = 16;

  ~CExecuteGalleryScene() override;

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  void NotifyUpdateConfig(GameLibrary::CConfigData*) override {}

  void SetCategoryPage(int page);
  void SetSubPage(int subPage);

  void StartExitFade() { m_Menu.StartExitFade(); }
  void DrawExitFade() { m_Menu.DrawExitFade(); }

  CMenuScreen& Menu() { return m_Menu; }
  CMenuGrid& Grid() { return m_Grid; }
  int GetCategoryPage() const { return m_CategoryPage; }
  int GetSubPage() const { return m_SubPage; }
  CGameScript_DivideSpriteTask* PageObject(int slot) { return m_Pages.Object(slot); }
  bool IsReturning() const { return m_Returning; }

 protected:
  // owner names the screen in log lines; ownButton is the menu button shown down (the screen's own).
  CExecuteGalleryScene(CGameFrameWithScript* frame, const char* owner, std::string layoutFile, std::string boxFile,
                       int ownButton);

  // The list's items of a category page, in order.
  virtual std::vector<GalleryItem> _Items(int page) const = 0;
  // Cell k's upper frame went down this frame.
  virtual void _FramePushed(int /*k*/) {}
  // The first steps of Resume, after the tasks resumed.
  virtual void _Resumed() {}
  // The viewer has come back: the pointer is ignored for kReturnFrames frames, then every frame is pushed up.
  void _StartReturning();

 private:
  void _ReadLayout();
  template <typename Fn>
  void _ForEachTask(Fn fn);

  const char* m_Owner;
  std::string m_LayoutFile;
  std::string m_BoxFile;
  int m_OwnButton;
  CMenuScreen m_Menu;
  CMenuGrid m_Grid;
  CMenuPages m_Pages;
  int m_CategoryPage = 0;
  int m_SubPage = 0;
  bool m_Returning = false;
  int m_ReturnFrames = 0;
  bool m_Initialized = false;
};

class CExecuteCgViewScene : public CExecuteGalleryScene {
 public:
  static constexpr const char* kLayoutFile = "cfg\\CgViewScene.ini";
  static constexpr int kOwnButton = 2;
  explicit CExecuteCgViewScene(CGameFrameWithScript* frame, std::string layoutFile = kLayoutFile,
                               std::string boxFile = CGameScript_MessageBoxTask::kLayoutFile);
  void Initialize() override;

 protected:
  std::vector<GalleryItem> _Items(int page) const override;
  void _FramePushed(int k) override;
  void _Resumed() override;
};

class CExecutePlayViewScene : public CExecuteGalleryScene {
 public:
  static constexpr const char* kLayoutFile = "cfg\\PlayViewScene.ini";
  static constexpr int kOwnButton = 3;
  explicit CExecutePlayViewScene(CGameFrameWithScript* frame, std::string layoutFile = kLayoutFile,
                                 std::string boxFile = CGameScript_MessageBoxTask::kLayoutFile);

 protected:
  // Nothing in this game writes the replay list, so it is empty.
  std::vector<GalleryItem> _Items(int) const override { return {}; }
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
