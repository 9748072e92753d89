// The default operations of ITexture: the tile walk behind the fills, the four draw groups and the copies.
#include "graphics3d/texture/texture.h"

#include "graphics2d/surface/pixel_format.h"
#include "graphics3d/texture/d3d_surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

// Visits the tiles row by row, each row column by column, with the tile's origin and size; rows advance by the
// height of the row's first tile. fn returns false for a part that failed; the walk goes on and reports it.
template <class SizeFn, class Fn>
bool WalkTiles(ITexture* texture, SizeFn size, Fn fn) {
  // The caller supplies the cell size because the walks measure tiles differently: fills and draws
  // use GetTileSize, copies in use the tile's own size and copies out use GetTileTextureSize. With
  // columns of 256 and 44 and a first row 256 high, fn gets the origins (0, 0), (256, 0), (0, 256)
  // and (256, 256). An empty grid returns true.
  const SIZE count = texture->GetTileCount();
  bool ok = true;
  int ty = 0;
  for (int row = 0; row < count.cy; ++row) {
    int tx = 0;
    for (int column = 0; column < count.cx; ++column) {
      const SIZE s = size(column, row);
      // The tile pointer is passed on untested. The callbacks in this file skip a null tile and
      // return true, so a gap in the grid does not count as a failure.
      if (!fn(texture->GetTile(column, row), tx, ty, s)) ok = false;
      tx += s.cx;
    }
    ty += size(0, row).cy;
  }
  return ok;
}

// The part of an integer rectangle inside a tile, in picture coordinates; false when empty.
bool TilePart(const RECT& r, int tx, int ty, SIZE s, RECT* part) {
  // Right and bottom are exclusive, so rectangles that merely touch have no part. A rectangle from
  // 200 to 300 meets a tile from 256 to 512 in 256 to 300. part is written even when the result is
  // false and holds nothing usable then.
  part->left = std::max<LONG>(r.left, tx);
  part->top = std::max<LONG>(r.top, ty);
  part->right = std::min<LONG>(r.right, tx + s.cx);
  part->bottom = std::min<LONG>(r.bottom, ty + s.cy);
  return part->right > part->left && part->bottom > part->top;
}

using StretchFn = bool (CD3DTexture::*)(const RectF&, const RectF&, std::uint32_t);
using MatrixCenterFn = bool (CD3DTexture::*)(const Math::Matrix4x4&, const RectF&, const RectF&, std::uint32_t,
                                             float, float);
// Indexed by the numeric value of BlendGroup, here and in kMatrixCenter, so the entries must stay
// in the order of that enum.
constexpr StretchFn kStretch[] = {&CD3DTexture::DrawStretch, &CD3DTexture::DrawAddStretch,
                                  &CD3DTexture::DrawSubStretch, &CD3DTexture::DrawReplaceStretch};
// The centred forms are used because each tile has to be transformed about the centre of the whole
// picture; about its own centre the tiles would drift apart.
constexpr MatrixCenterFn kMatrixCenter[] = {&CD3DTexture::DrawMatrixCenter, &CD3DTexture::DrawAddMatrixCenter,
                                            &CD3DTexture::DrawSubMatrixCenter,
                                            &CD3DTexture::DrawReplaceMatrixCenter};

// The destination of an unscaled draw: x = 10 with a source from 32 to 96 gives 10 to 74.
RectF At(float x, float y, const RectF& src) {
  return RectF{x, y, x + (src.right - src.left), y + (src.bottom - src.top)};
}

}  // namespace

// A texture that is not managed, or whose class does not also derive from IRestore3DResource, is
// passed over silently. The cast goes by the dynamic type, so a call made while the ITexture base
// is still being constructed would not find the interface.
void ITexture::_RegisterRestore() {
  if (!IsManaged()) return;
  if (auto* resource = dynamic_cast<IRestore3DResource*>(this)) CRestore3DResourceManager::Register(resource);
}

// m_ColorKey is left as it was set; the rounding is done at each call for the format the texture
// has at that moment.
std::uint32_t ITexture::GetColorKey() {
  return Graphics2D::QuantizeColorKey(static_cast<int>(GetFormat()), m_ColorKey);
}

