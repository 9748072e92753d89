/*
 * Turns a layer's stored placement, alpha and effect values into textured quads. Load or Create
 * first installs a texture and resets the transform; the plain setters then just store values, and
 * nothing is combined until Draw builds the matrix with _World and picks the waved, motion,
 * blurred or plain path. Update advances the wave phase and both motions and moves m_State on when
 * a motion ends, so an appear or disappear finishes only while Update keeps running. The blurred
 * copy depends on the current texture and is dropped with it in Unload. The colour layer shares
 * none of this and draws straight from its own fields.
 */
#include "talk/image/cg_image.h"

#include "base/math/sin_table.h"
#include "gamebase/texture/texture_pool.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/quad/quad.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "transitions/blur/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

namespace G3D = Base::Graphics::Graphics3D;
using Base::Math::Matrix4x4;

// These numbers go straight to the texture and filter calls, so they must stay equal to Direct3D
// 9's own values for the format, the managed pool and the point and linear filters.
constexpr int kCgImageFormatA8R8G8B8 = 21;
constexpr int kCgImagePoolManaged = 1;
constexpr int kCgImageFilterPoint = 1;
constexpr int kCgImageFilterLinear = 2;
constexpr int kBaseWidth = 1280;

// White with the given alpha, so that the texture keeps its own colours: alpha 64 gives
// 0x40FFFFFF. The clamp keeps an out-of-range alpha from wrapping in the shift.
std::uint32_t Colour(int alpha) {
  return (static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFFu;
}

// Multiplies from left to right. Translations sit in the last row of these matrices, so the first
// factor is the first one applied to a point; changing the order of a list changes the picture.
Matrix4x4 Product(std::initializer_list<const Matrix4x4*> factors) {
  Matrix4x4 out;
  Base::Math::MatrixIdentity(out);
  for (const Matrix4x4* f : factors) {
    Matrix4x4 next;
    Base::Math::MatrixMultiply(next, out, *f);
    out = next;
  }
  return out;
}

Matrix4x4 Scaling(float sx, float sy, float sz) {
  Matrix4x4 m;
  return Base::Math::MatrixScaling(m, sx, sy, sz);
}

bool IsZero(const Matrix4x4& m) {
  return std::all_of(std::begin(m.m), std::end(m.m), [](float v) { return v == 0.0f; });
}

std::int32_t Truncate(double v) {
  // A NaN passes through clamp unchanged, and converting it to an integer is undefined, so it is
  // caught first. The clamp does the same for values beyond 32 bits; the cast then drops the
  // fraction towards zero, -1.5 becoming -1.
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Draws the texture at (0, 0) through the matrix in the blend group of the draw mode; other modes draw nothing.
template <class Texture>
void DrawInMode(Texture* texture, int mode, const Matrix4x4& matrix, std::uint32_t colour) {
  switch (mode) {
    case 0: texture->DrawMatrixAt(matrix, 0.0f, 0.0f, colour); break;
    case 1: texture->DrawAddMatrixAt(matrix, 0.0f, 0.0f, colour); break;
    case 2: texture->DrawSubMatrixAt(matrix, 0.0f, 0.0f, colour); break;
    default: break;
  }
}

}  // namespace

// The picture blurred, kept from one frame to the next: a still picture blurred at one strength comes out the
// same every frame, so the passes run again only when something they read changed (the device, the picture, the
// strength, the sampling states of the four stages the passes read) or the kept texture lost its content (a
// device reset, an unload, the device going).
struct CTalkCgImage::BlurCache {
  // Each override sets the mark before the base class gives up the content, so the next _Blurred
  // runs the passes again instead of showing a lost picture. The mark starts set because a new
  // texture holds nothing yet.
  class Texture final : public G3D::CD3DTexture {
   public:
    void BackupResource() override {
      stale = true;
      CD3DTexture::BackupResource();
    }
    void ReleaseResource() override {
      stale = true;
      CD3DTexture::ReleaseResource();
    }
    void Unload() override {
      stale = true;
      CD3DTexture::Unload();
    }
    bool stale = true;
  };
  struct Stage {
    DWORD addressU, addressV, minFilter, magFilter;
    bool operator==(const Stage&) const = default;
  };
  // Everything the passes read, compared field by field. The picture is known by its address
  // alone, which is why the cache may not outlive the texture it was made from.
  struct Key {
    G3D::CD3DDevice* device = nullptr;
    G3D::ITexture* picture = nullptr;
    int blur = 0;
    std::array<Stage, 4> stages{};
    bool operator==(const Key&) const = default;
  };
  static Key KeyOf(G3D::CD3DDevice* device, G3D::ITexture* picture, int blur) {
    Key key{device, picture, blur, {}};
    for (DWORD i = 0; i < key.stages.size(); ++i) {
      const G3D::CD3DDevice::StageState s = device->GetStageState(i);
      key.stages[i] = Stage{s.addressU, s.addressV, s.minFilter, s.magFilter};
    }
    return key;
  }

  Texture texture;
  Key key;
};

// ---- image layer ----------------------------------------------------------------------------------------

CTalkCgImage::CTalkCgImage(GameBase::CTexturePool* pool) : m_pPool(pool) {
  Base::Math::MatrixIdentity(m_Matrix);
  SetBright(256);
  m_pInMotion = m_MotionFactory.Create(0);
  m_pOutMotion = m_MotionFactory.Create(0);
}

// Virtual calls in a destructor stop at this class, so a derived layer has to release its own
// resources itself. The motions go back to the factory that made them, and the pool must still
// exist here because Unload may return a texture to it.
CTalkCgImage::~CTalkCgImage() {
  Unload();
  ClearInfoAnime();
  m_MotionFactory.Destroy(m_pInMotion);
  m_MotionFactory.Destroy(m_pOutMotion);
}

// Covers placement and bright only; wave, shake offset, draw mode and motions survive a new
// picture.
void CTalkCgImage::_ResetTransform() {
  m_X = m_Y = m_Z = 0;
  m_ScaleX = m_ScaleY = 1.0f;
  m_ScaleCentreX = m_ScaleCentreY = 0;
  m_Angle = m_RotateCentreX = m_RotateCentreY = 0;
  Base::Math::MatrixIdentity(m_Matrix);
  SetBright(256);
}

bool CTalkCgImage::Create(int width, int height) {
  Unload();
  _ResetTransform();
  // Sizes of zero or less are refused before the texture is asked for. On failure the second
  // Unload leaves the layer in the same empty state as one that was never filled.
  if (width <= 0 || height <= 0 || !m_OwnTexture.Create(width, height, kCgImageFormatA8R8G8B8, kCgImagePoolManaged, false)) {
    Unload();
    return false;
  }
  m_pTexture = &m_OwnTexture;
  m_bOwnTexture = true;
  return true;
}

bool CTalkCgImage::Load(const std::string& fileName) {
  Unload();
  // Stored after Unload, which clears the name. A failed load clears it again, so a name is kept
  // only together with a texture.
  m_FileName = fileName;
  m_bOwnTexture = false;
  _ResetTransform();
  opacity = 255;
  m_Blur = 0;
  // A layer without a pool counts as a failed load.
  m_pTexture = m_pPool != nullptr ? m_pPool->CreateTexture(fileName, false) : nullptr;
  if (m_pTexture == nullptr) {
    Unload();
    return false;
  }
  return true;
}

void CTalkCgImage::Unload() {
  // The cache goes first: a later picture could be given the same address as this one, and the old
  // blurred copy would then match its key.
  m_pBlurCache.reset();
  // Only a pooled texture is handed back, and to the pool set at this moment, so the pool must not
  // be exchanged while a pooled picture is held.
  if (!m_bOwnTexture && m_pTexture != nullptr && m_pPool != nullptr) m_pPool->ReleaseTexture(m_pTexture);
  m_OwnTexture.Release();
  m_pTexture = nullptr;
  m_bOwnTexture = false;
  m_FileName.clear();
}

bool CTalkCgImage::IsLoaded() { return m_pTexture != nullptr && m_pTexture->IsCreated(); }

void CTalkCgImage::SetPos(int x, int y) {
  m_X = x;
  m_Y = y;
}

void CTalkCgImage::GetPos(int* x, int* y) {
  if (x != nullptr) *x = m_X;
  if (y != nullptr) *y = m_Y;
}

void CTalkCgImage::SetScale(float sx, float sy, int cx, int cy) {
  m_ScaleX = sx;
  m_ScaleY = sy;
  m_ScaleCentreX = cx;
  m_ScaleCentreY = cy;
}

void CTalkCgImage::GetScale(float* sx, float* sy, int* cx, int* cy) {
  if (sx != nullptr) *sx = m_ScaleX;
  if (sy != nullptr) *sy = m_ScaleY;
  if (cx != nullptr) *cx = m_ScaleCentreX;
  if (cy != nullptr) *cy = m_ScaleCentreY;
}

void CTalkCgImage::SetRotate(int angle, int cx, int cy) {
  m_Angle = angle;
  m_RotateCentreX = cx;
  m_RotateCentreY = cy;
}

void CTalkCgImage::GetRotate(int* angle, int* cx, int* cy) {
  if (angle != nullptr) *angle = m_Angle;
  if (cx != nullptr) *cx = m_RotateCentreX;
  if (cy != nullptr) *cy = m_RotateCentreY;
}

void CTalkCgImage::GetMatrix(Matrix4x4* matrix) {
  if (matrix != nullptr) *matrix = m_Matrix;
}

// The upper limit is 255, so the 256 that the constructor and the reset pass in is stored as 255,
// full brightness.
void CTalkCgImage::SetBright(int value) { m_Bright = std::clamp(value, 0, 255); }

void CTalkCgImage::SetBlur(int value) { m_Blur = std::clamp(value, 0, 255); }

// The picture's own size, before any scaling; 0 by 0 when nothing is loaded.
void CTalkCgImage::GetSize(int* width, int* height) {
  SIZE size{0, 0};
  if (IsLoaded()) size = m_pTexture->GetSize();
  if (width != nullptr) *width = size.cx;
  if (height != nullptr) *height = size.cy;
}

// The phase restarts on every call, even if the wave was already on.
void CTalkCgImage::SetWave(bool on) {
  m_bWave = on;
  m_WavePhase = 0;
}

void CTalkCgImage::SetShakeOffset(int x, int y) {
  m_ShakeX = x;
  m_ShakeY = y;
}

void CTalkCgImage::GetShakeOffset(int* x, int* y) {
  if (x != nullptr) *x = m_ShakeX;
  if (y != nullptr) *y = m_ShakeY;
}

// The motion is given the texture pointer the layer holds now, so the picture has to be loaded
// before the motion is set, and set again after another load. If the factory returns null the
// layer goes without a motion, and Update then treats that motion as already finished.
void CTalkCgImage::_MakeMotion(GameBase::CMotionTextureBase** motion, int kind, int time) {
  m_MotionFactory.Destroy(*motion);
  *motion = m_MotionFactory.Create(kind);
  if (*motion == nullptr) return;
  (*motion)->SetTexture(m_pTexture);
  (*motion)->SetMotionFrame(time);
}

void CTalkCgImage::SetInMotion(int kind, int time) { _MakeMotion(&m_pInMotion, kind, time); }

void CTalkCgImage::SetOutMotion(int kind, int time) { _MakeMotion(&m_pOutMotion, kind, time); }

// Hide puts both motions and the state back to the start, so state 1 must be set after it. The
// states are 0 hidden, 1 appearing, 2 shown and 3 disappearing.
void CTalkCgImage::BeginShow() {
  Hide();
  m_State = 1;
  if (m_pInMotion != nullptr) m_pInMotion->StartIn();
}

void CTalkCgImage::Show() {
  m_State = 2;
  if (m_pInMotion != nullptr) m_pInMotion->Show();
  if (m_pOutMotion != nullptr) m_pOutMotion->Show();
}

// Show comes first so that the disappearance starts from the fully shown picture, even if the
// layer was still appearing; it sets state 2, which is then replaced by 3.
void CTalkCgImage::BeginHide() {
  Show();
  m_State = 3;
  if (m_pOutMotion != nullptr) m_pOutMotion->StartOut();
}

void CTalkCgImage::Hide() {
  m_State = 0;
  if (m_pInMotion != nullptr) m_pInMotion->Hide();
  if (m_pOutMotion != nullptr) m_pOutMotion->Hide();
}

void CTalkCgImage::Update() {
  if (m_bWave) {
    // Added as unsigned because the sum of two large signed values would overflow, which is
    // undefined.
    m_WavePhase = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_WavePhase) +
                                            static_cast<std::uint32_t>(m_WaveSpeed));
    // Brought back into one turn (512 itself stays); any speed lands in range.
    if (m_WavePhase < 0 || m_WavePhase > 512) {
      // Phase 500 with speed 20 gives 520 and wraps to 8. Phase 10 with speed -20 gives -10; the
      // remainder keeps the sign, so a turn is added to reach 502.
      m_WavePhase %= 512;
      if (m_WavePhase < 0) m_WavePhase += 512;
    }
  }
  if (m_pInMotion != nullptr) m_pInMotion->Update();
  if (m_pOutMotion != nullptr) m_pOutMotion->Update();
  // The motions have just been advanced, so the state changes in the same update in which a motion
  // ends. Without a motion the change comes at the first update after BeginShow or BeginHide.
  if (m_State == 1 && (m_pInMotion == nullptr || !m_pInMotion->IsMovingIn())) Show();
  if (m_State == 3 && (m_pOutMotion == nullptr || !m_pOutMotion->IsMovingOut())) Hide();
  UpdateInfoAnime();
}

