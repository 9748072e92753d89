/*
 * Draws a picture in which one rectangle can play a run of numbered frame pictures. Load derives a
 * control-file key and a frame path from the picture's name, reads the timing and the rectangle,
 * and loads frame 0. Update then goes by the clock through the delay and the frames, and Draw puts
 * the picture together around the current frame. m_bDelaying and m_bAnimating link the three: a
 * frame is shown only while animating and past the delay, and otherwise the base class draws the
 * whole picture.
 */
#include "talk/image/cg_image_overlay.h"

#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/util/utility.h"
#include "gamebase/motion/motion_texture.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/kernel.h"
#include "talk/image/cg_image_numbers.h"

#include <algorithm>
#include <cstdio>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

namespace G3D = Base::Graphics::Graphics3D;
using Base::Math::Matrix4x4;

constexpr int kCgImageOverlayFilterPoint = 1;
constexpr int kCgImageOverlayFilterLinear = 2;
constexpr int kCgImageOverlayFields = 10;
// DeriveNames edits fixed positions up to 22, so it must refuse shorter names before touching
// them.
constexpr std::size_t kShortestName = 27;

Matrix4x4 Product(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 out;
  return Base::Math::MatrixMultiply(out, a, b);
}

// scaling (s, s, 0) x translation (x s, y s, 0) x w: picture pixels placed at (x, y) of the picture.
Matrix4x4 PieceMatrix(float s, float x, float y, const Matrix4x4& w) {
  // The scale comes before the move, so x and y have to be multiplied by s themselves: at s 0.5 a
  // piece from x 300 is moved by 150.
  Matrix4x4 scale, move;
  Base::Math::MatrixScaling(scale, s, s, 0.0f);
  Base::Math::MatrixTranslation(move, x * s, y * s, 0.0f);
  return Product(Product(scale, move), w);
}

}  // namespace

// ---- overlay ----------------------------------------------------------------------------------------------

void CTalkCgImageGlasses2::Draw() {
  if (!IsLoaded()) return;
  // The placement and the picture's size are worked out as the image layer does; nothing is drawn.
  float s = 1.0f;
  (void)_World(&s);
  (void)m_pTexture->GetSize();
}

// ---- body animation ---------------------------------------------------------------------------------------

CTalkCgImageBoobAnime::~CTalkCgImageBoobAnime() { m_Frame.Release(); }

bool CTalkCgImageBoobAnime::DeriveNames(const std::string& fileName, std::string* key, std::string* framePath) {
  if (fileName.size() < kShortestName) return false;
  std::string g = fileName;
  // Positions 12 and 20 are edited first because the last edit shortens the name by 4. From
  // "abcdefghijklmnopqrstuvw.png" g becomes "abcdeftl0nopqrst000.png", the key
  // "#tl0nopqrst000.png" and the frame path "abcdef0nopqrs\tl0nopqrst000.png", whose positions
  // 24-26 are the zeros FramePicture overwrites.
  g[12] = '0';
  g.replace(20, 3, "000");
  g.replace(6, 5, "t");
  if (key != nullptr) *key = "#" + g.substr(6);
  if (framePath != nullptr) *framePath = g.substr(0, 6) + g.substr(8, 7) + "\\" + g.substr(6);
  return true;
}

std::string CTalkCgImageBoobAnime::FramePicture(const std::string& framePath, int frame) {
  char digits[16];
  // The clamp holds the number to three digits, so the path keeps its length: frame 7 gives "007".
  std::snprintf(digits, sizeof digits, "%03d", std::clamp(frame, 0, kMaxFrames));
  std::string out = framePath;
  if (out.size() >= 27) out.replace(24, 3, digits);
  return out;
}

bool CTalkCgImageBoobAnime::_ReadControl(const std::string& key, bool* found, std::int32_t values[6]) {
  *found = false;
  Base::File::CScriptReader reader;
  // A file that cannot be read is named once in a run, however often a layer asks for it.
  if (!reader.Load(kControlFile)) {
    DebugPrintOnce(Base::FileSubject(kControlFile), "CTalkCgImageBoobAnime::Load() 制御ファイルを開けません:%s (%s)", kControlFile,
                   reader.GetFault().c_str());
    return false;
  }
  std::string f[kCgImageOverlayFields];
  while (reader.ReadLine(f, kCgImageOverlayFields)) {
    if (f[0].rfind("#end", 0) == 0) break;
    // A prefix match: the first line whose first field begins with the key is taken, and lines
    // after "#end" are not reached.
    if (f[0].rfind(key, 0) != 0) continue;
    // In the order Load uses them: frame count, frames per second, width, height, left, top.
    if (!ReadNumbers(&f[1], 6, values)) {
      DebugPrintAlways("CTalkCgImageBoobAnime::Load() %sの行が不正です:%s", key.c_str(), kControlFile);
      return false;
    }
    *found = true;
    break;
  }
  return true;
}

