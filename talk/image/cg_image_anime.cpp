/*
 * Cuts a picture strip into equal cells, gives each cell a layer of its own and shows those layers
 * in turn as an animation. Create loads the strip and fills the frames; the strip is then dropped,
 * so a device reset loads it again by its stored name. Update advances the frame layers and the
 * current index, and Draw shows that one frame or blends it over its predecessor. Layer properties
 * go to all the frames alike, so the first can answer for the whole; the shake offset stays in the
 * animation and is handed to a frame just before it is drawn.
 */
#include "talk/image/cg_image_anime.h"

#include "talk/image/cg_image_manager.h"

#include "base/debug/debug_print.h"
#include "base/util/utility.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/texture/d3d_surface.h"
#include "graphics3d/texture/d3d_texture.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

namespace G3D = Base::Graphics::Graphics3D;
using Base::Math::Matrix4x4;

constexpr int kCgImageAnimeFormatA8R8G8B8 = 21;
constexpr int kCgImageAnimePoolManaged = 1;
constexpr int kCgImageAnimeBaseWidth = 1280;

// The clamp comes before the cast because converting a double outside the int range is undefined
// in C++. NaN passes through a clamp unchanged, so it is turned into 0 first. The cast drops the
// fraction towards zero: -2.5 becomes -2, which is why callers needing another rounding apply
// floor or ceil themselves.
std::int32_t Saturate(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// What a frame is drawn in on the screen, in pixels: its place, its size and the part inside the target.
struct Capture {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  RECT inside{0, 0, 0, 0};
  bool Empty() const { return inside.right <= inside.left || inside.bottom <= inside.top; }
};

// The position is rounded down and the size up, so a fraction of a pixel still gets a whole one.
// At scale 0.625, x 101 gives 63.125 and so 63, and width 333 gives 208.125 and so 209. The size
// is capped at the largest texture side because a render texture is created from it.
Capture CgImageAnimePlace(double x, double y, int width, int height, float scale, LONG targetWidth, LONG targetHeight) {
  Capture c;
  c.x = Saturate(std::floor(x * scale));
  c.y = Saturate(std::floor(y * scale));
  c.width = std::min(G3D::CD3DTexture::kMaxSide, Saturate(std::ceil(width * static_cast<double>(scale))));
  c.height = std::min(G3D::CD3DTexture::kMaxSide, Saturate(std::ceil(height * static_cast<double>(scale))));
  // The sum is made in 64 bits, since a saturated position plus a length would overflow an int.
  // From -50 with length 200 and limit 1280 the range is 0 to 150; from 1300 both ends become
  // 1280, which Empty reports as nothing to draw.
  const auto clip = [](std::int64_t from, std::int64_t length, LONG limit, LONG* a, LONG* b) {
    *a = static_cast<LONG>(std::clamp<std::int64_t>(from, 0, limit));
    *b = static_cast<LONG>(std::clamp<std::int64_t>(from + length, 0, limit));
  };
  clip(c.x, c.width, targetWidth, &c.inside.left, &c.inside.right);
  clip(c.y, c.height, targetHeight, &c.inside.top, &c.inside.bottom);
  return c;
}

// Whether every texel of the tile's width x height corner has alpha 255 (an X8R8G8B8 tile is opaque throughout;
// a format of other than 32 bits a texel counts as not opaque).
bool IsOpaqueTile(G3D::CD3DTexture* tile, LONG width, LONG height) {
  if (tile == nullptr) return false;
  const int format = tile->GetFormat();
  if (format == D3DFMT_X8R8G8B8) return true;
  // A tile that cannot be locked counts as not opaque, which merely sends the frame through the
  // general drawing path.
  if (format != D3DFMT_A8R8G8B8 || !tile->Lock()) return false;
  const std::uint8_t* bits = tile->GetBits();
  const int pitch = tile->GetPitch();
  bool opaque = bits != nullptr;
  for (LONG y = 0; opaque && y < height; ++y) {
    // Rows are stepped by the pitch, because a locked surface may hold more bytes a row than its
    // texels need.
    const std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * pitch;
    for (LONG x = 0; x < width; ++x) {
      // A8R8G8B8 lies in memory as blue, green, red, alpha, so the alpha is byte 3 of each texel.
      if (row[4 * x + 3] != 0xFF) {
        opaque = false;
        break;
      }
    }
  }
  // The search leaves its loops by flag and break instead of returning, so that the lock is
  // released on this path whatever was found.
  tile->Unlock();
  return opaque;
}

// Whether the picture's texels are all opaque; the tiles of a large picture may reach past its size, and only
// their part inside it counts.
bool IsOpaque(G3D::ITexture* texture) {
  const SIZE tiles = texture->GetTileCount();
  const SIZE size = texture->GetSize();
  LONG top = 0;
  for (int row = 0; row < tiles.cy; ++row) {
    LONG left = 0;
    const LONG height = texture->GetTileSize(0, row).cy;
    for (int column = 0; column < tiles.cx; ++column) {
      const LONG width = texture->GetTileSize(column, row).cx;
      // With a picture 300 wide in tiles of 256, the second tile is tested over 300 - 256 = 44
      // columns; its padding would otherwise make an opaque picture look transparent.
      if (!IsOpaqueTile(texture->GetTile(column, row), std::min(width, size.cx - left),
                        std::min(height, size.cy - top)))
        return false;
      left += width;
    }
    top += height;
  }
  return true;
}

}  // namespace