RectF ITexture::_WholeSource() {
  const SIZE s = GetSize();
  return RectF{0.0f, 0.0f, static_cast<float>(s.cx), static_cast<float>(s.cy)};
}

// ---- fills ----

bool ITexture::FillRect(std::uint32_t argb, const RECT& rect) {
  // rect is in picture coordinates and may reach past the picture, since it is cut to each tile. A
  // rectangle that meets no tile succeeds without filling anything.
  if (!IsCreated()) return false;
  return WalkTiles(this, [this](int c, int r) { return GetTileSize(c, r); },
                   [&](CD3DTexture* tile, int tx, int ty, SIZE s) {
                     RECT part;
                     if (!tile || !TilePart(rect, tx, ty, s, &part)) return true;
                     // Shifted to the tile's own origin: for a tile at 256, the part 256 to 300
                     // becomes 0 to 44.
                     const RECT local{part.left - tx, part.top - ty, part.right - tx, part.bottom - ty};
                     return tile->FillRect(argb, local);
                   });
}

bool ITexture::Clear() { return Fill(0); }

bool ITexture::Fill(std::uint32_t argb) {
  const SIZE s = GetSize();
  return FillRect(argb, RECT{0, 0, s.cx, s.cy});
}

// ---- drawing ----

template <class DrawFn>
bool ITexture::_Clipped(const RECT& clip, DrawFn draw) {
  // The unclipped form arrives as draw, so a Clip form differs from its partner by this wrapper
  // alone. The test comes first, so that no clip is set up for a texture that is not created.
  if (!IsCreated()) return false;
  return DrawInsideClip(GetDevice(), clip, draw);
}

namespace {
// The parts of a source rectangle in each tile (sizes from GetTileSize), each with its share of the
// destination; fn(tile, destination part, source part in tile coordinates, tile origin x, y).
template <class PartFn>
bool WalkDrawParts(ITexture* texture, const RectF& dst, const RectF& src, PartFn fn) {
  const float srcW = src.right - src.left, srcH = src.bottom - src.top;
  // Written as a negated comparison so that a NaN extent ends here too, together with a reversed
  // source.
  if (!(srcW > 0.0f) || !(srcH > 0.0f)) return true;  // no parts, nothing divided by zero
  // Destination units per source texel. A mirrored destination makes a factor negative, and the
  // parts then come out mirrored and in reverse order along that axis.
  const float kx = (dst.right - dst.left) / srcW, ky = (dst.bottom - dst.top) / srcH;
  return WalkTiles(texture, [texture](int c, int r) { return texture->GetTileSize(c, r); },
                   [&](CD3DTexture* tile, int tx, int ty, SIZE s) {
                     const float fx = static_cast<float>(tx), fy = static_cast<float>(ty);
                     const float left = std::max(fx, src.left);
                     const float top = std::max(fy, src.top);
                     const float right = std::min(fx + static_cast<float>(s.cx), src.right);
                     const float bottom = std::min(fy + static_cast<float>(s.cy), src.bottom);
                     // A tile outside the source is skipped as a success, so the walk reports
                     // false only when fn itself did.
                     if (!tile || !(right > left) || !(bottom > top)) return true;
                     RectF part;
                     // Source 0 to 300 onto destination 100 to 700 has the factor 2. The tile at
                     // 256, 44 wide, then gets 100 + 256 x 2 = 612 as its left edge and 612 + 88 =
                     // 700 as its right, with 0 to 44 as its local source.
                     part.left = dst.left + (left - src.left) * kx;
                     part.top = dst.top + (top - src.top) * ky;
                     part.right = part.left + (right - left) * kx;
                     part.bottom = part.top + (bottom - top) * ky;
                     return fn(tile, part, RectF{left - fx, top - fy, right - fx, bottom - fy}, fx, fy);
                   });
}
}  // namespace

