/*
 * Turns a value into a horizontal slider picture and back, and keeps a table of cell pictures for
 * drawing numbers. The owner fills in file names, positions and grids first, then calls Load,
 * which takes the textures from the pool; until then nothing is drawn. UpdateInput maps the
 * pointer to a value over the fill picture's width, and Draw maps the value to a width over the
 * same picture.
 */
#include "scriptframe/frame/config_widgets.h"

#include <algorithm>

#include "base/debug/debug_print.h"
#include "base/util/utility.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;
}  // namespace

// ---- CConfigMater ---------------------------------------------------------------------------------------------

CConfigMater::CConfigMater(GameBase::CTexturePool* pool) {
  for (CPooledTexture& texture : m_Textures) texture.SetPool(pool);
}

bool CConfigMater::Load() {
  Release();
  for (int i = 0; i < kImageCount; ++i) {
    if (!m_Files[i].empty()) m_Textures[static_cast<std::size_t>(i)].Take("CConfigMater::Load()", m_Files[i], true);
  }
  // The knob is left out of the result, since Draw tests for it separately and the slider works
  // without one.
  return m_Textures[kFrame].Get() != nullptr && m_Textures[kFill].Get() != nullptr;
}

void CConfigMater::Release() {
  for (CPooledTexture& texture : m_Textures) texture.Release();
}

// The inner max keeps the upper bound from falling below 0, which std::clamp requires. The maximum
// must be set first, as a later change does not clamp the value again.
void CConfigMater::SetValue(int v) { m_Value = std::clamp(v, 0, std::max(m_Maximum, 0)); }

bool CConfigMater::IsUsable() const {
  return m_Maximum > 0 && m_Textures[kFrame].Get() != nullptr && m_Textures[kFill].Get() != nullptr;
}

void CConfigMater::UpdateInput(bool press, int x, int y) {
  if (!press || !IsUsable()) return;
  const SIZE fill = GetFillSize();
  if (fill.cx <= 0) return;
  if (x < m_X2 - kReachSide || x >= m_X2 + fill.cx + kReachSide || y < m_Y2 - kReachAbove ||
      y >= m_Y2 + fill.cy + kReachBelow) {
    return;
  }
  // The + 1 gives the maximum its own share of the width: with width 200 and maximum 100, offset
  // 100 gives 50 and offset 199 gives 100. In the margin left of the fill the result can be
  // negative, which SetValue turns into 0.
  const std::int64_t v = static_cast<std::int64_t>(x - m_X2) * (static_cast<std::int64_t>(m_Maximum) + 1) / fill.cx;
  SetValue(static_cast<int>(std::clamp<std::int64_t>(v, -1, m_Maximum)));
}

void CConfigMater::Draw() {
  if (!IsUsable()) return;
  const SIZE fill = GetFillSize();
  const int p = static_cast<int>(static_cast<std::int64_t>(m_Value) * fill.cx / m_Maximum);
  using Base::Graphics::Graphics3D::RectF;
  const auto fx = static_cast<float>(m_X2), fy = static_cast<float>(m_Y2);
  const auto pw = static_cast<float>(p), h = static_cast<float>(fill.cy);
  // Source and target have the same width, so the fill is cut off at the value, not squeezed. The
  // frame and knob are drawn later and lie over it.
  if (p > 0) m_Textures[kFill].Get()->DrawStretch(RectF{fx, fy, fx + pw, fy + h}, RectF{0.0f, 0.0f, pw, h}, kOpaqueWhite);
  m_Textures[kFrame].Get()->Draw(static_cast<float>(m_X1), static_cast<float>(m_Y1), kOpaqueWhite);
  if (ITexture* knob = m_Textures[kKnob].Get()) {
    knob->Draw(static_cast<float>(m_X3 + p), static_cast<float>(m_Y3), kOpaqueWhite);
  }
}

void CConfigMater::Suspend() {
  for (CPooledTexture& texture : m_Textures) {
    // The texture stays held while unloaded, so Resume can reload it through the same pointer.
    if (texture.Get() != nullptr) texture.Get()->Unload();
  }
}

void CConfigMater::Resume() {
  for (CPooledTexture& texture : m_Textures) {
    if (texture.Get() != nullptr) texture.Get()->Reload();
  }
}

// ---- CConfigNumber --------------------------------------------------------------------------------------------

CConfigNumber::CConfigNumber(GameBase::CTexturePool* pool) {
  for (Image& image : m_Images) image.texture.SetPool(pool);
}

void CConfigNumber::SetImage(int i, const std::string& file, int cols, int rows, int col, int row) {
  if (i < 0 || i >= kImageCount) {
    DebugPrintAlways("CConfigNumber::SetImage(): 画像番号が範囲外です: %d", i);
    return;
  }
  Image& image = m_Images[static_cast<std::size_t>(i)];
  image.file = file;
  image.cols = cols;
  image.rows = rows;
  image.col = col;
  image.row = row;
}

void CConfigNumber::Load() {
  Release();
  for (Image& image : m_Images) {
    if (image.file.empty() || image.cols <= 0 || image.rows <= 0) continue;
    // After a failed take the view keeps the null pointer set by Release, and HasImage reports the
    // image as missing.
    if (!image.texture.Take("CConfigNumber::Load()", image.file, true)) continue;
    image.view.m_pTexture = image.texture.Get();
    image.view.m_Cols = image.cols;
    image.view.m_Rows = image.rows;
  }
}

void CConfigNumber::Release() {
  for (Image& image : m_Images) {
    // The view's pointer does not own the texture, so it is cleared before the texture goes back
    // to the pool.
    image.view.m_pTexture = nullptr;
    image.texture.Release();
  }
}

void CConfigNumber::DrawImage(int i, int alpha, int x, int y) {
  if (!HasImage(i)) return;
  const Image& image = m_Images[static_cast<std::size_t>(i)];
  // Alpha goes into the top byte over white: 128 gives 0x80FFFFFF. Unclamped, 256 would be shifted
  // out and give alpha 0.
  const std::uint32_t colour = (static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFFu;
  image.view.Draw(image.col, image.row, static_cast<float>(x), static_cast<float>(y), colour);
}

bool ReadNumberImages(CMenuLayoutReader& reader, CConfigNumber& digits, int count) {
  bool whole = true;
  for (int i = 0; i < count; ++i) {
    std::string fields[5];
    // After the first missing line nothing more is read, and the later images get an empty file
    // name, which Load skips.
    whole = whole && reader.Value(fields, 5);
    const int cols = Base::StringToInt(fields[1]), rows = Base::StringToInt(fields[2]);
    const int col = Base::StringToInt(fields[3]), row = Base::StringToInt(fields[4]);
    const bool named = whole && !fields[0].empty();
    if (named && (cols <= 0 || rows <= 0)) {
      reader.Log("分割数が 0 以下です: " + std::to_string(cols) + " x " + std::to_string(rows));
      digits.SetImage(i, std::string(), 0, 0, 0, 0);
    } else if (named && (col < 0 || row < 0 || col >= cols || row >= rows)) {
      reader.Log("画像の位置が範囲外です: " + std::to_string(col) + ", " + std::to_string(row));
      digits.SetImage(i, std::string(), 0, 0, 0, 0);
    } else {
      digits.SetImage(i, fields[0], cols, rows, col, row);
    }
  }
  if (!whole) reader.CutShort("数字");
  return whole;
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