void DrawCellInMode(const GameBase::CDivideTexture& cells, int mode, const Matrix4x4& matrix, std::uint32_t colour,
                    int column, int row) {
  switch (mode) {
    case 0: cells.DrawMatrix(matrix, 0.0f, 0.0f, colour, column, row); break;
    case 1: cells.DrawMatrixAdd(matrix, 0.0f, 0.0f, colour, column, row); break;
    case 2: cells.DrawMatrixSub(matrix, 0.0f, 0.0f, colour, column, row); break;
    default: break;
  }
}

// Gets its result by lending the arguments to _World through the layer's own fields and putting
// the old values back afterwards. An early return added in between would leave the layer without
// its config and with a foreign shake offset. Offsets lose their fraction: 10.7 counts as 10.
Matrix4x4 CTalkCgImageAnime::CFrame::UnscaledWorld(double offsetX, double offsetY) {
  CConfigData* kept = config;
  const int keptX = m_ShakeX;
  const int keptY = m_ShakeY;
  config = nullptr;  // a screen 1280 wide (no scaling) with its effects on: the offset below is added
  m_ShakeX = Saturate(offsetX);
  m_ShakeY = Saturate(offsetY);
  float scale = 1.0f;
  const Matrix4x4 world = _World(&scale);
  config = kept;
  m_ShakeX = keptX;
  m_ShakeY = keptY;
  return world;
}

// The cheap state tests come first and the matrix is built last. The brightness product is an
// integer division, so only a full result passes: 255 * 255 / 255 is 255, while 254 * 255 / 255 is
// 254 and refuses the direct draw.
bool CTalkCgImageAnime::CFrame::DrawsTexelsAt(int x, int y) {
  if (!m_bOpaque || m_pTexture == nullptr || m_State != 2 || IsWave() || GetBlur() != 0 || GetDrawMode() != 0 ||
      GetBright() * opacity / 255 != 255)
    return false;
  if (config != nullptr && config->GetScreenWidth() != kCgImageAnimeBaseWidth) return false;
  float scale = 1.0f;
  const Matrix4x4 world = _World(&scale);
  Matrix4x4 placed;
  Base::Math::MatrixTranslation(placed, static_cast<float>(x), static_cast<float>(y), 0.0f);
  return scale == 1.0f && Base::Math::MatrixEquals(world, placed);
}

CTalkCgImageAnime::~CTalkCgImageAnime() { Unload(); }

// Relies on Create storing no null frame. Before a strip is loaded there is nothing to visit, so a
// property set then is lost rather than kept for later.
template <class Fn>
void CTalkCgImageAnime::_ForEach(Fn fn) {
  for (const auto& frame : m_Frames) fn(*frame);
}