namespace {
// A tile's share [first, end) of the pixels between the viewport's limits along one axis, from the screen
// positions a and b of its part's two edges (either order): with the quads' -0.5 offset and the top-left rule,
// the pixels whose centres c have lo - 0.5 <= c < hi - 0.5. An edge of the whole picture (outer) is left to
// the quad itself, which the rasteriser places by its own rules.
void TileShare(double a, bool aOuter, double b, bool bOuter, LONG limitLo, LONG limitHi, LONG* first, LONG* end) {
  constexpr double kFar = 1 << 30;  // far beyond any target; keeps the conversion defined
  // A mirrored picture has its edges the other way round; the outer flags must travel with their
  // edges, or the wrong side would be opened up to the viewport limit.
  if (b < a) {
    std::swap(a, b);
    std::swap(aOuter, bOuter);
  }
  *first = aOuter ? limitLo : std::max(limitLo, static_cast<LONG>(std::ceil(std::clamp(a - 0.5, -kFar, kFar))));
  *end = bOuter ? limitHi : std::min(limitHi, static_cast<LONG>(std::ceil(std::clamp(b - 0.5, -kFar, kFar))));
}
}  // namespace

// Chooses between two ways of drawing: plain parts for a single tile, and the whole picture's quad
// seen through a viewport per tile for several. The second changes device state for the length of
// the walk and puts it back before returning.
bool ITexture::_DrawStretch(BlendGroup group, const RectF& dst, const RectF& src, std::uint32_t argb) {
  if (!IsCreated()) return false;
  const StretchFn draw = kStretch[static_cast<int>(group)];
  const SIZE count = GetTileCount();
  CD3DDevice* device = GetDevice();
  // A single tile has no inner seams to protect, and without a device there is no viewport to
  // narrow, so both cases draw their parts directly.
  if (count.cx * count.cy <= 1 || device == nullptr) {
    return WalkDrawParts(this, dst, src, [&](CD3DTexture* tile, const RectF& part, const RectF& local, float, float) {
      return (tile->*draw)(part, local, argb);
    });
  }
  // Every tile draws the quad of the whole picture, its texture coordinates moved into the tile, inside a
  // viewport of the pixels whose samples fall into the tile. Each pixel thus samples through the whole
  // picture's mapping, as one texture would; a part placed at its own fractional position would be snapped
  // by the rasteriser and sample a neighbouring texel now and then.
  const double kx = (double(dst.right) - dst.left) / (double(src.right) - src.left);
  const double ky = (double(dst.bottom) - dst.top) / (double(src.bottom) - src.top);
  // Each tile's viewport is derived from this copy and not from the device's current one, which
  // the previous tile has already narrowed.
  const CD3DViewport saved = device->GetViewport();
  const bool drawn = WalkDrawParts(this, dst, src, [&](CD3DTexture* tile, const RectF&, const RectF& local, float fx,
                                                       float fy) {
    // Adding the tile's origin turns the local part back into picture coordinates, the ones that
    // dst and src are related by.
    const RectF part{local.left + fx, local.top + fy, local.right + fx, local.bottom + fy};
    // Maps a source position to the screen. An empty source would make kx or ky useless, but
    // WalkDrawParts then hands over no part and these are not called.
    const auto atX = [&](float u) { return double(dst.left) + (double(u) - src.left) * kx; };
    const auto atY = [&](float v) { return double(dst.top) + (double(v) - src.top) * ky; };
    RECT pixels;
    // With source 0 to 300 on destination 100 to 700 and a seam at 256, the seam falls on 612 and
    // rounds to ceil(611.5) = 612. The first tile gets the pixels from the viewport's left limit
    // up to 612, the second those from 612 to the right limit. Both round the same position, so no
    // pixel is missed or drawn twice, which would show under blending.
    TileShare(atX(part.left), part.left <= src.left, atX(part.right), part.right >= src.right,
              static_cast<LONG>(saved.X), static_cast<LONG>(saved.X + saved.Width), &pixels.left, &pixels.right);
    TileShare(atY(part.top), part.top <= src.top, atY(part.bottom), part.bottom >= src.bottom,
              static_cast<LONG>(saved.Y), static_cast<LONG>(saved.Y + saved.Height), &pixels.top, &pixels.bottom);
    // A tile squeezed below one pixel, or lying outside the viewport, has nothing to draw; this is
    // a success, and an empty viewport is not passed to the device.
    if (pixels.right <= pixels.left || pixels.bottom <= pixels.top) return true;
    CD3DViewport viewport = saved;
    viewport.X = static_cast<DWORD>(pixels.left);
    viewport.Y = static_cast<DWORD>(pixels.top);
    viewport.Width = static_cast<DWORD>(pixels.right - pixels.left);
    viewport.Height = static_cast<DWORD>(pixels.bottom - pixels.top);
    device->SetViewport(&viewport);
    // The source is the whole picture's, moved by the tile's origin, so it can reach outside the
    // tile: for the tile at 256 in the example it runs from -256 to 44. The narrowed viewport cuts
    // off the pixels that would sample out there.
    return (tile->*draw)(dst, RectF{src.left - fx, src.top - fy, src.right - fx, src.bottom - fy}, argb);
  });
  // The walk goes on after a failed tile and ends here either way, so the viewport is also
  // restored when drawing failed.
  device->SetViewport(&saved);
  return drawn;
}

