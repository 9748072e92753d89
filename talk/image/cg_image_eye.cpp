/*
 * Plays a text-described eye animation over a still picture. Load has _Read parse the text into
 * two pool images, an idle range and lists of timed cells, and empties the layer again if any step
 * fails. Update is a two-state machine: with m_CurrentAnimation below 0 it counts idle updates up
 * to m_Wait, otherwise it steps through the chosen list and then draws the next wait from
 * _NextWait. Draw takes the cell from GetShownCell and puts the base and then the eye on screen,
 * both through _Placement, so they share one rotation, scale and shake.
 */
#include "talk/image/cg_image_eye.h"

#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/math/random.h"
#include "base/math/sin_table.h"
#include "base/util/utility.h"
#include "gamebase/motion/motion_texture.h"
#include "gamebase/texture/texture_pool.h"
#include "talk/image/cg_image_numbers.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

using Base::Math::Matrix4x4;

// The widest line read here is "#eye" with six fields: the key, the file and four numbers.
constexpr int kFields = 10;
constexpr int kCgImageEyeFilterPoint = 1;
constexpr int kCgImageEyeFilterLinear = 2;

// The generator of every eye layer, made on first use (game thread).
Base::Math::CRandom& EyeRandom() {
  static Base::Math::CRandom random;
  return random;
}

// rfind with start 0 can match only at the front, so it tests a prefix without searching the rest.
// "#blank" therefore also matches a field such as "#blank_time".
bool StartsWith(const std::string& field, const char* key) { return field.rfind(key, 0) == 0; }

bool CgImageEyeIsZero(const Matrix4x4& m) {
  return std::all_of(std::begin(m.m), std::end(m.m), [](float v) { return v == 0.0f; });
}

// Points are row vectors, so the product m x next applies m first and next second. The result goes
// to a separate matrix because m is also an input of the multiplication.
void CgImageEyeThen(Matrix4x4& m, const Matrix4x4& next) {
  Matrix4x4 out;
  Base::Math::MatrixMultiply(out, m, next);
  m = out;
}

Matrix4x4 CgImageEyeMove(double x, double y) {
  Matrix4x4 m;
  return Base::Math::MatrixTranslation(m, static_cast<float>(x), static_cast<float>(y), 0.0f);
}

}  // namespace

// Gives the images back to the pool, so the pool has to outlive the layer.
CTalkCgImageEye::~CTalkCgImageEye() { Unload(); }

// _Read writes straight into the members, so a refused text can leave one image or some animations
// behind; the second Unload gives those back. The file name is set last because Unload clears it.
bool CTalkCgImageEye::Load(const std::string& fileName) {
  Unload();
  if (!_Read(fileName)) {
    Unload();
    return false;
  }
  m_FileName = fileName;
  return true;
}