// The old animation is dropped before the new file is tried, so a failure leaves the object
// unloaded. The cell width is a whole division: a strip 1000 wide in 3 frames gives cells of 333
// and leaves one column over. A strip with fewer columns than frames is refused, as its cells
// would have no width.
bool CTalkCgImageAnime::Create(const std::string& fileName, int frameCount, bool crossFade) {
  Unload();
  const int count = std::max(frameCount, 1);
  G3D::CTextureMulti strip;
  if (!strip.LoadFromFile(fileName.c_str(), kCgImageAnimeFormatA8R8G8B8, kCgImageAnimePoolManaged, true)) return false;
  const SIZE size = strip.GetSize();
  if (size.cx / count < 1 || size.cy < 1) {
    DebugPrintOnce(Base::FileSubject(fileName), "CTalkCgImageAnime::Create() コマ数が画像の幅を超えています(%d):%s", frameCount,
                   fileName.c_str());
    return false;
  }
  for (int i = 0; i < count; ++i) {
    auto frame = std::make_unique<CFrame>();
    // The pointers are copied here, so a config or manager assigned to the animation after Create
    // does not reach its frames.
    frame->config = config;
    frame->manager = manager;
    frame->Create(size.cx / count, size.cy);  // a frame whose texture cannot be made stays, drawing nothing
    m_Frames.push_back(std::move(frame));
  }
  m_FileName = fileName;
  m_FrameCount = count;
  m_bCrossFade = crossFade;
  m_Current = 0;
  // The first run of the counter has a fixed step; a speed set later reaches the counter when this
  // run ends and Update sets it anew.
  m_Counter.Set(0, 255, 1);
  // Must follow the assignment of m_FrameCount, from which the cell width is worked out.
  _FillFrames(&strip);
  return true;
}

// Serves both the first load and a device reset, so it takes the cell width from the strip it is
// given. In a strip 1200 wide with 4 frames, frame 2 receives columns 600 to 899.
void CTalkCgImageAnime::_FillFrames(G3D::ITexture* strip) {
  const SIZE size = strip->GetSize();
  const int width = size.cx / std::max(m_FrameCount, 1);
  for (int i = 0; i < static_cast<int>(m_Frames.size()); ++i) {
    G3D::ITexture* texture = m_Frames[static_cast<std::size_t>(i)]->GetTexture();
    if (texture == nullptr) continue;
    texture->Fill(0);
    texture->CopyFromTexture(strip, 0, 0, i * width, 0, width, size.cy);
    // Tested after the copy, because the flag describes the texels now in the texture and decides
    // whether the direct fade may be used.
    m_Frames[static_cast<std::size_t>(i)]->SetOpaque(IsOpaque(texture));
  }
}

// Speed, shake offset and the direct-fade switch are kept, so they carry over to the next Create.
void CTalkCgImageAnime::Unload() {
  m_Frames.clear();
  m_FileName.clear();
  m_FrameCount = 0;
  m_bCrossFade = false;
  m_Current = 0;
}

void CTalkCgImageAnime::SetFrameSpeed(int speed) { m_Speed = speed == 0 ? 1 : speed; }

// Every frame is updated, not just the visible one, so that motions and fades run in step and a
// change of frame does not jump.
void CTalkCgImageAnime::Update() {
  _ForEach([](CFrame& f) { f.Update(); });
  if (IsLoaded()) {
    const int count = static_cast<int>(m_Frames.size());
    if (m_Speed <= 1) {
      m_Counter.Next();
      if (m_Counter.IsEnd()) {
        m_Current = (m_Current + 1) % count;
        // The lower bound keeps out INT_MIN, whose magnitude does not fit in an int when the sign
        // is turned.
        m_Counter.Set(0, 255, std::max(m_Speed, -INT_MAX));  // -k: k updates a frame
      }
    } else {
      // The speed is reduced before the addition so that the sum cannot overflow. With 5 frames,
      // current 4 and speed 7, the step is 2 and the next frame is (4 + 2) % 5 = 1.
      m_Current = (m_Current + m_Speed % count) % count;
    }
  }
  UpdateInfoAnime();
}

void CTalkCgImageAnime::Draw() {
  if (!IsLoaded()) return;
  const bool effects = config == nullptr || config->GetSetting(Setting::kEffects) != 0;
  CFrame& shown = *m_Frames[effects ? static_cast<std::size_t>(m_Current) : 0];
  // A cross-fade that returns false has drawn nothing yet, so the plain draw below does not put
  // the picture down twice.
  if (effects && m_bCrossFade && m_Speed <= 1 && _DrawCrossFade()) return;
  shown.SetShakeOffset(m_ShakeX, m_ShakeY);
  shown.Draw();
}

