/*
 * Spawns, tests and draws the two kinds of rain on top of the particle field's shared update.
 * Create stores its numbers before calling _Start, whose updates already read them through
 * _NewParticle and NewSpeed. Each update may add drops, moves them, lets the burst fade them in
 * _AfterMove and asks _HasLeft which to remove. Draw only reads that list: it makes a matrix per
 * drop, skips those that cannot reach the viewport and collects the rest in m_Batch.
 */
#include "talk/image/cg_image_rain.h"

#include "base/math/sin_table.h"
#include "gamebase/motion/motion_texture.h"
#include "graphics3d/quad/quad.h"
#include "talk/image/cg_image_overlay_support.h"

#include <algorithm>
#include <cmath>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

namespace G3D = Base::Graphics::Graphics3D;
using Base::Math::Matrix4x4;
using namespace Overlay;

constexpr std::uint32_t kShowerColour = 0x80C8C8C8u;
constexpr std::int32_t kBurstAlphaTop = 200;

// The field's bounds (the screen and 404 pixels around it).
constexpr std::int64_t kRight = 1684, kLeft = -404, kTop = -404, kBottom = 1124;

// Truncation is towards zero. At speed 49 (0.98 an update) -128 becomes -127 and climbs on to 0,
// but from 0 the sum 0.98 truncates back to 0, so the end stays invisible. The clamp comes before
// the cast, because converting a double outside the 32-bit range is undefined.
std::int32_t AddFade(std::int32_t value, std::int64_t speed) {
  const double next = std::trunc(static_cast<double>(speed) / 50.0 + value);
  return static_cast<std::int32_t>(std::clamp(next, -2147483648.0, 255.0));
}

}  // namespace

CTalkCgImageRainLayer::CTalkCgImageRainLayer(bool burst) : m_bBurst(burst) {
  for (auto& image : m_Images) {
    if (burst) {
      image = std::make_unique<G3D::CTextureSingle>();
    } else {
      image = std::make_unique<G3D::CTextureMulti>();
    }
  }
}

CTalkCgImageRainLayer::~CTalkCgImageRainLayer() {
  m_bActive = false;
  for (auto& image : m_Images) image->Release();
}

void CTalkCgImageRainLayer::_BuildImages() {
  for (std::size_t i = 0; i < m_Images.size(); ++i) {
    auto& image = m_Images[i];
    // Emptied first, so that an image whose load or creation fails below keeps an empty part,
    // which _MayReach rejects.
    m_Visible[i] = G3D::RectF{};
    std::unique_ptr<G3D::IImageTexture> source;
    if (m_bBurst) {
      source = std::make_unique<G3D::CTextureSingle>();
    } else {
      source = std::make_unique<G3D::CTextureMulti>();
    }
    image->Release();
    if (!source->LoadFromFile(kRainFile, kFormatA8R8G8B8, kPoolSystem, false)) continue;
    const SIZE size = source->GetSize();
    if (!image->Create(size.cx, kDropRows, kFormatA8R8G8B8, kPoolManaged, false)) continue;
    // Cleared before the copy, since a source with fewer than 20 rows fills only the top ones and
    // the rest must stay transparent.
    image->Fill(0);
    image->CopyFromTexture(source.get(), 0, 0, 0, 0, size.cx, std::min<int>(size.cy, kDropRows));
    m_Visible[i] = _VisiblePart(*image);
  }
}

// Drops enter at x -888, already beyond kLeft, and must survive there: with direction 505 only the
// right and bottom bounds count, so such a drop lives until it passes 1684 or 1124.
bool CTalkCgImageRainLayer::_HasLeft(const CgParticle& p) const {
  const bool right = p.screenX > kRight, left = p.screenX < kLeft;
  const bool up = p.screenY < kTop, down = p.screenY > kBottom;
  return _PastTheSideAhead(p.direction, right, left, up, down);
}