// Without a configuration the effects count as on.
bool CTalkCgImage::_IsEffectsOn() const {
  return config == nullptr || config->GetSetting(Setting::kEffects) != 0;
}

// Values are read through the virtual getters, so a derived layer that overrides one changes the
// drawing too. The result turns about the rotation centre, scales about the scale centre, applies
// the extra matrix and moves to the position, in that order. It also leaves the position part
// alone in m_LastPlacement for Draw.
Matrix4x4 CTalkCgImage::_World(float* scale) {
  int x = 0;
  int y = 0;
  GetPos(&x, &y);
  const int z = GetPosZ();
  int angle = 0;
  int rcx = 0;
  int rcy = 0;
  GetRotate(&angle, &rcx, &rcy);
  float sx = 1.0f;
  float sy = 1.0f;
  int scx = 0;
  int scy = 0;
  GetScale(&sx, &sy, &scx, &scy);
  if (_IsEffectsOn()) {
    int ox = 0;
    int oy = 0;
    GetShakeOffset(&ox, &oy);
    // Saturated: a shake of a script's extreme power must not overflow the position.
    x = Truncate(static_cast<double>(x) + ox);
    y = Truncate(static_cast<double>(y) + oy);
  }
  const float s = static_cast<float>(config != nullptr ? config->GetScreenWidth() : kBaseWidth) /
                  static_cast<float>(kBaseWidth);
  *scale = s;
  // Centres are cut to whole screen pixels while the position keeps its fraction. At a screen
  // width of 1920 the scale is 1.5, so a centre of 101 becomes 151 but a position of 101 becomes
  // 151.5.
  const float rx = static_cast<float>(Truncate(rcx * s));
  const float ry = static_cast<float>(Truncate(rcy * s));
  const float cx = static_cast<float>(Truncate(scx * s));
  const float cy = static_cast<float>(Truncate(scy * s));
  const float c = Base::Math::CosLookup(angle);
  const float n = Base::Math::CSinTable::Sin(angle);

  Matrix4x4 t1, r, t2, sc, p;
  Base::Math::MatrixTranslation(t1, -rx, -ry, 0.0f);
  r.Set(c, n, 0, 0, -n, c, 0, 0, 0, 0, 1, 0, rx, ry, 0, 1);
  Base::Math::MatrixTranslation(t2, -cx, -cy, 0.0f);
  // Together with the translation before it, this keeps the centre fixed: with sx 2 and cx 100, a
  // point at 100 stays there and one at 150 moves to 200.
  sc.Set(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, cx, cy, 0, 1);
  if (IsZero(m_Matrix)) Base::Math::MatrixIdentity(m_Matrix);  // sixteen zeros stand for the identity
  Matrix4x4 u;
  GetMatrix(&u);
  // Tested again because an overriding GetMatrix may return something other than m_Matrix.
  if (IsZero(u)) Base::Math::MatrixIdentity(u);
  Base::Math::MatrixTranslation(p, static_cast<float>(x) * s, static_cast<float>(y) * s, static_cast<float>(z) * s);
  m_LastPlacement = p;
  return Product({&t1, &r, &t2, &sc, &u, &p});
}

