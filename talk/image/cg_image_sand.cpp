/*
 * Runs the particle field shared by sand and rain, and gives sand its spawning, leaving test and
 * drawing. _Start and Update both go through _Step, which adds particles, moves the whole list,
 * new ones included, and erases the dead; a kind supplies _NewParticle, _HasLeft and, if it needs
 * one, _AfterMove. The layer's speed, direction and limit must therefore be set before _Start.
 * Draw reads the list without changing it, using _VisiblePart's rectangles and _MayReach to leave
 * out what cannot show.
 */
#include "talk/image/cg_image_sand.h"

#include "base/debug/debug_print.h"
#include "base/math/sin_table.h"
#include "gamebase/motion/motion_texture.h"
#include "talk/image/cg_image_overlay_support.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <cmath>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

namespace G3D = Base::Graphics::Graphics3D;
using Base::Math::Matrix4x4;
using Base::Math::CSinTable;
using namespace Overlay;

constexpr int kFieldWidth = 800;
constexpr int kFieldHeight = 600;

}  // namespace

// ---- the field ------------------------------------------------------------------------------------------

void CTalkCgImageParticleField::SetPos(int x, int y) {
  m_X = x;
  m_Y = y;
}

void CTalkCgImageParticleField::GetPos(int* x, int* y) {
  if (x != nullptr) *x = m_X;
  if (y != nullptr) *y = m_Y;
}

void CTalkCgImageParticleField::SetShakeOffset(int x, int y) {
  m_ShakeX = x;
  m_ShakeY = y;
}

void CTalkCgImageParticleField::GetShakeOffset(int* x, int* y) {
  if (x != nullptr) *x = m_ShakeX;
  if (y != nullptr) *y = m_ShakeY;
}

bool CTalkCgImageParticleField::_IsEffectsOn() const {
  return config == nullptr || config->GetSetting(Setting::kEffects) != 0;
}

int CTalkCgImageParticleField::_WidthClass() const {
  return config != nullptr ? config->GetSetting(Setting::kWidthClass) : 0;
}

// A bound of 0 or less takes no number from the generator, so such a call leaves the random
// sequence where it was.
std::uint32_t CTalkCgImageParticleField::_RandomBelow(std::int64_t n) {
  if (n <= 0) return 0;
  return m_Random.GetRandom(static_cast<std::uint32_t>(n));
}