bool CTalkCgImageEye::_Read(const std::string& fileName) {
  Base::File::CScriptReader reader;
  // Each file is named once in a run, however often its layer is made.
  const std::string subject = Base::FileSubject(fileName);
  if (!reader.Load(fileName)) {
    DebugPrintOnce(subject, "CTalkCgImageEye::Load() 目パチファイルを開けません:%s (%s)", fileName.c_str(),
                   reader.GetFault().c_str());
    return false;
  }
  const auto refuse = [&](const char* why) {
    DebugPrintOnce(subject, "CTalkCgImageEye::Load() %s:%s", why, fileName.c_str());
    return false;
  };
  // The numbers of a line; missing ones read as 0, with one log line naming the file and the line.
  const auto numbers = [&](const std::string* fields, int count, std::int32_t* values) {
    bool cutShort = false;
    if (!ReadNumbersOrZero(fields, count, values, &cutShort)) return false;
    if (cutShort) {
      DebugPrintOnce(subject + ":" + std::to_string(reader.GetLineNumber()),
                     "CTalkCgImageEye::Load() %s:%d: 項目が足りないため0として読みます", fileName.c_str(),
                     reader.GetLineNumber());
    }
    return true;
  };
  std::string f[kFields];
  if (!reader.ReadLine(f, kFields) || !StartsWith(f[0], "#eye_anime_sc")) return refuse("先頭行が#eye_anime_scではありません");

  // Replaces a held image by the pool's picture of the file; false when the pool cannot load it.
  const auto take = [this](Base::Graphics::Graphics3D::ITexture** held, const std::string& file) {
    // The earlier image goes back before the new one is asked for, so a repeated "#base" or "#eye"
    // line holds one image per slot. Without a pool nothing can be held and the load is refused.
    if (*held != nullptr) m_pPool->ReleaseTexture(*held);
    *held = m_pPool != nullptr ? m_pPool->CreateTexture(file, false) : nullptr;
    return *held != nullptr;
  };
  // "more" tells whether f holds a line that is still to be handled. The "#anime" branch reads
  // ahead by itself and therefore continues past the read at the end of the loop.
  bool more = reader.ReadLine(f, kFields);
  while (more) {
    if (StartsWith(f[0], "#base")) {
      if (f[1].empty()) return refuse("#baseの項目が足りません");
      if (!take(&m_pBase, f[1])) return refuse("ベース画像を読めません");
    } else if (StartsWith(f[0], "#eye")) {
      std::int32_t v[4];
      if (f[1].empty()) return refuse("#eyeの項目が足りません");
      if (!numbers(&f[2], 4, v)) return refuse("#eyeの数値が不正です");
      if (!take(&m_pEyeSheet, f[1])) return refuse("目画像を読めません");
      // A floor of 1 keeps the grid from having zero cells; "eye.png 0 0 10 20" becomes a 1 x 1
      // grid drawn at offset 10, 20.
      m_Columns = std::max(v[0], 1);
      m_Rows = std::max(v[1], 1);
      m_EyeX = v[2];
      m_EyeY = v[3];
    } else if (StartsWith(f[0], "#blank")) {
      std::int32_t v[2];
      if (!numbers(&f[1], 2, v)) return refuse("#blankの数値が不正です");
      m_IdleMin = v[0];
      m_IdleMax = v[1];
    } else if (StartsWith(f[0], "#anime")) {
      std::vector<EyeFrame> frames;
      // Inside a block each line is a cell until "##": "2 0 5" shows column 2, row 0 with a count
      // of 5. Other keys are not looked for here.
      for (more = reader.ReadLine(f, kFields); more && !StartsWith(f[0], "##"); more = reader.ReadLine(f, kFields)) {
        std::int32_t v[3];
        if (!numbers(f, 3, v)) return refuse("#animeのコマが不正です");
        frames.push_back(EyeFrame{v[0], v[1], v[2]});
      }
      // A block without frames would leave nothing to show: it is not kept.
      if (!frames.empty()) m_Animations.push_back(std::move(frames));
      if (more) more = reader.ReadLine(f, kFields);  // past the "##" line
      continue;
    }
    more = reader.ReadLine(f, kFields);
  }
  // A text without a kept animation still passes this test; IsLoaded then stays false, and Update
  // and Draw pass the layer over.
  if (m_pBase == nullptr || m_pEyeSheet == nullptr) return refuse("#baseか#eyeがありません");
  // The sheet is bound after the whole text is read, since a later "#eye" line may have replaced
  // the image and the grid.
  m_Eye.m_pTexture = m_pEyeSheet;
  m_Eye.m_Cols = m_Columns;
  m_Eye.m_Rows = m_Rows;
  return true;
}