void CTalkCgImage::_DrawByMode(G3D::ITexture* texture, const Matrix4x4& matrix, std::uint32_t colour) {
  DrawInMode(texture, GetDrawMode(), matrix, colour);
}

void CTalkCgImage::Draw() {
  if (!IsLoaded()) return;
  // Bright and opacity multiply as fractions of 255: 128 and 128 give 16384 / 255, which is 64.
  const int alpha = GetBright() * opacity / 255;
  const std::uint32_t colour = Colour(alpha);
  float s = 1.0f;
  const Matrix4x4 w = _World(&s);
  // Valid only after _World has run for this draw, since that call writes it.
  const Matrix4x4 placement = m_LastPlacement;
  const Matrix4x4 screen = Scaling(s, s, 0.0f);
  // The picture is enlarged to screen size first, because the centres and the position inside the
  // world matrix are already in screen pixels.
  const Matrix4x4 d = Product({&screen, &w});
  G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice();

  if (IsWave() && device != nullptr && _IsEffectsOn()) {
    // Strips of two rows, each pushed sideways along the sine of its row.
    const SIZE size = m_pTexture->GetSize();
    if (size.cy <= 0) return;
    GameBase::SetDeviceTextureFilter(kCgImageFilterLinear, kCgImageFilterLinear);
    const std::uint32_t frequency = static_cast<std::uint32_t>(GetWaveFrequency());
    for (int y = 0; y < size.cy; y += 2) {
      // Unsigned arithmetic wraps without harm, and the mask below keeps the low nine bits, one
      // turn of 512 entries. With frequency 4 and phase 0, row 32 reads entry 128, a quarter turn.
      const std::uint32_t index = frequency * static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(m_WavePhase);
      const float dx = static_cast<float>(
          Truncate(Base::Math::CSinTable::Entry(static_cast<int>(index & 511u)) / 65536.0 * GetWaveAmplitude()));
      // A picture of odd height ends in a strip of one row: at height 721 the last strip runs from
      // 720 to 721.
      const float bottom = static_cast<float>(std::min(y + 2, static_cast<int>(size.cy)));
      const G3D::RectF dst{dx, static_cast<float>(y), dx + static_cast<float>(size.cx), bottom};
      const G3D::RectF src{0.0f, static_cast<float>(y), static_cast<float>(size.cx), bottom};
      m_pTexture->DrawMatrix(d, dst, src, colour);
    }
    return;
  }

  // The blurred picture: two half-size passes.
  G3D::CD3DTexture* blurred = nullptr;
  const int blur = GetBlur();
  // Only a fully shown picture is blurred; the motions draw the sharp one. A null result falls
  // back to the plain picture below.
  if (blur != 0 && device != nullptr && m_State == 2) blurred = _Blurred(device, blur);

  // True when something beyond a plain move is applied, such as a rotation, scale or extra matrix.
  // The motion and blurred paths then sample linearly, and otherwise use point sampling.
  const bool placed = !Base::Math::MatrixEquals(w, placement);
  switch (m_State) {
    case 1:
    case 3: {
      GameBase::CMotionTextureBase* motion = m_State == 1 ? m_pInMotion : m_pOutMotion;
      if (motion == nullptr) break;
      GameBase::SetDeviceTextureFilter(placed ? kCgImageFilterLinear : kCgImageFilterPoint, placed ? kCgImageFilterLinear : kCgImageFilterPoint);
      motion->SetAlpha(alpha);
      motion->DrawMatrix(&d);
      break;
    }
    case 2:
      if (blurred) {
        // The half-size picture at twice the screen scale: the size of the plain picture at every width.
        GameBase::SetDeviceTextureFilter(placed ? kCgImageFilterLinear : kCgImageFilterPoint, placed ? kCgImageFilterLinear : kCgImageFilterPoint);
        const Matrix4x4 twice = Scaling(2.0f * s, 2.0f * s, 0.0f);
        DrawInMode(blurred, GetDrawMode(), Product({&twice, &w}), colour);
      } else {
        GameBase::SetDeviceTextureFilter(kCgImageFilterLinear, kCgImageFilterLinear);
        _DrawByMode(m_pTexture, d, colour);
      }
      break;
    default:
      break;
  }
  GameBase::SetDeviceTextureFilter(kCgImageFilterPoint, kCgImageFilterPoint);
}

