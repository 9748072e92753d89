/*
 * Draws one frame of two transition families from the progress value: a picture that spins and
 * scales as a whole, and a picture broken into tumbling triangles. Both steps first turn progress
 * into a departure t, so one body serves the arriving and the leaving picture. The first builds
 * one matrix and lets the picture draw itself; the second computes screen vertices on the
 * processor and sends them to the device tile by tile. No state is held between calls, so a frame
 * depends on its arguments alone. Each step changes device state before drawing and sets it again
 * afterwards.
 */
#include "transitions/trans3d/trans3d_rotate_zoom.h"

#include "base/math/random.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/quad/quad.h"
#include "graphics3d/texture/texture.h"
#include "transitions/trans3d/trans3d_matrix.h"

#include <cmath>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

constexpr std::uint32_t kTrans3dRotateZoomWhite = 0xFFFFFFFFu;
constexpr int kCell = 64;
constexpr std::uint32_t kTriangleSeed = 32143;

// The departure: 0 with the picture whole in its place, growing as it moves away.
constexpr int Departure(bool newPicture, int progress) { return newPicture ? 1024 - progress : progress; }

}  // namespace

// ---- rotate-zoom ----

template <bool NewPicture, bool Tumbling, bool Fade>
bool CTrans3DRotateZoomBase<NewPicture, Tumbling, Fade>::_DrawStep(CD3DDevice* device, ITexture* picture,
                                                                   int progress) {
  using namespace Trans3DMatrix;
  const int t = Departure(NewPicture, progress);
  const SIZE size = picture->GetSize();
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  // Scale falls linearly with the departure: 1 at t = 0, 0.5 at t = 512 and 0 at t = 1024, where
  // the picture has shrunk to nothing.
  const float zoom = static_cast<float>(1024 - t) / 1024.0f;
  // Two whole turns over the transition, easing along the sine's first quarter.
  const int spin = Math::CSinTable::Entry((1024 - t) / 8) >> 6;
  const Matrix4x4 turn = Tumbling ? Rx(t / 4) * Rz(spin) * Ry(t / 6) : Rz(spin);
  const Matrix4x4 m = AboutCentre(turn, zoom, w, h);
  const std::uint32_t argb = Fade ? Trans3DFadeColor(NewPicture, progress) : kTrans3dRotateZoomWhite;
  if (Tumbling) {
    // Turning about x or y can show the picture's back, which culling would drop.
    device->SetRenderState(D3DCULL_NONE);
    device->EnableZBuffer(false, false);
  }
  device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  picture->DrawMatrixAt(m, 0.0f, 0.0f, argb);
  device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
  if (Tumbling) {
    device->SetRenderState(D3DCULL_CCW);
    device->EnableZBuffer(false, false);
  }
  return true;
}

// The member bodies live in this source file, so each combination the header derives from must be
// instantiated here; a new one without its line fails to link.
template class CTrans3DRotateZoomBase<true, false, false>;
template class CTrans3DRotateZoomBase<true, false, true>;
template class CTrans3DRotateZoomBase<false, false, false>;
template class CTrans3DRotateZoomBase<false, false, true>;
template class CTrans3DRotateZoomBase<true, true, false>;
template class CTrans3DRotateZoomBase<true, true, true>;
template class CTrans3DRotateZoomBase<false, true, false>;
template class CTrans3DRotateZoomBase<false, true, true>;

// ---- triangle-break ----

