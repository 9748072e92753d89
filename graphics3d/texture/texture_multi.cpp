// CTextureMulti: a picture held as a grid of power-of-two tiles, with its division rule, the repeated edge
// column and row of loaded pictures, and its own rebuild record.
#include "graphics3d/texture/texture.h"

#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/d3d_surface.h"
#include "graphics2d/blit/fill.h"

#include <algorithm>
#include <numeric>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {
// Doubles from 1, so 200 gives 256, an exact power such as 64 stays 64, and anything below 2 gives
// 1. The bound of 1 << 30 keeps the shift from overflowing an int.
int PowerOfTwoAtLeast(int n) {
  int t = 1;
  while (t < n && t < (1 << 30)) t <<= 1;
  return t;
}
}  // namespace

// Covers n with ever smaller powers of two instead of one large tile with much unused space. With
// a limit of 2048, 200 becomes 128, 64 and 32 (224 in all), and 5000 becomes 2048, 2048 and 1024.
// A length below 1 gives an empty list, which _Divide reports as failure.
std::vector<int> CTextureMulti::DivideSide(int n, int limit) {
  std::vector<int> tiles;
  if (n < 1) return tiles;
  const int t = PowerOfTwoAtLeast(n);
  // One tile is enough when the side is short or the waste is under a sixteenth: 250 in 256 wastes
  // 6, less than 16, but 200 would waste 56 and is cut.
  if (t <= limit && (n < 128 || t - n < t / 16)) {
    tiles.push_back(t);
    return tiles;
  }
  int tile = t / 2;
  if (tile > limit) tile = limit;
  if (tile < 32) tile = 32;
  int pos = 0;
  if (tile < n) {
    do {
      tiles.push_back(tile);
      pos += tile;
      // The size is halved only when another tile of the same size would overrun n. The strict
      // comparison below then leaves at least one pixel for the closing tile, so 192 becomes 128
      // and 64 with nothing left over.
      if (pos + tile > n) tile /= 2;
    } while (tile > 0 && pos + tile < n);
  }
  // The rest is rounded up to a power of two, but not below 32: for 200, the last 8 pixels get a
  // 32 tile.
  tiles.push_back(std::max(32, PowerOfTwoAtLeast(n - pos)));
  return tiles;
}