bool CTalkCgImageAnime::_DrawCrossFade() {
  // The previous frame is drawn as it stands; the current one is drawn into a render texture over a copy of the
  // picture behind it, which is then laid over the screen with the fade value as its alpha: the picture blends
  // from "previous frame over the background" to "current frame over the background".
  G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice();
  if (device == nullptr) return false;
  G3D::CD3DSurface target, depth;
  if (!target.Attach(device->GetRenderTargetSurface())) return false;
  D3DSURFACE_DESC desc{};
  target.GetDesc(&desc);
  const float scale =
      static_cast<float>(config != nullptr ? config->GetScreenWidth() : kCgImageAnimeBaseWidth) / static_cast<float>(kCgImageAnimeBaseWidth);
  const std::size_t count = m_Frames.size();
  // Adding count before taking 1 away keeps the unsigned value from wrapping at frame 0: with 4
  // frames, (0 + 4 - 1) % 4 is 3. With a single frame, previous and current are the same object.
  CFrame& previous = *m_Frames[(static_cast<std::size_t>(m_Current) + count - 1) % count];
  CFrame& current = *m_Frames[static_cast<std::size_t>(m_Current)];

  int x = 0, y = 0, width = 0, height = 0;
  current.GetPos(&x, &y);
  current.GetSize(&width, &height);
  const Capture c = CgImageAnimePlace(static_cast<double>(x) + m_ShakeX, static_cast<double>(y) + m_ShakeY, width, height, scale,
                          static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height));
  // White leaves the texture's colours as they are and the top byte carries the fade: a counter
  // value of 128 gives 0x80FFFFFF.
  const std::uint32_t fade = (static_cast<std::uint32_t>(std::clamp(m_Counter.GetValue(), 0, 255)) << 24) | 0xFFFFFFu;
  // The render texture would hold the current frame's texels over all of its rectangle (the frame covers it and
  // hides the copied background), and it is laid over the screen the same way as the frame's own texture: a
  // target of 32 bits a pixel stores those texels unchanged.
  current.SetShakeOffset(m_ShakeX, m_ShakeY);
  if (m_bDirectFade && (desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) &&
      current.DrawsTexelsAt(c.x, c.y)) {
    // The previous frame likewise, when it too lands texel for pixel (its filtered draw gives the same pixels).
    previous.SetShakeOffset(m_ShakeX, m_ShakeY);
    if (previous.DrawsTexelsAt(c.x, c.y))
      previous.GetTexture()->Draw(static_cast<float>(c.x), static_cast<float>(c.y), 0xFFFFFFFFu);
    else
      previous.Draw();
    current.GetTexture()->Draw(static_cast<float>(c.x), static_cast<float>(c.y), fade);
    return true;
  }
  G3D::CD3DTexture* texture = nullptr;
  // A frame wholly outside the target needs no texture, and only the previous one is drawn. For a
  // frame at x -50 the visible part starts at 0, so the copied background begins at column 50 of
  // the texture.
  if (c.width > 0 && c.height > 0 && !c.Empty()) {
    texture = device->CreatePoolTexture(static_cast<std::int32_t>(desc.Format), true, c.width, c.height);
    if (texture == nullptr) return false;  // the pool's line; drawn without the fade
    // The picture behind the frame (the part inside the target; the rest lies off the target anyway), then the
    // frame over it at the texture's corner.
    texture->CopyFromD3DSurface(&target, c.inside.left - c.x, c.inside.top - c.y, c.inside.left, c.inside.top,
                                c.inside.right - c.inside.left, c.inside.bottom - c.inside.top);
    // The depth buffer and viewport are fetched before the target is switched, because they are
    // needed to put the device back.
    depth.Attach(device->GetRenderZBufferSurface());
    const G3D::CD3DViewport keptViewport = device->GetViewport();
    device->SetRenderTargetTexture(texture);
    G3D::CD3DViewport viewport;
    viewport.Width = static_cast<DWORD>(c.width);
    viewport.Height = static_cast<DWORD>(c.height);
    // Set after the target, as Direct3D 9 resets the viewport to the whole surface when the render
    // target changes; the restore below keeps the same order.
    device->SetViewport(&viewport);
    const int bright = current.GetBright();
    // The frame goes to the texture's corner without shake, because c.x and c.y already hold both
    // and are applied when the texture is laid on the screen.
    current.SetShakeOffset(0, 0);
    current.SetPos(0, 0);
    current.Draw();
    current.SetPos(x, y);
    current.SetBright(bright);
    if (depth.IsCreated())
      device->SetRenderTargetAndZBuffer(&target, &depth);
    else
      device->SetRenderTarget(&target);
    device->SetViewport(&keptViewport);
  }
  // Comes after the background was copied, so the copy does not contain the previous frame, and
  // after the target was restored, so this draw reaches the screen. It also sets the shake again
  // where a single frame plays both parts.
  previous.SetShakeOffset(m_ShakeX, m_ShakeY);
  previous.Draw();
  if (texture != nullptr) {
    texture->Draw(static_cast<float>(c.x), static_cast<float>(c.y), fade);
    // No return lies between the texture's creation and this point; one added there would keep the
    // texture from the pool.
    device->ReleasePoolTexture(texture);
  }
  return true;
}

