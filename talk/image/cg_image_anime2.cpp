/*
 * Plays an animation described by a text file, whose lines name cell sheets and list timed frames
 * that each pick one cell. Create checks and parses the whole text before it loads a texture, then
 * starts the clock. Update spends the elapsed time on frame durations, and Draw takes the current
 * frame, checks that its cell exists and places it through the transform held in m_Place. A play
 * that does not loop unloads itself at its end, after which there is no frame left to draw.
 */
#include "talk/image/cg_image_anime2.h"

#include "talk/image/cg_image_manager.h"

#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/util/utility.h"
#include "gamebase/motion/motion_texture.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics2d/surface/surface_front.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

namespace G3D = Base::Graphics::Graphics3D;
using Base::Math::Matrix4x4;

constexpr int kCgImageAnime2FormatA8R8G8B8 = 21;
constexpr int kFormatDisplay = 103;
constexpr int kCgImageAnime2PoolManaged = 1;
constexpr int kCgImageAnime2FilterPoint = 1;
constexpr int kCgImageAnime2FilterLinear = 2;
// Enough for the longest line used here: a #frame line is read up to field 7.
constexpr int kFieldCount = 10;

// Holds a sheet's line until the memory check has passed, so a refused animation has created no
// texture.
struct InitLine {
  std::string file;
  std::int32_t columns = 1;
  std::int32_t rows = 1;
};

}  // namespace

CTalkCgImageAnime2::CTalkCgImageAnime2() = default;

CTalkCgImageAnime2::~CTalkCgImageAnime2() { Unload(); }

bool CTalkCgImageAnime2::Create(const std::string& fileName, int speed, bool loop) {
  const bool effects = config == nullptr || config->GetSetting(Setting::kEffects) != 0;
  const auto* caps = G3D::CD3DDeviceReference::GetDeviceCaps();
  // Unknown device caps count as 0 bytes, which makes the memory check below apply.
  return Create(fileName, speed, loop, effects, caps != nullptr ? caps->totalTextureMemory : 0);
}

// The members are filled after the last check, so each false return leaves no images or frames
// behind. Switched-off effects also give false, before the file is opened.
bool CTalkCgImageAnime2::Create(const std::string& fileName, int speed, bool loop, bool effectsOn,
                                std::uint64_t textureMemory) {
  Unload();
  if (!effectsOn) return false;
  // A text that cannot be used is named once in a run with the reason (the allocator's line then says nothing more).
  Base::File::CScriptReader reader;
  std::string fields[kFieldCount];
  const bool read = reader.Load(fileName);
  if (!read || !reader.ReadLine(fields, kFieldCount) || fields[0] != kHeader) {
    DebugPrintOnce(Base::FileSubject(fileName), "CTalkCgImageAnime2::Create() アニメーション設定を読めません:%s (%s)",
                   fileName.c_str(), read ? Base::File::CScriptReader::kNothingUsable : reader.GetFault().c_str());
    return false;
  }

  std::vector<InitLine> inits;
  std::vector<Frame> frames;
  // Lines with another tag are skipped. Sheets and frames may be mixed in the text, since a
  // frame's image number is looked up at drawing time and not here.
  while (reader.ReadLine(fields, kFieldCount)) {
    const auto number = [&fields](int field) { return Base::StringToInt(fields[field]); };
    if (fields[0] == "#init") {
      // At least one column and row, so that the sheet always has a cell.
      inits.push_back(InitLine{fields[1], std::max(number(2), 1), std::max(number(3), 1)});
    } else if (fields[0] == "#frame") {
      frames.push_back(Frame{number(1), number(2), number(3), number(4), number(5), std::clamp(number(6), 0, 255),
                             number(7)});
    }
  }

  if (textureMemory <= kSmallTextureMemory) {
    std::uint64_t bytes = 0;
    for (const InitLine& init : inits) {
      Base::Graphics::Graphics2D::CSurface surface;
      if (!surface.Load(init.file.c_str(), false, kFormatDisplay, false)) continue;
      SIZE size{0, 0};
      surface.GetSize(&size);
      // Estimates 4 bytes a pixel, widened to 64 bits before multiplying: a sheet of 1024 x 1024
      // adds 4,194,304. A sheet that cannot be read adds nothing.
      bytes += static_cast<std::uint64_t>(std::max<LONG>(size.cx, 0)) *
               static_cast<std::uint64_t>(std::max<LONG>(size.cy, 0)) * 4u;
      if (bytes >= kSmallMemoryLimit) return false;
    }
  }

  for (const InitLine& init : inits) {
    Image image;
    image.texture = std::make_unique<G3D::CTextureMulti>();
    image.texture->LoadFromFile(init.file.c_str(), kCgImageAnime2FormatA8R8G8B8, kCgImageAnime2PoolManaged, false);  // empty when it fails
    image.columns = init.columns;
    image.rows = init.rows;
    // A sheet that failed to load is stored too, because frames refer to sheets by their order;
    // leaving it out would shift the numbers of those after it.
    m_Images.push_back(std::move(image));
  }
  m_Frames = std::move(frames);
  m_FileName = fileName;
  SetSpeed(speed);
  m_bPlaying = true;
  m_bLoop = loop;
  m_Time = 0.0f;
  m_Current = 0;
  return true;
}

// The clock and current index keep their values until Create resets them; _DrawableFrame copes
// because any index is out of range in an empty list.
void CTalkCgImageAnime2::Unload() {
  m_Images.clear();
  m_Frames.clear();
}