template <bool NewPicture, bool RandomDirections, bool Fade>
bool CTrans3DTriangleBreakBase<NewPicture, RandomDirections, Fade>::_DrawStep(CD3DDevice* device, ITexture* picture,
                                                                             int progress) {
  using namespace Trans3DMatrix;
  const int t = Departure(NewPicture, progress);
  const SIZE size = picture->GetSize();
  const int w = size.cx, h = size.cy;
  const std::uint32_t argb = Fade ? Trans3DFadeColor(NewPicture, progress) : kTrans3dRotateZoomWhite;
  // Every call draws the same values in the same order, so each triangle keeps its own for the whole run.
  Math::CRandom random;
  random.SetSeed(kTriangleSeed);
  const double halfW = static_cast<double>(w / 2);
  // Radial example: a width of 1024 gives sqrt(2 x 512 x 512), about 724. With random directions,
  // 1024 x 768 gives the diagonal, 1280.
  const float reach = RandomDirections ? static_cast<float>(std::sqrt(double(w) * w + double(h) * h))
                                       : static_cast<float>(std::sqrt(2.0 * halfW * halfW));
  // The two triangles of a cell: corners in the cell and which texture corner each takes (left/right, top/bottom).
  struct Corner {
    float x, y;
    bool right, bottom;
  };
  static constexpr Corner kTriangles[2][3] = {
      {{0, 0, false, false}, {kCell, 0, true, false}, {0, kCell, false, true}},
      {{kCell, 0, true, false}, {kCell, kCell, true, true}, {0, kCell, false, true}},
  };

  // The triangles of consecutive cells of one tile go to the device as one list: the same triangles in the same
  // order as one draw each, so the same pixels, in a draw the device can spread over its row workers.
  std::vector<ScreenTexVertex> list;
  CD3DTexture* listTile = nullptr;
  // Draws the gathered triangles with the tile they belong to, then empties the list. With no tile
  // or no triangles it draws nothing.
  const auto flush = [&] {
    if (listTile && !list.empty())
      listTile->DrawPrimitive(list.data(), sizeof(ScreenTexVertex), ScreenTexVertex::kFVF, D3DPT_TRIANGLELIST,
                              static_cast<UINT>(list.size() / 3));
    list.clear();
  };
  device->SetRenderState(D3DCULL_NONE);
  // Tile index and offset inside that tile, advanced in step with x and y, because a picture may
  // span several textures.
  int tileRow = 0, rowOffset = 0;
  for (int y = 0; y < h; y += kCell) {
    int tileColumn = 0, columnOffset = 0;
    for (int x = 0; x < w; x += kCell) {
      CD3DTexture* tile = picture->GetTile(tileColumn, tileRow);
      const SIZE allocated = picture->GetTileTextureSize(tileColumn, tileRow);
      // Texture coordinates are fractions of the allocated texture, not of the picture part in it:
      // offset 64 in a 256 wide texture gives u from 0.25 to 0.5. The 1.0 avoids dividing by zero.
      const float tw = allocated.cx > 0 ? static_cast<float>(allocated.cx) : 1.0f;
      const float th = allocated.cy > 0 ? static_cast<float>(allocated.cy) : 1.0f;
      const float uLeft = static_cast<float>(columnOffset) / tw, uRight = static_cast<float>(columnOffset + kCell) / tw;
      const float vTop = static_cast<float>(rowOffset) / th, vBottom = static_cast<float>(rowOffset + kCell) / th;
      const int cx = x + kCell / 2, cy = y + kCell / 2;
      // Radial flight: along the line from the centre, cells near it travelling farthest.
      float radialX = 0.0f, radialY = 0.0f;
      if (!RandomDirections) {
        const double dx = cx - w / 2, dy = cy - h / 2;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double direction = dx + 1.0 != 0.0 ? std::atan2(dy, dx + 1.0) : 0.0;
        // At t = 1024 a cell ends about reach from the centre. With reach 724, a cell 45 away
        // travels 679, and half that at t = 512.
        const double distance = (static_cast<double>(reach) - d) * t / 1024.0;
        radialX = static_cast<float>(cx + std::cos(direction) * distance);
        radialY = static_cast<float>(cy + std::sin(direction) * distance);
      }
      for (const auto& triangle : kTriangles) {
        // Separate initialisers fix the order of the calls, which the repeatable sequence relies
        // on.
        const std::uint32_t r1 = random.GenRand(), r2 = random.GenRand(), r3 = random.GenRand();
        // A turn is 512 steps, so this reaches just under four turns about z, and under one about
        // x and y. At t = 512 a remainder of 1000 gives 500 steps; at t = 0 the triangle lies
        // flat.
        const int spinZ = static_cast<int>((static_cast<std::uint32_t>(t) * (r1 % 2048)) / 1024);
        const int spinX = static_cast<int>((static_cast<std::uint32_t>(t) * (r2 % 512)) / 1024);
        const int spinY = static_cast<int>((static_cast<std::uint32_t>(t) * (r3 % 512)) / 1024);
        float moveX = radialX, moveY = radialY;
        if (RandomDirections) {
          const int direction = static_cast<int>(random.GenRand() % 512);
          // The sine's first quarter makes the flight start fast and slow down: t = 512 gives
          // index 64 and about 0.71 of reach, t = 1024 gives index 128 and all of it.
          const float distance = reach * Sin(t / 8);
          moveX = static_cast<float>(cx) + Cos(direction) * distance;
          moveY = static_cast<float>(cy) + Sin(direction) * distance;
        }
        // Factors apply from left to right: the cell's centre goes to the origin, the turns happen
        // there, then the cell moves out. At t = 0 the move is the cell's own centre, so the
        // triangle lands exactly in place.
        const Matrix4x4 m = Tr(-kCell / 2.0f, -kCell / 2.0f) * Rx(spinX) * Rz(spinZ) * RyReversed(spinY) * Tr(moveX, moveY);
        ScreenTexVertex vertices[3];
        for (int i = 0; i < 3; ++i) {
          Math::Vector3 point(triangle[i].x, triangle[i].y, 0.0f);
          TransformCoord3(&point, nullptr, m);
          vertices[i].x = point.x;
          vertices[i].y = point.y;
          // The turned point's depth is dropped, so the tumbling shows as flat foreshortening; rhw
          // 1 marks finished screen coordinates without perspective.
          vertices[i].z = 0.0f;
          vertices[i].rhw = 1.0f;
          vertices[i].diffuse = argb;
          vertices[i].u = triangle[i].right ? uRight : uLeft;
          vertices[i].v = triangle[i].bottom ? vBottom : vTop;
        }
        // Skipped only after the random numbers are drawn, so a missing tile does not shift the
        // values of later triangles.
        if (!tile) continue;
        // Must come before listTile changes, since flush draws with the tile stored there.
        if (tile != listTile) flush();
        listTile = tile;
        list.insert(list.end(), vertices, vertices + 3);
      }
      columnOffset += kCell;
      if (columnOffset >= picture->GetTileSize(tileColumn, tileRow).cx) {
        ++tileColumn;
        columnOffset = 0;
      }
    }
    rowOffset += kCell;
    // The height is read from column 0, so all tiles of a row are taken to be equally tall.
    if (rowOffset >= picture->GetTileSize(0, tileRow).cy) {
      ++tileRow;
      rowOffset = 0;
    }
  }
  // The last tile's triangles are still waiting, as the loop flushes only on a change of tile.
  flush();
  device->SetRenderState(D3DCULL_CCW);
  return true;
}

template class CTrans3DTriangleBreakBase<false, false, false>;
template class CTrans3DTriangleBreakBase<false, false, true>;
template class CTrans3DTriangleBreakBase<true, false, false>;
template class CTrans3DTriangleBreakBase<true, false, true>;
template class CTrans3DTriangleBreakBase<false, true, false>;
template class CTrans3DTriangleBreakBase<false, true, true>;
template class CTrans3DTriangleBreakBase<true, true, false>;
template class CTrans3DTriangleBreakBase<true, true, true>;

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
