// The layout code every scripted menu screen shares (settings, save and load, the galleries, the music room):
//
// - CMenuLayoutReader reads a layout text ("cfg\<Screen>.ini") section by section over CScriptReader. A section
//   begins at a line whose first field names it (the whole field, or only as many characters as the name has,
//   as the screen chooses); its value lines follow in a fixed order. A line whose first field begins with "##"
//   ends the section at once (values not reached keep 0 or empty); after the last value a screen reads, lines
//   are skipped up to and including the next "##". Lines outside sections are ignored. A later section for the
//   same slot loads the slot again. Everything it finds wrong is one log line naming the file and line; a file that
//   cannot be read, or in which not one section of the screen's is found, is named once in a run.
// - CMenuCaptions holds the hover captions of a screen's slots: one motion texture (kinds 0-5: none, fade and
//   four zoom fades) per slot, shared by slots that name the same file at the same position; pointing at a slot
//   moves its caption in and every other one out.
// - LoadMenuButton and LoadMenuObject read the two records every screen has: a button (picture, position,
//   grid, the five looks, then its caption) and a decoration (picture, position, grid, cell).
//
// Game thread only; nothing here takes a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file/script_reader.h"
#include "gamebase/motion/motion_texture.h"
#include "gamebase/texture/texture_pool.h"
#include "scriptframe/script/script_sprite_task.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CMenuLayoutReader {
 public:
  static constexpr const char* kSectionEnd = "##";
  enum class Match { kWhole, kPrefix };

  // owner names the reader in its log lines.
  CMenuLayoutReader(std::string owner, std::string file, Match match);
  // Loads the file; false (with one log line, once in a run, that names the file and why) when it cannot be read.
  bool Open();
  // Skips lines up to the next section head among names; its index, or -1 at the end of the file. The first
  // name in the list that matches wins. A file that ends before its first section is named (once in a run).
  int NextSection(const std::vector<std::string_view>& names);
  // The next value line of the section into count fields (the rest empty); false once the section has ended
  // (a "##" line or the end of the file), which then stays so until the next section.
  bool Value(std::string* fields, int count);
  // How far a layout's positions, grids and cells may reach either side of 0; pictures placed further could not
  // be seen, and their edges would overflow.
  static constexpr std::int32_t kCoordinateLimit = 1000000;
  // A value line of two numbers (0 for an empty field; beyond the limit clamped to it, with a log line); false once
  // the section has ended.
  bool Pair(std::int32_t* a, std::int32_t* b);
  // A value line's first field; false once the section has ended.
  bool Text(std::string* text);
  // Lines skipped up to and including the next "##", unless the section has ended already.
  void SkipRest();
  bool IsSectionEnded() const { return m_Ended; }
  // Logs "<owner> <file>(<line>): <what>" for the line read last.
  void Log(const std::string& what) const;
  // The section ended before its last value line (what: which value it lacked): one log line.
  bool CutShort(const char* what);
  const std::string& GetFile() const { return m_File; }

 private:
  bool _NextLine(std::string* fields, int count);

  std::string m_Owner;
  std::string m_File;
  Match m_Match;
  Base::File::CScriptReader m_Reader;
  int m_Line = 0;
  bool m_Ended = true;
  bool m_bSectionFound = false;
};

// The caption motion kinds of the layouts.
constexpr int kCaptionKindCount = 6;
// The motion texture of a caption kind; null outside 0-5.
GameBase::CMotionTextureBase* CreateCaptionMotion(int kind);

class CMenuCaptions {
 public:
  static constexpr int kMotionFrames = 20;

  CMenuCaptions(GameBase::CTexturePool* pool, int slotCount);
  ~CMenuCaptions();
  CMenuCaptions(const CMenuCaptions&) = delete;
  CMenuCaptions& operator=(const CMenuCaptions&) = delete;

  // Slot k's caption: shared with the last slot that has the same file at (x, y), otherwise the file taken from
  // the pool into a hidden motion texture of the kind. An empty file, a picture that does not load or a kind
  // outside 0-5 leave the slot without a caption. Slots that shared k's old caption are left without one.
  void Setup(int k, const std::string& file, int x, int y, int kind);
  // Slot k's caption (its own or the one it shares) moves in; every other shown caption moves out.
  void Show(int k);
  // Every shown caption moves out.
  void HideAll();
  // The caption slot k shows; null without one.
  GameBase::CMotionTextureBase* Get(int k) const;
  // The slot whose caption slot k shows (k itself when it has its own), -1 without one.
  int GetOwner(int k) const;
  int GetCount() const { return static_cast<int>(m_Slots.size()); }

  void Update();
  void Draw();
  void OnResetDevice();
  void Suspend();
  void Resume();
  // Every caption deleted and every picture given back.
  void Release();

 private:
  struct Slot {
    std::string name;
    std::unique_ptr<GameBase::CMotionTextureBase> caption;
    CPooledTexture texture;
    int share = -1;
  };
  template <typename Fn>
  void _ForEach(Fn fn);

  GameBase::CTexturePool* m_pPool;
  std::vector<Slot> m_Slots;
};

// A button record: file; x, y; cols, rows; up to five look lines; caption file; caption x, y; two lines read and
// ignored; caption kind. The button takes the kind (pool flag 1) and is placed with alpha 255; slot `captionSlot`
// of the captions gets the caption (a record cut before it sets none). A record cut before its looks end (the
// looks not read stay 0), a grid of 0 columns or rows, or a caption kind outside 0-5, is logged; the grid leaves
// the button out, the kind the caption.
void LoadMenuButton(CMenuLayoutReader& reader, CGameScript_ButtonSpriteTask& button, int kind, CMenuCaptions& captions,
                    int captionSlot);
// The caption lines after a record: file; x, y; two ignored lines; kind. A section that ends before the file
// line gives no caption quietly; one that ends inside the lines, or a kind outside 0-5, is logged. False
// without a caption.
bool ReadMenuCaption(CMenuLayoutReader& reader, CMenuCaptions& captions, int slot);
// A decoration record: file; x, y; cols, rows; col, row. Null when it is cut short, its grid is empty or its
// picture does not load. colorKey: the pool's colour-key switch for the picture.
std::unique_ptr<CGameScript_DivideSpriteTask> LoadMenuObject(CMenuLayoutReader& reader, GameBase::CTexturePool* pool,
                                                             bool colorKey = true);

}  // namespace VaduZiriZOV4er::GameFrameWithScript