// The frame layers stay, so position, motion and brightness survive the reset and only the texels
// are renewed. If the file cannot be loaded, the textures are left as they are.
void CTalkCgImageAnime::OnResetDevice() {
  if (!IsLoaded()) return;
  G3D::CTextureMulti strip;
  if (strip.LoadFromFile(m_FileName.c_str(), kCgImageAnimeFormatA8R8G8B8, kCgImageAnimePoolManaged, true)) _FillFrames(&strip);
}

// Without a small copy the normal Draw serves as the thumbnail.
bool CTalkCgImageAnime::DrawThumbnail() {
  G3D::CTextureMulti small;
  if (!small.LoadFromFile((std::string(CTalkCgImage::kSmallFolder) + m_FileName).c_str(), kCgImageAnimeFormatA8R8G8B8,
                          kCgImageAnimePoolManaged, false)) {
    Draw();
    return true;
  }
  if (!IsLoaded()) return true;
  GameBase::CDivideTexture cells;
  cells.m_pTexture = &small;
  cells.m_Cols = m_FrameCount;
  cells.m_Rows = 1;
  const SIZE cell = cells.GetCellSize();
  if (cell.cx <= 0 || cell.cy <= 0) return true;
  int width = 0, height = 0;
  GetSize(&width, &height);
  Matrix4x4 cover;
  // Stretches one small cell to the layer's size: a cell of 160 x 120 for a layer of 640 x 480 is
  // scaled by 4 both ways.
  Base::Math::MatrixScaling(cover, static_cast<float>(width) / static_cast<float>(cell.cx),
                            static_cast<float>(height) / static_cast<float>(cell.cy), 1.0f);
  const bool effects = config == nullptr || config->GetSetting(Setting::kEffects) != 0;
  const Matrix4x4 world = m_Frames.front()->UnscaledWorld(effects ? m_ShakeX : 0, effects ? m_ShakeY : 0);
  Matrix4x4 d;
  // The stretch stands first in the product, so the cell reaches full size before the layer's own
  // transform places it.
  Base::Math::MatrixMultiply(d, cover, world);
  const std::uint32_t colour = (static_cast<std::uint32_t>(std::clamp(GetBright(), 0, 255)) << 24) | 0xFFFFFFu;
  DrawCellInMode(cells, GetDrawMode(), d, colour, 0, 0);
  return true;
}

// ---- forwarded properties -----------------------------------------------------------------------------------