// Draws count pairs of rectangles in the plain group with one colour. On a single tile they become
// one triangle list; dst and src must both hold count elements.
bool ITexture::DrawStretchList(const RectF* dst, const RectF* src, std::size_t count, std::uint32_t argb) {
  if (!IsCreated()) return false;
  const SIZE tiles = GetTileCount();
  CD3DTexture* tile = tiles.cx == 1 && tiles.cy == 1 ? GetTile(0, 0) : nullptr;
  // One list can only use one texture, so a picture of several tiles falls back to separate
  // stretches. Each is attempted even after an earlier one failed.
  if (tile == nullptr || GetDevice() == nullptr) {
    bool drawn = true;
    for (std::size_t i = 0; i < count; ++i) drawn = DrawStretch(dst[i], src[i], argb) && drawn;
    return drawn;
  }
  SIZE allocated{};
  // Read once for the whole list, since all quads sample this one tile.
  tile->GetTextureSize(&allocated);
  // Each part's quad as its strip draws it: triangles (0, 1, 2) and (2, 1, 3), the second reversed to keep the
  // winding (its flat-shading vertex differs, but all four carry the one colour).
  std::vector<ScreenTexVertex> list;
  // An upper bound: a single tile yields at most one part per rectangle, and a source that misses
  // the tile adds nothing.
  list.reserve(count * 6);
  for (std::size_t i = 0; i < count; ++i)
    WalkDrawParts(this, dst[i], src[i], [&](CD3DTexture*, const RectF& part, const RectF& local, float, float) {
      ScreenTexVertex quad[4];
      BuildStretchQuad(quad, part, local, argb, float(allocated.cx), float(allocated.cy));
      // The rectangles enter the list in their given order, so where they overlap a later one is
      // drawn over an earlier one.
      for (const int k : {0, 1, 2, 2, 1, 3}) list.push_back(quad[k]);
      return true;
    });
  // Nothing met the picture. That counts as drawn and keeps a draw of zero primitives from being
  // issued.
  if (list.empty()) return true;
  return tile->DrawPrimitive(list.data(), sizeof(ScreenTexVertex), ScreenTexVertex::kFVF, D3DPT_TRIANGLELIST,
                             static_cast<UINT>(list.size() / 3));
}