// Gives the size of the whole first sheet, not of one cell, and 0 x 0 when there is none.
void CTalkCgImageAnime2::GetSize(int* width, int* height) {
  SIZE size{0, 0};
  if (IsLoaded() && !m_Images.empty()) size = m_Images.front().texture->GetSize();
  if (width != nullptr) *width = size.cx;
  if (height != nullptr) *height = size.cy;
}

void CTalkCgImageAnime2::Update() {
  if (m_bPlaying && IsLoaded()) {
    m_Time += m_Speed;
    const std::size_t count = m_Frames.size();
    // At most one round of frames passes in an update, so a looping text whose durations are all 0
    // cannot hang here; time left over waits for the next update. With durations of 10 and a time
    // of 25, two frames pass and 5 remains.
    for (std::size_t passed = 0; m_bPlaying && passed < count; ++passed) {
      const float duration = static_cast<float>(m_Frames[static_cast<std::size_t>(m_Current)].duration);
      if (duration > m_Time) break;
      m_Time -= duration;
      if (static_cast<std::size_t>(++m_Current) < count) continue;
      if (m_bLoop) {
        m_Current = 0;
      } else {
        // Must be cleared before the loop tests its condition again, because Unload empties the
        // list that the next pass would index.
        m_bPlaying = false;
        m_Current = static_cast<std::int32_t>(count) - 1;
        Unload();  // an ended play removes its pictures
      }
    }
  }
  UpdateInfoAnime();
}

// The numbers come unchecked from the text, so this is the guard that Draw relies on before
// indexing. The pointer leads into m_Frames and ends with the next Unload.
const CTalkCgImageAnime2::Frame* CTalkCgImageAnime2::_DrawableFrame() const {
  if (m_Current < 0 || static_cast<std::size_t>(m_Current) >= m_Frames.size()) return nullptr;
  const Frame& f = m_Frames[static_cast<std::size_t>(m_Current)];
  if (f.image < 0 || static_cast<std::size_t>(f.image) >= m_Images.size()) return nullptr;
  const Image& image = m_Images[static_cast<std::size_t>(f.image)];
  if (!image.texture->IsCreated()) return nullptr;
  if (f.column < 0 || f.column >= image.columns || f.row < 0 || f.row >= image.rows) return nullptr;
  return &f;
}

void CTalkCgImageAnime2::Draw() {
  const Frame* f = _DrawableFrame();
  if (f == nullptr || G3D::CD3DDeviceReference::GetDevice() == nullptr) return;
  float k = 1.0f;
  // Chosen before any device state is changed, so the default case can simply return. At 0.625 a
  // cell 200 wide becomes 125 before the layer's own transform.
  switch (config != nullptr ? config->GetSetting(Setting::kWidthClass) : 0) {
    case 0: k = 1.0f; break;
    case 1: k = 0.8f; break;
    case 2: k = 0.625f; break;
    default: return;
  }
  const Image& image = m_Images[static_cast<std::size_t>(f->image)];
  GameBase::CDivideTexture cells;
  cells.m_pTexture = image.texture.get();
  cells.m_Cols = image.columns;
  cells.m_Rows = image.rows;

  const bool effects = config == nullptr || config->GetSetting(Setting::kEffects) != 0;
  int shakeX = 0, shakeY = 0;
  if (effects) m_Place.GetShakeOffset(&shakeX, &shakeY);
  // The frame's position and the shake are added as doubles, so large script values cannot
  // overflow an int; UnscaledWorld saturates the sum.
  const Matrix4x4 world = m_Place.UnscaledWorld(static_cast<double>(f->x) + shakeX, static_cast<double>(f->y) + shakeY);
  Matrix4x4 scaling, d;
  Base::Math::MatrixScaling(scaling, k, k, 0.0f);
  Base::Math::MatrixMultiply(d, scaling, world);
  const std::uint32_t colour = (static_cast<std::uint32_t>(f->alpha) << 24) | 0xFFFFFFu;
  GameBase::SetDeviceTextureFilter(kCgImageAnime2FilterLinear, kCgImageAnime2FilterLinear);
  DrawCellInMode(cells, GetDrawMode(), d, colour, f->column, f->row);
  // Later draws share this device state, so the filter is set to point again, whatever it was
  // before.
  GameBase::SetDeviceTextureFilter(kCgImageAnime2FilterPoint, kCgImageAnime2FilterPoint);
}

}  // namespace VaduZiriZOV4er::GameLibrary

// ---- the manager's allocator -------------------------------------------------------------------------------

namespace VaduZiriZOV4er::GameLibrary {

// The effects switch comes from the layer settings passed in, not from the config that the shorter
// Create would ask.
std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocAnime2(const GraphicsData& params,
                                                                       const CgLayerSettings& settings) {
  auto anime = std::make_unique<CTalkCgImageAnime2>();
  anime->config = m_pConfig;
  anime->manager = this;
  const auto* caps = Base::Graphics::Graphics3D::CD3DDeviceReference::GetDeviceCaps();
  if (!anime->Create(params.file, params.animeParam1, params.animeFlag, settings.GetSetting(Setting::kEffects) != 0,
                     caps != nullptr ? caps->totalTextureMemory : 0)) {
    LogPictureFailure(params.file);
    return nullptr;
  }
  return anime;
}

}  // namespace VaduZiriZOV4er::GameLibrary