// The box holds the texels with alpha above 0, right and bottom exclusive: alpha in columns 10 to
// 20 of an image 64 wide gives 10 and 21, widened to 8 and 23. With no alpha at all it is empty,
// and _MayReach then skips the particle.
G3D::RectF CTalkCgImageParticleField::_VisiblePart(G3D::ITexture& image) {
  const SIZE size = image.GetSize();
  const G3D::RectF whole{0.0f, 0.0f, static_cast<float>(size.cx), static_cast<float>(size.cy)};
  const SIZE tiles = image.GetTileCount();
  G3D::CD3DTexture* tile = image.GetTile(0, 0);
  // Lock comes last in the test, so this early return never leaves the tile locked.
  if (tiles.cx != 1 || tiles.cy != 1 || tile == nullptr || tile->GetFormat() != D3DFMT_A8R8G8B8 || !tile->Lock())
    return whole;
  int left = size.cx, top = size.cy, right = 0, bottom = 0;
  const std::uint8_t* bits = tile->GetBits();
  const int pitch = tile->GetPitch();
  for (int y = 0; bits != nullptr && y < size.cy; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(y) * pitch);
    for (int x = 0; x < size.cx; ++x) {
      if ((row[x] >> 24) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  tile->Unlock();
  if (bits == nullptr) return whole;
  if (right == 0) return G3D::RectF{};
  constexpr int kMargin = 2;
  return G3D::RectF{static_cast<float>(std::max(left - kMargin, 0)), static_cast<float>(std::max(top - kMargin, 0)),
                    static_cast<float>(std::min<int>(right + kMargin, size.cx)),
                    static_cast<float>(std::min<int>(bottom + kMargin, size.cy))};
}

D3DVIEWPORT8 CTalkCgImageParticleField::_Viewport() {
  G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice();
  if (device == nullptr) return D3DVIEWPORT8{0, 0, 0, 0, 0.0f, 1.0f};
  return device->GetViewport();
}

bool CTalkCgImageParticleField::_MayReach(const D3DVIEWPORT8& viewport, const Matrix4x4& m, const G3D::RectF& r) {
  if (r.right <= r.left || r.bottom <= r.top) return false;
  float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const float x = i % 2 == 0 ? r.left : r.right, y = i < 2 ? r.top : r.bottom;
    const float sx = x * m(0, 0) + y * m(1, 0) + m(3, 0), sy = x * m(0, 1) + y * m(1, 1) + m(3, 1);
    if (!std::isfinite(sx) || !std::isfinite(sy)) return true;  // the device decides
    minX = i == 0 ? sx : std::min(minX, sx);
    maxX = i == 0 ? sx : std::max(maxX, sx);
    minY = i == 0 ? sy : std::min(minY, sy);
    maxY = i == 0 ? sy : std::max(maxY, sy);
  }
  constexpr float kMargin = 2.0f;
  const float left = static_cast<float>(viewport.X), top = static_cast<float>(viewport.Y);
  return maxX >= left - kMargin && minX <= left + static_cast<float>(viewport.Width) + kMargin &&
         maxY >= top - kMargin && minY <= top + static_cast<float>(viewport.Height) + kMargin;
}

// The direction must already be 0-511, since its quarter is found by division: 505 / 128 is 3,
// right and down, while an unwrapped -7 would give 0, right and up. Sides behind the particle are
// ignored, which lets it start outside the field.
bool CTalkCgImageParticleField::_PastTheSideAhead(int direction, bool right, bool left, bool up, bool down) {
  switch (direction / 128) {
    case 0: return right || up;    // right and up
    case 1: return left || up;     // left and up
    case 2: return left || down;   // left and down
    default: return right || down;  // right and down
  }
}

// For v = 400 kind 0 gets 300 plus a draw bounded by 200, kind 1 gets 150 and kind 2 gets 83, each
// plus a draw bounded by 100. Small speeds can end at 0: with v = 1 kinds 1 and 2 do, and _Step
// removes them in the same update.
std::int64_t CTalkCgImageParticleField::NewSpeed(int kind) {
  const std::int64_t v = m_Speed;
  switch (kind) {
    case 0: return _RandomBelow(v / 2) + v - v / 4;
    case 1: return _RandomBelow(v / 4) + v / 2 - v / 8;
    default: return _RandomBelow(v / 4) + v / 3 - v / 8;
  }
}

void CTalkCgImageParticleField::Update() {
  if (m_bActive) _Step(_WidthClass());
}

void CTalkCgImageParticleField::_Start(int widthClass) {
  m_bActive = true;
  for (int i = 0; i < kPrerunUpdates; ++i) _Step(widthClass);
}

void CTalkCgImageParticleField::_Step(int widthClass) {
  const std::int64_t living = static_cast<std::int64_t>(m_Particles.size());
  if (living <= m_Limit) {
    // With a limit of 2400 the bound is 18 below 800 living and 100 from there on. The limit is
    // tested only beforehand, so the count may pass it by one update's additions; a limit of 0
    // still adds 5 to an empty list, a negative one adds none.
    std::int64_t n = living < m_Limit / 3 ? _RandomBelow(m_Limit / 128) : _RandomBelow(m_Limit / 24);
    n = std::max<std::int64_t>(n, 5);
    const std::int64_t room = static_cast<std::int64_t>(kMaxLive) - living;
    if (n > room) {
      if (!m_bCapLogged) {
        DebugPrintAlways("CTalkCgImageParticleField: limit %d holds more than %u particles; the rest are not added",
                         m_Limit, static_cast<unsigned>(kMaxLive));
        m_bCapLogged = true;
      }
      n = std::max<std::int64_t>(room, 0);
    }
    for (std::int64_t i = 0; i < n; ++i) m_Particles.push_back(_NewParticle(widthClass));
  }
  for (CgParticle& p : m_Particles) {
    // Entry 384 is three quarters of a turn, where the sine is -1: direction 0 reads it as the
    // cosine, and taking a negative away moves x right; direction 128 reads it as the sine and
    // moves y up.
    const std::int64_t sine = CSinTable::Entry(p.direction + 256);
    const std::int64_t cosine = CSinTable::Entry(p.direction + 384);
    p.y += (sine * p.speed) >> 16;
    p.x -= (cosine * p.speed) >> 16;
    // Set before the leaving test, as a new particle still holds 9999 here, which would count as
    // past the right and bottom bounds.
    p.screenX = p.x / 16;
    p.screenY = p.y / 16;
    _AfterMove(p);
    // A particle at speed 0 would never reach a bound and would hold its place under the limit for
    // good.
    if (p.speed == 0 || _HasLeft(p)) p.alive = false;
  }
  // remove_if keeps the survivors in order, which matters because overlapping particles are
  // blended in list order.
  m_Particles.erase(std::remove_if(m_Particles.begin(), m_Particles.end(), [](const CgParticle& p) { return !p.alive; }),
                    m_Particles.end());
}

// ---- sand -----------------------------------------------------------------------------------------------

CTalkCgImageSand::~CTalkCgImageSand() {
  m_bActive = false;
  for (auto& image : m_Images) image.Release();
}

bool CTalkCgImageSand::Create(int speed, int fieldAngle, int limit) {
  m_Speed = speed;
  m_FieldAngle = fieldAngle;
  m_Limit = limit;
  m_Direction = 0;
  for (std::size_t i = 0; i < m_Images.size(); ++i) {
    if (m_Images[i].LoadFromFile(kGrainFiles[i], kFormatA8R8G8B8, kPoolManaged, false))
      m_Visible[i] = _VisiblePart(m_Images[i]);
  }
  _Start(0);
  return true;
}

void CTalkCgImageSand::Suspend() {
  for (auto& image : m_Images) image.Unload();
}

void CTalkCgImageSand::Resume() {
  for (auto& image : m_Images) image.Reload();
}

CgParticle CTalkCgImageSand::_NewParticle(int) {
  CgParticle p;
  p.kind = static_cast<std::int32_t>(_Rand() % 3);
  p.direction = (m_Direction + static_cast<std::int32_t>(_Rand() % 40) - 20) & 511;
  // The scale runs from 0 to just under 20 in steps of 1/1024, and the margin m grows with it: a
  // draw of 2048 gives scale 2 and m = 256, so the grain enters at x -256 or 1056, or at y -256 or
  // 856.
  p.scale = static_cast<float>((_Rand() % 20480) / 1024.0);
  const std::int64_t m = static_cast<std::int64_t>(p.scale * 128);
  switch (_Rand() & 3) {
    case 0:
      p.x = -m;
      p.y = _Rand() % kFieldHeight;
      break;
    case 1:
      p.x = m + kFieldWidth;
      p.y = _Rand() % kFieldHeight;
      break;
    case 2:
      p.x = _Rand() % kFieldWidth;
      p.y = -m;
      break;
    default:
      p.x = _Rand() % kFieldWidth;
      p.y = m + kFieldHeight;
      break;
  }
  p.x *= 16;
  p.y *= 16;
  p.speed = NewSpeed(p.kind);
  return p;
}

// The margin must be computed as in _NewParticle, so that both use the same edges: a grain of
// scale 2 entering at x -256 and flying right is past that side only beyond 1056.
bool CTalkCgImageSand::_HasLeft(const CgParticle& p) const {
  const std::int64_t m = static_cast<std::int64_t>(p.scale * 128);
  const bool right = p.screenX > m + kFieldWidth, left = p.screenX < -m;
  const bool up = p.screenY < -m, down = p.screenY > m + kFieldHeight;
  return _PastTheSideAhead(p.direction, right, left, up, down);
}

void CTalkCgImageSand::Draw() {
  if (!_IsEffectsOn()) return;
  const Matrix4x4 field = Turn(static_cast<int>((2 * static_cast<std::int64_t>(m_FieldAngle)) & 511));
  const D3DVIEWPORT8 viewport = _Viewport();
  GameBase::SetDeviceTextureFilter(kFilterLinear, kFilterLinear);
  m_Batch.Begin(G3D::BlendGroup::kPlain, viewport);
  for (const CgParticle& p : m_Particles) {
    G3D::CTextureMulti& image = m_Images[static_cast<std::size_t>(p.kind)];
    const G3D::RectF& visible = m_Visible[static_cast<std::size_t>(p.kind)];
    if (!image.IsCreated()) continue;
    // Scaled about the image's point (32, 32), its top-left corner at the grain's place, the field turned.
    Matrix4x4 scale;
    Base::Math::MatrixScaling(scale, p.scale, p.scale, 0.0f);
    Matrix4x4 m;
    // The left factor acts first: the image's point (32, 32) goes to the origin, is scaled there
    // and then placed, and the field's turn comes last.
    Base::Math::MatrixMultiply(m, Move(-32.0f, -32.0f), scale);
    Matrix4x4 placed;
    Base::Math::MatrixMultiply(placed, m, Move(static_cast<float>(p.screenX + 32), static_cast<float>(p.screenY + 32)));
    Base::Math::MatrixMultiply(m, placed, field);
    if (_MayReach(viewport, m, visible)) m_Batch.AddMatrixRectAt(image, m, visible.left, visible.top, visible, 0xFFFFFFFFu);
  }
  m_Batch.Draw();
  GameBase::SetDeviceTextureFilter(kFilterPoint, kFilterPoint);
}

}  // namespace VaduZiriZOV4er::GameLibrary