// Builds the quads of a plain unscaled matrix draw but passes them to a callback instead of
// drawing them; CQuadBatch::AddMatrixRectAt gathers its quads this way. The result says whether
// the texture was created, not whether a quad came out.
bool ForEachMatrixRectAtQuad(ITexture& texture, const Math::Matrix4x4& m, float x, float y, const RectF& src,
                             std::uint32_t argb,
                             void (*quad)(void* context, CD3DTexture* tile, const ScreenTexVertex vertices[4]),
                             void* context) {
  if (!texture.IsCreated()) return false;
  // DrawMatrixRectAt's path: DrawMatrix at At(x, y, src) through the picture's centre, cut into tile parts,
  // each built by its tile's DrawMatrixCenter.
  const SIZE s = texture.GetSize();
  // Taken from the whole picture, not from src or the tile: a picture of 300 x 200 uses (150, 100)
  // for each of its tiles, even when src is a small corner of it.
  const float centerX = static_cast<float>(s.cx) * 0.5f, centerY = static_cast<float>(s.cy) * 0.5f;
  WalkDrawParts(&texture, At(x, y, src), src, [&](CD3DTexture* tile, const RectF& part, const RectF& local, float, float) {
    if (!tile->IsCreated()) return true;
    SIZE allocated{};
    tile->GetTextureSize(&allocated);
    // Lives only for the duration of the callback, so quad must copy the vertices it wants to
    // keep, as CQuadBatch::Add does.
    ScreenTexVertex vertices[4];
    // A part for which no quad can be built is left out, and the walk continues with the next
    // tile.
    if (BuildPerspectiveQuad(vertices, m, part, local, argb, centerX, centerY, float(allocated.cx), float(allocated.cy)))
      quad(context, tile, vertices);
    return true;
  });
  return true;
}

// Each tile draws its own part as a separate quad under the same matrix and centre. The viewport
// is left alone, unlike in _DrawStretch.
bool ITexture::_DrawMatrixCenter(BlendGroup group, const Math::Matrix4x4& matrix, const RectF& dst,
                                 const RectF& src, std::uint32_t argb, float centerX, float centerY) {
  if (!IsCreated()) return false;
  const MatrixCenterFn draw = kMatrixCenter[static_cast<int>(group)];
  return WalkDrawParts(this, dst, src, [&](CD3DTexture* tile, const RectF& part, const RectF& local, float, float) {
    return (tile->*draw)(matrix, part, local, argb, centerX, centerY);
  });
}

// The forms of each group, reduced to the group's stretch or centred matrix draw.
#define ORVANE_G3D_DEFINE_DRAW_FORMS(G, kind)                                                                   \
  bool ITexture::Draw##G##MatrixClip(const Math::Matrix4x4& m, const RectF& dst, const RectF& src,              \
                                     const RECT& clip, std::uint32_t argb) {                                    \
    return _Clipped(clip, [&] { return Draw##G##Matrix(m, dst, src, argb); });                                  \
  }                                                                                                             \
  bool ITexture::Draw##G##Matrix(const Math::Matrix4x4& m, const RectF& dst, const RectF& src,                  \
                                 std::uint32_t argb) {                                                          \
    const SIZE s = GetSize();                                                                                   \
    return _DrawMatrixCenter(BlendGroup::kind, m, dst, src, argb, static_cast<float>(s.cx) * 0.5f,              \
                             static_cast<float>(s.cy) * 0.5f);                                                  \
  }                                                                                                             \
  bool ITexture::Draw##G##MatrixRectAtClip(const Math::Matrix4x4& m, float x, float y, const RectF& src,        \
                                           const RECT& clip, std::uint32_t argb) {                              \
    return _Clipped(clip, [&] { return Draw##G##MatrixRectAt(m, x, y, src, argb); });                           \
  }                                                                                                             \
  bool ITexture::Draw##G##MatrixAtClip(const Math::Matrix4x4& m, float x, float y, const RECT& clip,            \
                                       std::uint32_t argb) {                                                    \
    return Draw##G##MatrixRectAtClip(m, x, y, _WholeSource(), clip, argb);                                      \
  }                                                                                                             \
  bool ITexture::Draw##G##MatrixRectAt(const Math::Matrix4x4& m, float x, float y, const RectF& src,            \
                                       std::uint32_t argb) {                                                    \
    return Draw##G##Matrix(m, At(x, y, src), src, argb);                                                        \
  }                                                                                                             \
  bool ITexture::Draw##G##MatrixAt(const Math::Matrix4x4& m, float x, float y, std::uint32_t argb) {            \
    return Draw##G##MatrixRectAt(m, x, y, _WholeSource(), argb);                                                \
  }                                                                                                             \
  bool ITexture::Draw##G##StretchClip(const RectF& dst, const RectF& src, const RECT& clip, std::uint32_t argb) { \
    return _Clipped(clip, [&] { return Draw##G##Stretch(dst, src, argb); });                                    \
  }                                                                                                             \
  bool ITexture::Draw##G##Stretch(const RectF& dst, const RectF& src, std::uint32_t argb) {                     \
    return _DrawStretch(BlendGroup::kind, dst, src, argb);                                                      \
  }                                                                                                             \
  bool ITexture::Draw##G##RectClip(float x, float y, const RectF& src, const RECT& clip, std::uint32_t argb) {  \
    return _Clipped(clip, [&] { return Draw##G##Rect(x, y, src, argb); });                                      \
  }                                                                                                             \
  bool ITexture::Draw##G##Clip(float x, float y, const RECT& clip, std::uint32_t argb) {                        \
    return Draw##G##RectClip(x, y, _WholeSource(), clip, argb);                                                 \
  }                                                                                                             \
  bool ITexture::Draw##G##Rect(float x, float y, const RectF& src, std::uint32_t argb) {                        \
    return Draw##G##Stretch(At(x, y, src), src, argb);                                                          \
  }                                                                                                             \
  bool ITexture::Draw##G(float x, float y, std::uint32_t argb) { return Draw##G##Rect(x, y, _WholeSource(), argb); }