// Refuses when the device lacks four texture stages or the needed shader support, or when half the
// size rounds down to nothing, as for a picture one pixel wide. The returned texture belongs to
// the cache and lasts no longer than the next Unload.
G3D::CD3DTexture* CTalkCgImage::_Blurred(G3D::CD3DDevice* device, int blur) {
  const G3D::CD3DDeviceCaps* caps = device->GetDeviceCaps();
  const SIZE size = m_pTexture->GetSize();
  const int width = size.cx / 2, height = size.cy / 2;
  if (caps == nullptr || caps->caps.MaxTextureBlendStages < 4 || !caps->IsPixelShaderVersion(0) || width <= 0 ||
      height <= 0)
    return nullptr;
  if (!m_pBlurCache) m_pBlurCache = std::make_unique<BlurCache>();
  BlurCache& cache = *m_pBlurCache;
  const BlurCache::Key key = BlurCache::KeyOf(device, m_pTexture, blur);
  if (!cache.texture.stale && cache.key == key && cache.texture.IsCreated()) {
    G3D::GaussianBlurLeaveState(device);  // as the passes would have left it
    return &cache.texture;
  }
  // Set before any work, so that each early return below leaves the cache to be rebuilt at the
  // next call.
  cache.texture.stale = true;
  SIZE kept{0, 0};
  if (cache.texture.IsCreated()) cache.texture.GetSize(&kept);
  // The texture is kept when its size still fits, so a change of strength alone costs only the
  // passes.
  if (kept.cx != width || kept.cy != height) {
    cache.texture.Release();
    if (!cache.texture.Create(width, height, kCgImageFormatA8R8G8B8, 0, true)) return nullptr;  // a render texture
  }
  G3D::CD3DTexture* across = device->CreatePoolTexture(kCgImageFormatA8R8G8B8, false, width, height);
  if (across == nullptr) return nullptr;
  // Strength 128 gives 24.0; the largest, 255, stays just under 48.
  const double strength = blur / 256.0 * 48.0;
  // The second pass reads what the first wrote, so it is skipped when the first fails. The
  // borrowed texture is returned in either case, before the result is looked at.
  const bool made = G3D::GaussianBlurHorizontalFromTexture(device, across, strength, m_pTexture) &&
                    G3D::GaussianBlurVertical(device, &cache.texture, across, strength);
  device->ReleasePoolTexture(across);
  if (!made) return nullptr;
  cache.key = key;
  // A picture of the layer's own may be written between frames; only a loaded one is known to stay as it is.
  cache.texture.stale = m_bOwnTexture;
  return &cache.texture;
}

