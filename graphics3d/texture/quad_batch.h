// CQuadBatch: many small textured quads (grains, drops, sprites) drawn as a few triangle lists, with exactly the
// pixels of drawing them one by one in the order they were added.
//
// Each quad is the four vertices a single draw would make (top-left, top-right, bottom-left, bottom-right, as
// the strip quads of quad.h); the list repeats the strip's two triangles, (0, 1, 2) and (2, 1, 3), so the device
// rasterises the same triangles with the same vertices in the same order. (Only under flat shading would the
// second triangle take its colour from another vertex; nothing in the system draws flat-shaded.)
//
// Quads of one texture tile go into one list, a slot. Blending that depends on the order (the plain and replace
// groups) keeps the order wherever it shows: a quad joins the earliest slot of its tile that comes no earlier
// than every slot holding a quad whose screen box meets its own, and a new slot at the end otherwise. Quads that
// meet are thus drawn in the order they were added; quads that do not meet touch no pixel in common, so their
// order changes nothing. The boxes are tracked on a grid of cells over the viewport (conservative: a cell shared
// counts as meeting). The additive and subtractive groups add each quad's own term to the target, clamped, which
// no order changes: there every tile has one slot, drawn from the top down in strips of rows.
//
// Not thread-safe: one batch per drawing thread (the layers keep one each and draw on the game thread). Draw
// takes each texture's device-first lock per slot, as a single draw does.
#pragma once

#include "base/math/matrix.h"
#include "graphics3d/quad/quad.h"

#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CD3DTexture;
class ITexture;

class CQuadBatch {
 public:
  CQuadBatch() = default;
  CQuadBatch(const CQuadBatch&) = delete;
  CQuadBatch& operator=(const CQuadBatch&) = delete;

  // Starts a batch of the group over the viewport (its cells cover the viewport's pixels); the quads of a
  // batch not drawn are dropped.
  void Begin(BlendGroup group, const D3DVIEWPORT8& viewport);
  // One quad of the tile.
  void Add(CD3DTexture* tile, const ScreenTexVertex quad[4]);
  // The quads texture.Draw…MatrixRectAt(m, x, y, src, argb) of the batch's group would draw, one per tile the
  // source meets; false when the texture is not created (nothing added, as the single draw draws nothing).
  bool AddMatrixRectAt(ITexture& texture, const Math::Matrix4x4& m, float x, float y, const RectF& src,
                       std::uint32_t argb);
  // Draws every slot in order and empties the batch; false when a draw failed.
  bool Draw();

  // Tests: every quad drawn at once by itself as its strip, the way a single draw draws it (the reference the
  // lists are compared with).
  static void SetOneByOne(bool on);

  std::size_t GetQuadCount() const { return m_Quads; }
  // Draws the last Draw made (one per slot).
  std::size_t GetDrawCount() const { return m_Draws; }

 private:
  struct Slot {
    CD3DTexture* tile = nullptr;
    std::vector<ScreenTexVertex> vertices;
  };
  struct TileSlots {
    CD3DTexture* tile = nullptr;
    std::vector<std::int32_t> slots;  // ascending
  };
  bool _Ordered() const { return m_Group == BlendGroup::kPlain || m_Group == BlendGroup::kReplace; }
  // The cells of the quad's screen box (the whole grid for a quad that has no finite box).
  void _Cells(const ScreenTexVertex quad[4], int* left, int* top, int* right, int* bottom) const;
  TileSlots& _SlotsOf(CD3DTexture* tile);
  // The group's primitive draw of the tile.
  bool _DrawPrimitive(CD3DTexture* tile, const ScreenTexVertex* vertices, D3DPRIMITIVETYPE type, UINT count);
  // An order-free slot: its quads by their tops, a draw per strip of rows.
  bool _DrawStrips(Slot& slot);

  BlendGroup m_Group = BlendGroup::kPlain;
  std::vector<Slot> m_Slots;
  std::size_t m_Used = 0;  // slots in use (the vectors of the others keep their storage)
  std::vector<TileSlots> m_Tiles;
  std::vector<std::int32_t> m_Cells;  // per cell: the last slot a quad meeting it went to, -1 none
  std::int32_t m_OriginX = 0;
  std::int32_t m_OriginY = 0;
  std::int32_t m_Columns = 0;
  std::int32_t m_Rows = 0;
  std::size_t m_Quads = 0;
  std::size_t m_Draws = 0;
  std::vector<std::uint32_t> m_Order;  // scratch of the strips
  std::vector<float> m_Tops;
  std::vector<ScreenTexVertex> m_Strip;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