void CTalkCgImageAnime::SetPos(int x, int y) { _ForEach([&](CFrame& f) { f.SetPos(x, y); }); }
void CTalkCgImageAnime::SetScale(float sx, float sy, int cx, int cy) {
  _ForEach([&](CFrame& f) { f.SetScale(sx, sy, cx, cy); });
}
void CTalkCgImageAnime::SetRotate(int angle, int cx, int cy) { _ForEach([&](CFrame& f) { f.SetRotate(angle, cx, cy); }); }
void CTalkCgImageAnime::SetMatrix(const Matrix4x4& matrix) { _ForEach([&](CFrame& f) { f.SetMatrix(matrix); }); }
void CTalkCgImageAnime::SetBright(int value) { _ForEach([&](CFrame& f) { f.SetBright(value); }); }
void CTalkCgImageAnime::SetBlur(int value) { _ForEach([&](CFrame& f) { f.SetBlur(value); }); }
void CTalkCgImageAnime::SetDrawMode(int mode) { _ForEach([&](CFrame& f) { f.SetDrawMode(mode); }); }
void CTalkCgImageAnime::SetInMotion(int kind, int time) { _ForEach([&](CFrame& f) { f.SetInMotion(kind, time); }); }
void CTalkCgImageAnime::SetOutMotion(int kind, int time) { _ForEach([&](CFrame& f) { f.SetOutMotion(kind, time); }); }
// Showing and hiding go to all the frames, so whichever becomes current is in the same stage of
// the motion.
void CTalkCgImageAnime::BeginShow() { _ForEach([](CFrame& f) { f.BeginShow(); }); }
void CTalkCgImageAnime::Show() { _ForEach([](CFrame& f) { f.Show(); }); }
void CTalkCgImageAnime::BeginHide() { _ForEach([](CFrame& f) { f.BeginHide(); }); }
void CTalkCgImageAnime::Hide() { _ForEach([](CFrame& f) { f.Hide(); }); }

void CTalkCgImageAnime::GetPos(int* x, int* y) {
  if (IsLoaded()) {
    m_Frames.front()->GetPos(x, y);
    return;
  }
  ITalkCgImageTaskBase::GetPos(x, y);
}
// Unlike GetPos, this leaves the caller's variables untouched when nothing is loaded, so they need
// a value beforehand.
void CTalkCgImageAnime::GetScale(float* sx, float* sy, int* cx, int* cy) {
  if (IsLoaded()) m_Frames.front()->GetScale(sx, sy, cx, cy);
}
void CTalkCgImageAnime::GetRotate(int* angle, int* cx, int* cy) {
  if (IsLoaded()) m_Frames.front()->GetRotate(angle, cx, cy);
}
void CTalkCgImageAnime::GetMatrix(Matrix4x4* matrix) {
  if (IsLoaded()) {
    m_Frames.front()->GetMatrix(matrix);
    return;
  }
  ITalkCgImageTaskBase::GetMatrix(matrix);
}
int CTalkCgImageAnime::GetBright() { return IsLoaded() ? m_Frames.front()->GetBright() : 0; }
int CTalkCgImageAnime::GetBlur() { return IsLoaded() ? m_Frames.front()->GetBlur() : 0; }
int CTalkCgImageAnime::GetDrawMode() { return IsLoaded() ? m_Frames.front()->GetDrawMode() : 0; }
void CTalkCgImageAnime::GetSize(int* width, int* height) {
  if (IsLoaded()) {
    m_Frames.front()->GetSize(width, height);
    return;
  }
  ITalkCgImageTaskBase::GetSize(width, height);
}

// Kept here and not forwarded, because the cross-fade has to draw a frame with and without it.
void CTalkCgImageAnime::SetShakeOffset(int x, int y) {
  m_ShakeX = x;
  m_ShakeY = y;
}
void CTalkCgImageAnime::GetShakeOffset(int* x, int* y) {
  if (x != nullptr) *x = m_ShakeX;
  if (y != nullptr) *y = m_ShakeY;
}

}  // namespace VaduZiriZOV4er::GameLibrary

// ---- the manager's allocator -------------------------------------------------------------------------------

namespace VaduZiriZOV4er::GameLibrary {

// Config and manager are set before Create, which copies them into the frames. On failure the
// half-built animation is freed with its pointer and the caller gets null.
std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocAnime(const GraphicsData& params,
                                                                      const CgLayerSettings&) {
  auto anime = std::make_unique<CTalkCgImageAnime>();
  anime->config = m_pConfig;
  anime->manager = this;
  if (!anime->Create(params.file, params.animeParam1, params.animeFlag)) {
    LogPictureFailure(params.file);
    return nullptr;
  }
  anime->SetFrameSpeed(params.animeParam2);
  return anime;
}

}  // namespace VaduZiriZOV4er::GameLibrary