bool CTalkCgImageBoobAnime::_LoadFrame(int frame) {
  return m_Frame.LoadFromFile(FramePicture(m_FramePath, frame).c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
}

bool CTalkCgImageBoobAnime::Load(const std::string& fileName, bool animate) {
  m_Frame.Release();
  if (!CTalkCgImage::Load(fileName)) return false;
  m_bDelaying = m_bAnimating = false;
  m_FrameIndex = 0;
  if (!animate) return true;

  std::string key;
  if (!DeriveNames(fileName, &key, &m_FramePath)) return true;  // too short to name its frames
  bool found = false;
  std::int32_t v[6] = {};
  if (!_ReadControl(key, &found, v)) return false;
  // A rate below 1 leaves the picture still, which also keeps the division below from dividing by
  // zero.
  if (!found || v[1] < 1) return true;
  m_FrameCount = std::min(v[0], kMaxFrames);
  m_FrameTime = std::max(1000 / v[1], 1);  // a rate above 1000 still leaves a frame time to divide by
  m_Left = static_cast<float>(v[4]);
  m_Top = static_cast<float>(v[5]);
  // Added in 64 bits, since two int32 values can sum past int32.
  m_Right = static_cast<float>(std::int64_t{v[4]} + v[2]);
  m_Bottom = static_cast<float>(std::int64_t{v[5]} + v[3]);
  // Without frame 0 the animation does not start, yet Load succeeds and the picture is drawn
  // whole.
  if (_LoadFrame(0)) {
    m_bDelaying = m_bAnimating = true;
    m_StartTime = timeGetTime();
  }
  return true;
}

void CTalkCgImageBoobAnime::Unload() {
  CTalkCgImage::Unload();
  m_Frame.Release();
}

void CTalkCgImageBoobAnime::Update() {
  CTalkCgImage::Update();
  if (!m_bAnimating) return;
  const std::uint32_t now = timeGetTime();
  // The unsigned difference stays right when timeGetTime wraps to 0, after about 49.7 days.
  const std::uint32_t elapsed = now - m_StartTime;
  if (m_bDelaying) {
    if (elapsed > kDelayMs) {
      m_bDelaying = false;
      // The clock restarts so that frame 0 gets its full time after the delay.
      m_StartTime = now;
    }
    return;
  }
  const std::uint32_t frameTime = static_cast<std::uint32_t>(m_FrameTime);
  if (elapsed < frameTime) return;
  // With 33 ms a frame, 100 ms make 3 steps: frame 0 goes straight to 3, and the spare millisecond
  // is dropped because m_StartTime becomes now.
  const std::uint32_t steps = elapsed / frameTime;
  if (steps > 1) DebugPrint("コマ落ち：%dコマ", static_cast<int>(std::min<std::uint32_t>(steps, INT32_MAX)));
  const std::int64_t index = std::int64_t{m_FrameIndex} + steps;
  if (index < m_FrameCount) {
    m_FrameIndex = static_cast<std::int32_t>(index);
    m_StartTime = now;
    (void)_LoadFrame(m_FrameIndex);
  } else {
    m_FrameIndex = 0;
    m_StartTime = 0;
    m_bAnimating = false;
  }
}

void CTalkCgImageBoobAnime::Draw() {
  if (!IsLoaded()) return;
  const bool waved = IsWave() && _IsEffectsOn();
  if (!m_bAnimating || m_bDelaying || m_State != 2 || waved || GetBlur() != 0) {
    CTalkCgImage::Draw();
    return;
  }
  const int mode = GetDrawMode();
  // Leaves before the filter is changed, so the linear filter is not left set.
  if (mode < 0 || mode > 2) return;
  const std::uint32_t colour =
      (static_cast<std::uint32_t>(std::clamp(GetBright() * opacity / 255, 0, 255)) << 24) | 0xFFFFFFu;
  float s = 1.0f;
  const Matrix4x4 w = _World(&s);
  const SIZE size = m_pTexture->GetSize();
  const float width = static_cast<float>(size.cx);
  const float height = static_cast<float>(size.cy);
  // The pieces around the rectangle stay inside the picture whatever the control line says.
  const float l = std::clamp(m_Left, 0.0f, width);
  // Clamped from l upwards, so a negative width gives an empty rectangle instead of a reversed
  // one.
  const float r = std::clamp(m_Right, l, width);
  const float t = std::clamp(m_Top, 0.0f, height);
  const float b = std::clamp(m_Bottom, t, height);
  // Left and right strips take the full height, top and bottom only the middle columns, so no
  // pixel is blended twice. For 800 x 600 with the rectangle (300, 200)-(500, 400) the middle
  // pieces are 300-500 by 0-200 and 300-500 by 400-600.
  const G3D::RectF pieces[] = {{0.0f, 0.0f, l, height}, {l, 0.0f, r, t}, {r, 0.0f, width, height}, {l, b, r, height}};

  GameBase::SetDeviceTextureFilter(kCgImageOverlayFilterLinear, kCgImageOverlayFilterLinear);
  for (const G3D::RectF& src : pieces) {
    if (src.right <= src.left || src.bottom <= src.top) continue;
    const Matrix4x4 m = PieceMatrix(s, src.left, src.top, w);
    switch (mode) {
      case 0: m_pTexture->DrawMatrixRectAt(m, 0.0f, 0.0f, src, colour); break;
      case 1: m_pTexture->DrawAddMatrixRectAt(m, 0.0f, 0.0f, src, colour); break;
      default: m_pTexture->DrawSubMatrixRectAt(m, 0.0f, 0.0f, src, colour); break;
    }
  }
  // The frame goes to the unclamped corner; only the pieces around it were limited to the picture.
  const Matrix4x4 frame = PieceMatrix(s, m_Left, m_Top, w);
  switch (mode) {
    case 0: m_Frame.DrawMatrixAt(frame, 0.0f, 0.0f, colour); break;
    case 1: m_Frame.DrawAddMatrixAt(frame, 0.0f, 0.0f, colour); break;
    default: m_Frame.DrawSubMatrixAt(frame, 0.0f, 0.0f, colour); break;
  }
  GameBase::SetDeviceTextureFilter(kCgImageOverlayFilterPoint, kCgImageOverlayFilterPoint);
}

}  // namespace VaduZiriZOV4er::GameLibrary