// Kept apart from the forms above because the replace group is not expanded with it: that group
// has the draws about the picture's centre, but none with a centre passed in.
#define ORVANE_G3D_DEFINE_CENTRE_FORMS(G, kind)                                                                 \
  bool ITexture::Draw##G##MatrixCenterClip(const Math::Matrix4x4& m, const RectF& dst, const RectF& src,        \
                                           const RECT& clip, std::uint32_t argb, float cx, float cy) {          \
    return _Clipped(clip, [&] { return Draw##G##MatrixCenter(m, dst, src, argb, cx, cy); });                    \
  }                                                                                                             \
  bool ITexture::Draw##G##MatrixCenter(const Math::Matrix4x4& m, const RectF& dst, const RectF& src,            \
                                       std::uint32_t argb, float cx, float cy) {                                \
    return _DrawMatrixCenter(BlendGroup::kind, m, dst, src, argb, cx, cy);                                      \
  }
// An empty first argument yields the plain names, so Draw##G##Stretch becomes DrawStretch, and
// with Add it becomes DrawAddStretch. The short forms fill in defaults step by step: DrawAdd calls
// DrawAddRect with the whole source, then DrawAddStretch at scale 1, then _DrawStretch with kAdd.
// A Clip form goes through _Clipped once, at the last clipped step, and continues with the
// unclipped forms.
ORVANE_G3D_DEFINE_CENTRE_FORMS(, kPlain)
ORVANE_G3D_DEFINE_CENTRE_FORMS(Add, kAdd)
ORVANE_G3D_DEFINE_CENTRE_FORMS(Sub, kSub)
ORVANE_G3D_DEFINE_DRAW_FORMS(, kPlain)
ORVANE_G3D_DEFINE_DRAW_FORMS(Add, kAdd)
ORVANE_G3D_DEFINE_DRAW_FORMS(Sub, kSub)
ORVANE_G3D_DEFINE_DRAW_FORMS(Replace, kReplace)
#undef ORVANE_G3D_DEFINE_DRAW_FORMS
#undef ORVANE_G3D_DEFINE_CENTRE_FORMS

// ---- copies into the texture ----

namespace {
// Walks this texture's tiles (their own sizes) over (dstX, dstY, width x height) and hands each part, in tile
// coordinates, with the matching source position to copy.
template <class CopyFn>
bool WalkCopyIn(ITexture* texture, int dstX, int dstY, int srcX, int srcY, int width, int height, CopyFn copy) {
  // The destination rectangle in picture coordinates; the source is known only by its corner,
  // since a copy does not scale.
  const RECT r{dstX, dstY, dstX + width, dstY + height};
  return WalkTiles(texture,
                   [texture](int c, int row) {
                     SIZE s{0, 0};
                     // A missing tile has no size to ask for and counts as 0 x 0.
                     if (CD3DTexture* tile = texture->GetTile(c, row)) tile->GetSize(&s);
                     return s;
                   },
                   [&](CD3DTexture* tile, int tx, int ty, SIZE s) {
                     RECT p;
                     if (!tile || !TilePart(r, tx, ty, s, &p)) return true;
                     // The source position moves by as much as the part lies inside the
                     // destination rectangle. With dstX = 200, srcX = 10 and width = 100, the tile
                     // at 256 gets the part 256 to 300: its local x is 0, the source x is 10 + 56
                     // = 66 and the width is 44.
                     return copy(tile, p.left - tx, p.top - ty, srcX + (p.left - dstX), srcY + (p.top - dstY),
                                 p.right - p.left, p.bottom - p.top);
                   });
}
}  // namespace

bool ITexture::CopyFromD3DSurface(CD3DSurface* source, int dstX, int dstY, int srcX, int srcY, int width,
                                  int height) {
  // A null source fails here, whereas a destination that misses the picture succeeds with nothing
  // copied. If one tile's copy fails the others are still made, so false can leave the picture
  // partly updated.
  if (!IsCreated() || !source) return false;
  return WalkCopyIn(this, dstX, dstY, srcX, srcY, width, height,
                    [source](CD3DTexture* tile, int x, int y, int sx, int sy, int w, int h) {
                      return tile->CopyFromD3DSurface(source, x, y, sx, sy, w, h);
                    });
}

bool ITexture::CopyFromSurface(Graphics2D::ISurface* source, int dstX, int dstY, int srcX, int srcY, int width,
                               int height) {
  if (!IsCreated() || !source) return false;
  // Takes the same route as CopyFromD3DSurface, with each tile copying its part from the 2D
  // surface.
  return WalkCopyIn(this, dstX, dstY, srcX, srcY, width, height,
                    [source](CD3DTexture* tile, int x, int y, int sx, int sy, int w, int h) {
                      return tile->CopyFromSurface(source, x, y, sx, sy, w, h);
                    });
}

bool ITexture::CopyFromD3DTexture(ID3DTexture* source, int dstX, int dstY, int srcX, int srcY, int width,
                                  int height) {
  // AttachSurface stands last in the test, so nothing is attached when an earlier condition fails,
  // and this return needs no DetachSurface.
  if (!IsCreated() || !source || !source->AttachSurface()) return false;
  const bool copied = CopyFromD3DSurface(source->GetD3DSurface(), dstX, dstY, srcX, srcY, width, height);
  // The surface is needed for the whole copy, so the result is stored first and the detach happens
  // whether or not the copy worked.
  source->DetachSurface();
  return copied;
}

// Both pictures may be cut into tiles at different places, so two walks are nested: the outer one
// cuts the rectangle by the source's tiles, the inner one cuts each piece again by the tiles of
// this texture. One tile copy is made for each overlapping pair.
bool ITexture::CopyFromTexture(ITexture* source, int dstX, int dstY, int srcX, int srcY, int width, int height) {
  if (!IsCreated() || !source) return false;
  const RECT s{srcX, srcY, srcX + width, srcY + height};
  return WalkTiles(source,
                   [source](int c, int row) {
                     SIZE size{0, 0};
                     if (CD3DTexture* tile = source->GetTile(c, row)) tile->GetSize(&size);
                     // Rows advance by the grid's own row height.
                     if (c == 0) size.cy = source->GetTileSize(0, row).cy;
                     return size;
                   },
                   [&](CD3DTexture* sourceTile, int sx, int sy, SIZE size) {
                     RECT a;
                     if (!sourceTile || !TilePart(s, sx, sy, size, &a)) return true;
                     // Carries a piece from source to destination coordinates. With srcX = 200,
                     // dstX = 0 and width = 100, a source seam at 256 gives the pieces 0 to 56 and
                     // 56 to 100.
                     const int moveX = dstX - srcX, moveY = dstY - srcY;
                     const RECT d{a.left + moveX, a.top + moveY, a.right + moveX, a.bottom + moveY};
                     // The source corner is passed as (0, 0), so the inner walk reports offsets
                     // from the piece's own corner.
                     return WalkCopyIn(this, d.left, d.top, 0, 0, d.right - d.left, d.bottom - d.top,
                                       [&](CD3DTexture* tile, int x, int y, int offX, int offY, int w, int h) {
                                         // The piece's place inside its source tile plus the inner
                                         // offset. If this texture has a seam at 64, the piece 56
                                         // to 100 is split into 56 to 64 and 64 to 100, read at
                                         // offsets 0 and 8.
                                         return tile->CopyFromD3DTexture(sourceTile, x, y, (a.left - sx) + offX,
                                                                         (a.top - sy) + offY, w, h);
                                       });
                   });
}

// ---- copies out and the pixel read ----

namespace {
// The counterpart of WalkCopyIn: it walks the tiles of the source and gives copy the offset from
// the corner of the requested rectangle first, then the position inside the tile. With srcX = 200
// and width = 100, the tile at 256 has offset 56, tile position 0 and width 44.
template <class CopyFn>
bool WalkCopyOut(ITexture* source, int srcX, int srcY, int width, int height, CopyFn copy) {
  const RECT s{srcX, srcY, srcX + width, srcY + height};
  return WalkTiles(source, [source](int c, int r) { return source->GetTileTextureSize(c, r); },
                   [&](CD3DTexture* tile, int tx, int ty, SIZE size) {
                     RECT a;
                     if (!tile || !TilePart(s, tx, ty, size, &a)) return true;
                     return copy(tile, a.left - srcX, a.top - srcY, a.left - tx, a.top - ty, a.right - a.left,
                                 a.bottom - a.top);
                   });
}
}  // namespace

// Both sides must exist and be created, or nothing is copied. The rectangle is cut to the source's
// tiles, so a part of it beyond the picture leaves the destination as it was there.
bool CopyTextureToSurface(ITexture* source, Graphics2D::ISurface* destination, int dstX, int dstY, int srcX,
                          int srcY, int width, int height) {
  if (!source || !destination || !source->IsCreated() || !destination->IsCreated()) return false;
  return WalkCopyOut(source, srcX, srcY, width, height,
                     [&](CD3DTexture* tile, int offX, int offY, int px, int py, int w, int h) {
                       // The offset keeps the pieces in their places relative to each other,
                       // starting from (dstX, dstY).
                       return CopyD3DTextureToSurface(tile, destination, dstX + offX, dstY + offY, px, py, w, h);
                     });
}

// Cuts the source as CopyTextureToSurface does, but has the destination pull each piece in through
// its own CopyFromD3DTexture.
bool CopyTextureToD3DTexture(ITexture* source, ID3DTexture* destination, int dstX, int dstY, int srcX, int srcY,
                             int width, int height) {
  if (!source || !destination || !source->IsCreated() || !destination->IsCreated()) return false;
  return WalkCopyOut(source, srcX, srcY, width, height,
                     [&](CD3DTexture* tile, int offX, int offY, int px, int py, int w, int h) {
                       return destination->CopyFromD3DTexture(tile, dstX + offX, dstY + offY, px, py, w, h);
                     });
}

// Returns 0 for a null or uncreated texture and for a point outside the picture, so the caller
// cannot tell these from a pixel whose value is 0.
std::uint32_t GetTexturePixel(POINT point, ITexture* texture) {
  if (!texture || !texture->IsCreated()) return 0;
  std::uint32_t colour = 0;
  bool found = false;
  WalkTiles(texture, [texture](int c, int r) { return texture->GetTileSize(c, r); },
            [&](CD3DTexture* tile, int tx, int ty, SIZE s) {
              // WalkTiles has no early exit. After the hit the remaining tiles are still visited,
              // but none of them is read.
              if (found || !tile) return true;
              if (point.x >= tx && point.x < tx + s.cx && point.y >= ty && point.y < ty + s.cy) {
                // The tile expects its own coordinates: the point (260, 10) in a tile at (256, 0)
                // is read at (4, 10).
                colour = tile->GetPixel(point.x - tx, point.y - ty);
                found = true;
              }
              return true;
            });
  return colour;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