void CTalkCgImageRainLayer::Draw() {
  if (!_IsEffectsOn()) return;
  // Each drop: shrunk about its point (202, 3), turned to its motion, placed, the field turned about (400, 300).
  Matrix4x4 shrink;
  Base::Math::MatrixScaling(shrink, 0.5f, 0.3f, 0.0f);
  const Matrix4x4 head = Times(Move(-202.0f, -3.0f), shrink);
  // Doubled in 64 bits so a large angle cannot overflow, then wrapped into one turn: 300 gives 600
  // & 511 = 88, and -10 gives 492.
  const Matrix4x4 field = Times(Times(Move(-400.0f, -300.0f), Turn(static_cast<int>((2 * static_cast<std::int64_t>(m_FieldAngle)) & 511))), Move(400.0f, 300.0f));
  const D3DVIEWPORT8 viewport = _Viewport();
  GameBase::SetDeviceTextureFilter(kFilterLinear, kFilterLinear);
  m_Batch.Begin(G3D::BlendGroup::kPlain, viewport);
  // The three drop images are alike (one file, one build): drops of every kind draw through the first, so they
  // share its lists (another kind's own image only stands in when the first could not be made).
  const std::size_t first = m_Images[0]->IsCreated() ? 0 : 3;
  for (const CgParticle& p : m_Particles) {
    const std::size_t kind = std::min(first, static_cast<std::size_t>(p.kind));
    G3D::ITexture& image = *m_Images[kind];
    const G3D::RectF& visible = m_Visible[kind];
    if (!image.IsCreated()) continue;
    const Matrix4x4 placed = Move(static_cast<float>(p.screenX + 202), static_cast<float>(p.screenY + 3));
    const Matrix4x4 m = Times(Times(Times(head, Turn(-p.direction)), placed), field);
    if (!_MayReach(viewport, m, visible)) continue;
    if (m_bBurst) {
      _AddBurstQuad(image, m, p);
    } else {
      m_Batch.AddMatrixRectAt(image, m, visible.left, visible.top, visible, kShowerColour);
    }
  }
  m_Batch.Draw();
  GameBase::SetDeviceTextureFilter(kFilterPoint, kFilterPoint);
}

void CTalkCgImageRainLayer::_AddBurstQuad(G3D::ITexture& image, const Matrix4x4& m, const CgParticle& p) {
  const SIZE size = image.GetSize();
  const SIZE allocated = image.GetTextureSize();
  G3D::CD3DTexture* texture = image.GetTile(0, 0);
  if (texture == nullptr || allocated.cx <= 0 || allocated.cy <= 0) return;
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  // The texture may be larger than the image, so the far edges are fractions: 20 rows in a texture
  // 32 high give v = 0.625.
  const float u = w / static_cast<float>(allocated.cx), v = h / static_cast<float>(allocated.cy);
  const std::uint32_t leftAlpha = static_cast<std::uint32_t>(std::clamp(p.leftAlpha, 0, kBurstAlphaTop));
  const std::uint32_t rightAlpha = static_cast<std::uint32_t>(std::clamp(p.rightAlpha, 0, kBurstAlphaTop));
  // Alpha 0 at both ends blends to the target itself at every pixel: such a drop is left out.
  if (leftAlpha == 0 && rightAlpha == 0) return;
  const std::uint32_t left = leftAlpha << 24 | 0xFFFFFFu;
  const std::uint32_t right = rightAlpha << 24 | 0xFFFFFFu;
  // (left, top), (right, top), (left, bottom), (right, bottom) of the image, through the matrix.
  const float corners[4][2] = {{-0.5f, -0.5f}, {w - 0.5f, -0.5f}, {-0.5f, h - 0.5f}, {w - 0.5f, h - 0.5f}};
  G3D::ScreenTexVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i][0], y = corners[i][1];
    quad[i].x = x * m(0, 0) + y * m(1, 0) + m(3, 0);
    quad[i].y = x * m(0, 1) + y * m(1, 1) + m(3, 1);
    quad[i].z = 0.0f;
    quad[i].rhw = 1.0f;
    quad[i].diffuse = i % 2 == 0 ? left : right;
    quad[i].u = i % 2 == 0 ? 0.0f : u;
    quad[i].v = i < 2 ? 0.0f : v;
  }
  m_Batch.Add(texture, quad);
}