std::string CTalkCgImage::SmallFileName(const std::string& fileName) {
  // The length test also protects substr(6), which throws on a shorter string. "sys_1\a.png"
  // becomes "sys_1\obj\small\a.png", and "a.png" becomes "obj\small\a.png".
  if (fileName.compare(0, 4, "sys_") == 0 && fileName.size() >= 6) {
    return fileName.substr(0, 6) + kSmallFolder + fileName.substr(6);
  }
  return kSmallFolder + fileName;
}

// Draws the small copy stretched over the area of the full picture, without blur, wave or motion,
// so a layer still appearing or disappearing is shown in place. If no small copy loads, the normal
// Draw is used with all its effects. The copy is read from its file on each call and freed on
// return.
bool CTalkCgImage::DrawThumbnail() {
  G3D::CTextureMulti small;
  if (!small.LoadFromFile(SmallFileName(GetFileName()).c_str(), kCgImageFormatA8R8G8B8, kCgImagePoolManaged, false)) {
    Draw();
    return true;
  }
  int width = 0;
  int height = 0;
  GetSize(&width, &height);
  const SIZE smallSize = small.GetSize();
  if (m_State == 0 || smallSize.cx <= 0 || smallSize.cy <= 0) return true;
  // A picture 1280 wide with a copy 320 wide gives 4, so the copy covers the same area and the
  // centres and position in the world matrix still fit.
  const float kx = static_cast<float>(width) / static_cast<float>(smallSize.cx);
  const float ky = static_cast<float>(height) / static_cast<float>(smallSize.cy);
  float s = 1.0f;
  const Matrix4x4 w = _World(&s);
  const Matrix4x4 cover = Scaling(kx * s, ky * s, 0.0f);
  GameBase::SetDeviceTextureFilter(kCgImageFilterLinear, kCgImageFilterLinear);
  DrawInMode<G3D::ITexture>(&small, GetDrawMode(), Product({&cover, &w}), Colour(GetBright() * opacity / 255));
  GameBase::SetDeviceTextureFilter(kCgImageFilterPoint, kCgImageFilterPoint);
  return true;
}