bool CTextureMulti::_Divide(int width, int height, bool* squareOnly, std::vector<int>* columns,
                            std::vector<int>* rows) {
  CD3DDeviceCaps* caps = GetDeviceCaps();
  if (!caps) return false;
  const int limitW = static_cast<int>(std::min<DWORD>(caps->caps.MaxTextureWidth, 2048));
  const int limitH = static_cast<int>(std::min<DWORD>(caps->caps.MaxTextureHeight, 2048));
  if (limitW < 1 || limitH < 1) return false;
  *squareOnly = (caps->caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
  if (*squareOnly) {
    // Square-only devices get equal square tiles, counted by rounding up. For 3000 x 1000 with
    // limits of 2048 the side is 2048, giving two columns and one row.
    const int side = std::min(PowerOfTwoAtLeast(std::max(width, height)), std::min(limitW, limitH));
    columns->assign(static_cast<std::size_t>((width + side - 1) / side), side);
    rows->assign(static_cast<std::size_t>((height + side - 1) / side), side);
  } else {
    *columns = DivideSide(width, limitW);
    *rows = DivideSide(height, limitH);
  }
  return !columns->empty() && !rows->empty();
}

CTextureMulti::~CTextureMulti() { Release(); }

void CTextureMulti::Release() {
  // Also wipes the restore record and the file name, so callers that need either must copy them
  // first. The managed flag and the colour key are left alone and carry over to the next creation.
  CRestore3DResourceManager::Unregister(this);
  for (CD3DTexture* tile : m_Tiles) {
    tile->Release();
    delete tile;
  }
  m_Tiles.clear();
  m_bColourKeyed = false;
  m_bRenderTarget = false;
  m_FileName.clear();
  m_RestoreInfo = MultiTextureRestoreInfo{};
  m_Columns = m_Rows = m_Width = m_Height = m_TextureWidth = m_TextureHeight = 0;
}

D3DFORMAT CTextureMulti::GetFormat() {
  // The first tile answers for the grid, so after a fallback this is the format obtained, not the
  // one asked for.
  return m_Tiles.empty() ? D3DFMT_UNKNOWN : static_cast<D3DFORMAT>(m_Tiles[0]->GetFormat());
}

D3DPOOL CTextureMulti::GetPool() {
  return m_Tiles.empty() ? D3DPOOL_DEFAULT : static_cast<D3DPOOL>(m_Tiles[0]->GetPool());
}

CD3DTexture* CTextureMulti::GetTile(int column, int row) {
  if (column < 0 || column >= m_Columns || row < 0 || row >= m_Rows) return nullptr;
  // Tiles are stored row by row, which is why both creation loops run over rows outside and
  // columns inside.
  const std::size_t index = static_cast<std::size_t>(column + row * m_Columns);
  return index < m_Tiles.size() ? m_Tiles[index] : nullptr;
}

SIZE CTextureMulti::GetTileSize(int column, int row) {
  SIZE s{0, 0};
  if (CD3DTexture* tile = GetTile(column, row)) tile->GetSize(&s);
  return s;
}

SIZE CTextureMulti::GetTileTextureSize(int column, int row) {
  SIZE s{0, 0};
  if (CD3DTexture* tile = GetTile(column, row)) tile->GetTextureSize(&s);
  return s;
}

bool CTextureMulti::Create(int width, int height, int format, int pool, bool renderTarget) {
  Release();
  if (width < 1 || height < 1) return false;
  bool squareOnly = false;
  std::vector<int> columns, rows;
  if (!_Divide(width, height, &squareOnly, &columns, &rows)) return false;
  for (int rowHeight : rows) {
    for (int columnWidth : columns) {
      auto* tile = new CD3DTexture();
      // Tiles are not managed one by one, since the grid as a whole is made again through
      // _Rebuild.
      tile->SetManaged(false);
      if (!tile->Create(columnWidth, rowHeight, format, pool, renderTarget)) {
        // This tile is not in m_Tiles yet, so Release would not free it.
        delete tile;
        Release();
        // A refused 32-bit format restarts the whole grid in A4R4G4B4. That format does not pass
        // this test, so the retry happens at most once.
        if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
          return Create(width, height, D3DFMT_A4R4G4B4, pool, renderTarget);
        return false;
      }
      m_Tiles.push_back(tile);
    }
  }
  m_Columns = static_cast<std::int32_t>(columns.size());
  m_Rows = static_cast<std::int32_t>(rows.size());
  m_Width = width;
  m_Height = height;
  // The sum of the tiles can exceed the picture: a width of 200 has a texture width of 224.
  m_TextureWidth = std::accumulate(columns.begin(), columns.end(), 0);
  m_TextureHeight = std::accumulate(rows.begin(), rows.end(), 0);
  m_bColourKeyed = false;
  m_bRenderTarget = renderTarget;
  m_FileName.clear();
  // Registration comes last, when the grid and its size are complete.
  _RegisterRestore();
  return true;
}

bool CTextureMulti::CreateFromImage(Graphics2D::IImageFile* image, int format, int pool, bool colourKey) {
  Release();
  if (!image || !GetDeviceCaps()) return false;
  // The stored key (the texture is released, so no format quantised it).
  const std::uint32_t key = GetColorKey();
  CD3DSurface picture;
  picture.SetColorKey(key);
  if (!picture.CreateFromImage(image, format, colourKey)) return false;
  SIZE size{0, 0};
  image->GetSize(&size);
  bool squareOnly = false;
  std::vector<int> columns, rows;
  if (size.cx < 1 || size.cy < 1 || !_Divide(size.cx, size.cy, &squareOnly, &columns, &rows)) return false;
  int y = 0;
  for (int th : rows) {
    int x = 0;
    for (int tw : columns) {
      // The part of the tile the picture really fills. In a width of 200 the third tile starts at
      // 192 and is 32 wide, so pw is 8.
      const int pw = std::min(tw, static_cast<int>(size.cx) - x);
      const int ph = std::min(th, static_cast<int>(size.cy) - y);
      auto* tile = new CD3DTexture();
      tile->SetManaged(false);
      // A tile in another format than asked for (the device refused it and the tile fell back): copies need
      // one format, so the picture is uploaded again in the tile's before anything is copied.
      const auto sameFormat = [&](int tileFormat) {
        // The converted picture is kept, so later tiles in the same format need no second upload.
        if (tileFormat == picture.GetFormat()) return true;
        picture.SetColorKey(key);
        return picture.CreateFromImage(image, tileFormat, colourKey);
      };
      bool made = false;
      if (pool != int(D3DPOOL_DEFAULT)) {
        // Cleared, copied and given its edge copies before the device adopts it, with no device lock held.
        made = tile->CreateFilled(tw, th, format, pool,
                                  [&](std::uint8_t* bits, int pitch, int tileFormat, int allocatedW, int allocatedH) {
          const std::uint32_t clear = 0;
          // The format check must come first, because it may replace the picture that is copied
          // below. The clear gives the area beyond the picture a defined value of 0.
          if (!sameFormat(tileFormat) ||
              !Graphics2D::FillSurfaceRect(bits, pitch, nullptr, 0, tileFormat, &clear, SIZE{allocatedW, allocatedH},
                                           RECT{0, 0, allocatedW, allocatedH}) ||
              !CopyD3DSurfaceToBits(&picture, x, y, pw, ph, bits, pitch, tileFormat, allocatedW, allocatedH, 0, 0))
            return false;
          // The copies go just past the picture: in the example above, picture column 199 is
          // repeated in tile column 8. The corner pixel at (pw, ph) is in neither copy and stays
          // 0.
          if (!squareOnly) {
            // The picture's last column and row once more beyond it, so that filtering at the edge finds them.
            if (pw < tw)
              CopyD3DSurfaceToBits(&picture, x + pw - 1, y, 1, ph, bits, pitch, tileFormat, allocatedW, allocatedH, pw, 0);
            if (ph < th)
              CopyD3DSurfaceToBits(&picture, x, y + ph - 1, pw, 1, bits, pitch, tileFormat, allocatedW, allocatedH, 0, ph);
          }
          return true;
        });
      } else {
        // The same steps on a finished tile for the default pool. Mind the argument order:
        // CopyFromD3DSurface takes the destination position before the source position,
        // CopyD3DSurfaceToBits takes it last.
        made = tile->Create(tw, th, format, pool, false) && sameFormat(tile->GetFormat()) && tile->Fill(0) &&
               tile->CopyFromD3DSurface(&picture, 0, 0, x, y, pw, ph);
        if (made && !squareOnly) {
          // The picture's last column and row once more beyond it, so that filtering at the edge finds them.
          if (pw < tw) tile->CopyFromD3DSurface(&picture, pw, 0, x + pw - 1, y, 1, ph);
          if (ph < th) tile->CopyFromD3DSurface(&picture, 0, ph, x, y + ph - 1, pw, 1);
        }
      }
      if (!made) {
        delete tile;
        Release();
        if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
          return CreateFromImage(image, D3DFMT_A4R4G4B4, pool, colourKey);
        return false;
      }
      m_Tiles.push_back(tile);
      // Advances by the tile's length, not by pw; the two differ only in the last column.
      x += tw;
    }
    y += th;
  }
  m_Columns = static_cast<std::int32_t>(columns.size());
  m_Rows = static_cast<std::int32_t>(rows.size());
  m_Width = size.cx;
  m_Height = size.cy;
  m_TextureWidth = std::accumulate(columns.begin(), columns.end(), 0);
  m_TextureHeight = std::accumulate(rows.begin(), rows.end(), 0);
  m_bColourKeyed = colourKey;
  m_bRenderTarget = false;
  // A non-empty name makes _Rebuild load the file again; with an empty one it goes through Create.
  m_FileName = image->GetFileName();
  _RegisterRestore();
  return true;
}

bool CTextureMulti::LoadFromFile(const char* fileName, int format, int pool, bool colourKey) {
  Graphics2D::CImageFile image;
  // The file is read before CreateFromImage releases anything, so a failed load leaves the present
  // grid as it was.
  if (!fileName || !image.Load(fileName)) return false;
  return CreateFromImage(&image, format, pool, colourKey);
}

// Must run before Release, which clears what is read here. Format and pool come from the first
// tile, so a rebuild asks directly for the format that worked.
MultiTextureRestoreInfo CTextureMulti::_Record() {
  MultiTextureRestoreInfo info;
  info.restoreAfterReset = m_RestoreInfo.restoreAfterReset;
  info.reloadAfterUnload = m_RestoreInfo.reloadAfterUnload;
  info.fileName = m_FileName;
  info.width = m_Width;
  info.height = m_Height;
  info.format = static_cast<std::int32_t>(GetFormat());
  info.pool = static_cast<std::int32_t>(GetPool());
  info.colourKey = m_bColourKeyed;
  info.managed = IsManaged();
  info.renderTarget = m_bRenderTarget;
  return info;
}

void CTextureMulti::_Rebuild(const MultiTextureRestoreInfo& info) {
  Release();
  // The flag has to be set before creation, because _RegisterRestore consults it at the end. If
  // creation fails, the texture stays empty with a blank record.
  SetManaged(info.managed);
  if (!info.fileName.empty())
    LoadFromFile(info.fileName.c_str(), info.format, info.pool, info.colourKey);
  else
    Create(info.width, info.height, info.format, info.pool, info.renderTarget);
}

void CTextureMulti::BackupResource() {
  // An unloaded texture has no tiles and returns here, which keeps its reload record intact.
  if (!IsCreated()) return;
  MultiTextureRestoreInfo info = _Record();
  info.restoreAfterReset = true;
  Release();
  // Stored only after Release, which would have reset it.
  m_RestoreInfo = info;
}

void CTextureMulti::RestoreResource() {
  // A texture that was unloaded on purpose stays unloaded through a device reset and waits for
  // Reload.
  if (!m_RestoreInfo.restoreAfterReset || m_RestoreInfo.reloadAfterUnload) return;
  // A copy is needed, since _Rebuild takes a reference and its Release resets m_RestoreInfo before
  // the values are used.
  const MultiTextureRestoreInfo info = m_RestoreInfo;
  _Rebuild(info);
}

void CTextureMulti::Unload() {
  if (!IsCreated()) return;
  MultiTextureRestoreInfo info = _Record();
  info.reloadAfterUnload = true;
  Release();
  m_RestoreInfo = info;
}

void CTextureMulti::Reload() {
  // Does nothing unless Unload left its record, so a second call after a reload has no effect.
  if (!m_RestoreInfo.reloadAfterUnload) return;
  const MultiTextureRestoreInfo info = m_RestoreInfo;
  _Rebuild(info);
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