void CTalkCgImageEye::Unload() {
  for (Base::Graphics::Graphics3D::ITexture** held : {&m_pBase, &m_pEyeSheet}) {
    if (*held != nullptr && m_pPool != nullptr) m_pPool->ReleaseTexture(*held);
    *held = nullptr;
  }
  m_Eye.m_pTexture = nullptr;
  m_Eye.m_Cols = m_Eye.m_Rows = 0;
  m_Animations.clear();
  m_Columns = m_Rows = m_EyeX = m_EyeY = m_IdleMin = m_IdleMax = 0;
  m_CurrentAnimation = m_CurrentFrame = -1;
  // A wait of 0 makes the first animation start on the first update after a load; the idle range
  // counts from the end of that animation on.
  m_Wait = m_Counter = m_LastAnimation = m_LastFrame = 0;
  CTalkCgImage::Unload();  // the file name (the layer holds no picture of the image layer's own)
}

// For "#blank 60 180" the span is 120 and the wait 60 plus a random part below 120. The arithmetic
// is in 64 bits because max - min can exceed int32; it still fits the unsigned 32-bit range of the
// generator.
std::int32_t CTalkCgImageEye::_NextWait() const {
  // An idle max below the min waits exactly the min.
  const std::int64_t span = std::max<std::int64_t>(std::int64_t{m_IdleMax} - m_IdleMin, 0);
  const std::int64_t wait = m_IdleMin + std::int64_t{EyeRandom().GetRandom(static_cast<std::uint32_t>(span))};
  return static_cast<std::int32_t>(std::min<std::int64_t>(wait, INT32_MAX));
}

void CTalkCgImageEye::Update() {
  if (IsLoaded()) {
    if (m_CurrentAnimation < 0) {
      ++m_Counter;
      if (m_Counter >= m_Wait) {
        // IsLoaded guarantees at least one animation here, so the range of the draw is not 0 and
        // the index is valid.
        m_CurrentAnimation =
            static_cast<std::int32_t>(EyeRandom().GetRandom(static_cast<std::uint32_t>(m_Animations.size())));
        m_CurrentFrame = 0;
        m_Counter = 0;
      }
    } else {
      const std::vector<EyeFrame>& animation = m_Animations[static_cast<std::size_t>(m_CurrentAnimation)];
      // The test comes before the count goes up, so a cell with a count of 0 or less is still
      // shown for one update.
      if (m_Counter >= animation[static_cast<std::size_t>(m_CurrentFrame)].frames) {
        ++m_CurrentFrame;
        m_Counter = 0;
        if (m_CurrentFrame >= static_cast<std::int32_t>(animation.size())) {
          // The cell is remembered before the current indexes go to -1; GetShownCell needs it to
          // keep an eye on screen during the wait.
          m_LastAnimation = m_CurrentAnimation;
          m_LastFrame = static_cast<std::int32_t>(animation.size()) - 1;
          m_CurrentAnimation = -1;
          m_CurrentFrame = -1;
          m_Wait = _NextWait();
        }
      }
      // Saturated: a cell of a huge count never wraps the counter.
      if (m_Counter < INT32_MAX) ++m_Counter;
    }
  }
  // Motion plays advance even while no animation is held.
  UpdateInfoAnime();
}

// Before anything has played, the last indexes are both 0, so the first cell of the first
// animation is shown. The reference points into m_Animations and ends with the next Unload or
// Load; kNone fails the grid test of Draw.
const EyeFrame& CTalkCgImageEye::GetShownCell() const {
  static const EyeFrame kNone{-1, -1, 0};
  if (m_Animations.empty()) return kNone;
  if (m_CurrentAnimation >= 0) {
    return m_Animations[static_cast<std::size_t>(m_CurrentAnimation)][static_cast<std::size_t>(m_CurrentFrame)];
  }
  return m_Animations[static_cast<std::size_t>(m_LastAnimation)][static_cast<std::size_t>(m_LastFrame)];
}