// ---- colour layer ---------------------------------------------------------------------------------------

void CTalkCgImageColor::SetPos(int x, int y) {
  m_X = x;
  m_Y = y;
}

void CTalkCgImageColor::GetPos(int* x, int* y) {
  if (x != nullptr) *x = m_X;
  if (y != nullptr) *y = m_Y;
}

void CTalkCgImageColor::GetSize(int* width, int* height) {
  if (width != nullptr) *width = m_Width;
  if (height != nullptr) *height = m_Height;
}

// Needs no texture and therefore cannot fail. Size and colour are stored as given, and the
// position returns to the origin, so SetPos has to come after it.
bool CTalkCgImageColor::Create(int width, int height, std::uint32_t colour) {
  m_Width = width;
  m_Height = height;
  m_Colour = colour;
  m_X = m_Y = m_Z = 0;
  m_bCreated = true;
  return true;
}

void CTalkCgImageColor::Draw() {
  const float x = static_cast<float>(m_X);
  const float y = static_cast<float>(m_Y);
  // The rectangle is passed as two corners, not as a size. The sums are made in float, so large
  // positions and sizes cannot overflow an integer.
  G3D::DrawColorRect(G3D::CD3DDeviceReference::GetDevice(), m_Colour, x, y, x + static_cast<float>(m_Width),
                     y + static_cast<float>(m_Height));
}

}  // namespace VaduZiriZOV4er::GameLibrary
