// The two small widgets of the scripted menu screens:
//
// CConfigMater, a slider of three pooled pictures: a frame, a fill drawn up to the value and a knob riding on
// the fill's end. Pressing in the fill's rectangle widened by 20 pixels left and right, 5 above and 10 below
// sets value (x - x2) * (maximum + 1) / width, clamped to 0..maximum. A slider without a frame or fill picture,
// or with a maximum of 0 or less, draws nothing and takes no input.
//
// CConfigNumber, up to 200 cell pictures (digits 0-9 in images 0-9, marks after them) drawn one at a time to
// make numbers.
//
// Both take their pictures from the frame's CTexturePool (flag 1) and give them back when released or deleted.
// Game thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gamebase/task/task.h"
#include "gamebase/texture/divide_texture.h"
#include "gamebase/texture/texture_pool.h"
#include "scriptframe/frame/menu_layout.h"
#include "scriptframe/script/script_sprite_task.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CConfigMater : public GameBase::ITask {
 public:
  static constexpr int kDefaultMaximum = 100;
  // How far the pressable rectangle reaches past the fill picture.
  static constexpr int kReachSide = 20;
  static constexpr int kReachAbove = 5;
  static constexpr int kReachBelow = 10;

  explicit CConfigMater(GameBase::CTexturePool* pool);
  ~CConfigMater() override { Release(); }

  // Gives back what is held, then takes the three pictures; true when the frame and fill loaded.
  bool Load();
  void Release();
  // value := v clamped to 0..maximum.
  void SetValue(int v);
  int GetValue() const { return m_Value; }
  // The slider takes part: frame and fill loaded and a maximum above 0.
  bool IsUsable() const;
  // The fill's size; (0, 0) without it.
  SIZE GetFillSize() const { return m_Textures[kFill].GetSize(); }
  void UpdateInput(bool press, int x, int y);

  void Initialize() override {}
  void Update() override {}
  void Draw() override;
  void OnResetDevice() override {}
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}

  enum Image : int { kFrame = 0, kFill = 1, kKnob = 2, kImageCount = 3 };
  std::string m_Files[kImageCount];
  std::int32_t m_X1 = 0, m_Y1 = 0;  // frame
  std::int32_t m_X2 = 0, m_Y2 = 0;  // fill
  std::int32_t m_X3 = 0, m_Y3 = 0;  // knob, moved right by the fill's drawn width
  std::int32_t m_Maximum = 0;

 private:
  std::int32_t m_Value = 0;
  std::array<CPooledTexture, kImageCount> m_Textures;
};

class CConfigNumber {
 public:
  static constexpr int kImageCount = 200;

  explicit CConfigNumber(GameBase::CTexturePool* pool);
  virtual ~CConfigNumber() { Release(); }
  CConfigNumber(const CConfigNumber&) = delete;
  CConfigNumber& operator=(const CConfigNumber&) = delete;

  // Describes image i (ignored outside 0-199): cell (col, row) of the file cut into cols x rows.
  void SetImage(int i, const std::string& file, int cols, int rows, int col, int row);
  // Releases, then takes every described file; a file that does not load leaves its image empty.
  void Load();
  void Release();
  // Cell of image i at (x, y) with the alpha; nothing for an image without a picture.
  void DrawImage(int i, int alpha, int x, int y);
  bool HasImage(int i) const { return i >= 0 && i < kImageCount && m_Images[static_cast<std::size_t>(i)].view.m_pTexture; }

 private:
  struct Image {
    std::string file;
    std::int32_t cols = 0, rows = 0, col = 0, row = 0;
    CPooledTexture texture;
    GameBase::CDivideTexture view;
  };
  std::array<Image, kImageCount> m_Images;
};

// count image lines of five fields (file, cols, rows, col, row) into images 0..count-1 of digits; a line with an
// empty grid or a cell outside it leaves its image empty with a log line. False (logged) when the section ended
// before the last line.
bool ReadNumberImages(CMenuLayoutReader& reader, CConfigNumber& digits, int count);

}  // namespace VaduZiriZOV4er::GameFrameWithScript