// Builds rotation about its pivot, scaling about its pivot, the layer's own matrix and finally the
// move to the screen, in that order. The offset (dx, dy) joins the last move, so an eye offset of
// 100 stays 100 pixels at scale 2. The sums are made in double because two extreme int values
// would overflow.
Matrix4x4 CTalkCgImageEye::_Placement(int dx, int dy) const {
  double x = static_cast<double>(m_X) + dx;
  double y = static_cast<double>(m_Y) + dy;
  if (_IsEffectsOn()) {
    x += m_ShakeX;
    y += m_ShakeY;
  }
  const float c = Base::Math::CosLookup(m_Angle);
  const float n = Base::Math::CSinTable::Sin(m_Angle);
  Matrix4x4 m = CgImageEyeMove(-m_RotateCentreX, -m_RotateCentreY);
  Matrix4x4 r;
  // With row vectors this sends (x, y) to (x*c - y*n, x*n + y*c).
  r.Set(c, n, 0, 0, -n, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  CgImageEyeThen(m, r);
  CgImageEyeThen(m, CgImageEyeMove(m_RotateCentreX, m_RotateCentreY));
  CgImageEyeThen(m, CgImageEyeMove(-m_ScaleCentreX, -m_ScaleCentreY));
  Matrix4x4 s;
  CgImageEyeThen(m, Base::Math::MatrixScaling(s, m_ScaleX, m_ScaleY, 1.0f));
  CgImageEyeThen(m, CgImageEyeMove(m_ScaleCentreX, m_ScaleCentreY));
  Matrix4x4 u = m_Matrix;
  if (CgImageEyeIsZero(u)) Base::Math::MatrixIdentity(u);  // sixteen zeros stand for the identity
  CgImageEyeThen(m, u);
  CgImageEyeThen(m, CgImageEyeMove(x, y));
  return m;
}

void CTalkCgImageEye::Draw() {
  if (!IsLoaded() || m_DrawMode < 0 || m_DrawMode > 2) return;
  // Brightness works as transparency: opacity 128 and bright 128 give alpha 64, while the colour
  // part stays white. The clamp keeps the value inside the top byte.
  const int alpha = std::clamp(opacity * m_Bright / 255, 0, 255);
  const std::uint32_t colour = (static_cast<std::uint32_t>(alpha) << 24) | 0xFFFFFFu;

  // Linear filtering is set for both pictures and point filtering afterwards. There is no return
  // between the two calls, and the early return above leaves the filter untouched.
  GameBase::SetDeviceTextureFilter(kCgImageEyeFilterLinear, kCgImageEyeFilterLinear);
  const Matrix4x4 base = _Placement(0, 0);
  switch (m_DrawMode) {
    case 0: m_pBase->DrawMatrixAt(base, 0.0f, 0.0f, colour); break;
    case 1: m_pBase->DrawAddMatrixAt(base, 0.0f, 0.0f, colour); break;
    default: m_pBase->DrawSubMatrixAt(base, 0.0f, 0.0f, colour); break;
  }

  // A cell outside the grid has no picture (the sheet would clamp it onto a neighbour).
  const EyeFrame& cell = GetShownCell();
  if (cell.column >= 0 && cell.column < m_Columns && cell.row >= 0 && cell.row < m_Rows) {
    const Matrix4x4 eye = _Placement(m_EyeX, m_EyeY);
    switch (m_DrawMode) {
      case 0: m_Eye.DrawMatrix(eye, 0.0f, 0.0f, colour, cell.column, cell.row); break;
      case 1: m_Eye.DrawMatrixAdd(eye, 0.0f, 0.0f, colour, cell.column, cell.row); break;
      default: m_Eye.DrawMatrixSub(eye, 0.0f, 0.0f, colour, cell.column, cell.row); break;
    }
  }
  GameBase::SetDeviceTextureFilter(kCgImageEyeFilterPoint, kCgImageEyeFilterPoint);
}

void CTalkCgImageEye::GetSize(int* width, int* height) {
  SIZE size{0, 0};
  if (IsLoaded()) size = m_pBase->GetSize();
  if (width != nullptr) *width = size.cx;
  if (height != nullptr) *height = size.cy;
}

}  // namespace VaduZiriZOV4er::GameLibrary