// ---- the shower -----------------------------------------------------------------------------------------

bool CTalkCgImageRain::Create(int speed, int fieldAngle, int limit) {
  m_Speed = speed;
  m_FieldAngle = fieldAngle;
  m_Limit = limit;
  m_Direction = 0;
  _BuildImages();
  _Start(0);
  return true;
}

CgParticle CTalkCgImageRain::_NewParticle(int) {
  CgParticle p;
  p.kind = static_cast<std::int32_t>(_Rand() % 3);
  // The draw gives -10 to 0 and the mask wraps it into 0-511, as _PastTheSideAhead needs: a draw
  // of 3 is -7, stored as 505.
  p.direction = (m_Direction + static_cast<std::int32_t>(_Rand() % 11) - 10) & 511;
  _Rand();  // drawn, never used
  switch (_Rand() & 3) {
    case 0:
      p.x = -888;
      p.y = static_cast<std::int64_t>(_Rand() % 1080) - 108;
      break;
    case 1:
      p.x = 2168;
      p.y = static_cast<std::int64_t>(_Rand() % 1080) - 108;
      break;
    case 2:
      p.x = static_cast<std::int64_t>(_Rand() % 1920) - 192;
      p.y = -888;
      break;
    default:
      p.x = static_cast<std::int64_t>(_Rand() % 1920) - 192;
      p.y = 1608;
      break;
  }
  p.x *= 16;
  p.y *= 16;
  p.speed = NewSpeed(p.kind);
  return p;
}

// ---- the burst ------------------------------------------------------------------------------------------

bool CTalkCgImageRainEx::Create(int speed, int limit, int emitterX, int emitterY, int widthClass) {
  m_Speed = speed;
  m_Limit = limit;
  m_EmitterX = emitterX;
  m_EmitterY = emitterY;
  m_FieldAngle = 0;
  m_Direction = 0;
  _BuildImages();
  _Start(widthClass);
  return true;
}

CgParticle CTalkCgImageRainEx::_NewParticle(int widthClass) {
  CgParticle p;
  p.kind = static_cast<std::int32_t>(_Rand() % 3);
  p.direction = static_cast<std::int32_t>(_Rand() & 511);
  _Rand();  // drawn, never used
  // The emitter is kept unscaled and scaled for each drop, as Update passes the current width
  // class: x 640 becomes 512 in class 1 and 400 in any other class but 0.
  std::int64_t ex = m_EmitterX, ey = m_EmitterY;
  if (widthClass != 0) {
    const double k = widthClass == 1 ? 0.8 : 0.625;
    ex = static_cast<std::int64_t>(m_EmitterX * k);
    ey = static_cast<std::int64_t>(m_EmitterY * k);
  }
  // Draw puts the image's point (202, 3) at x + 202, so the 212 centres the spread on the emitter:
  // for ex = 400, x is 188 to 207 and the point lands at 390 to 409.
  p.x = (ex + _Rand() % 20 - 212) * 16;
  p.y = (ey + _Rand() % 20 - 10) * 16;
  p.speed = NewSpeed(p.kind);
  _Rand();  // drawn, never used
  p.leftAlpha = -128;
  p.rightAlpha = 0;
  return p;
}

// Both ends gain alike, so the left follows about 128 behind: at speed 400 (8 an update) the right
// end reaches the drawn top of 200 after 25 updates and the left, from -128, after 41.
void CTalkCgImageRainEx::_AfterMove(CgParticle& p) {
  p.leftAlpha = AddFade(p.leftAlpha, p.speed);
  p.rightAlpha = AddFade(p.rightAlpha, p.speed);
}

}  // namespace VaduZiriZOV4er::GameLibrary
