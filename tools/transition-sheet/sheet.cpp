/*
 * Renders the chosen transitions at three progress values each on a headless device and assembles
 * the scaled frames, with labels, into one picture. MakeSheet picks the rows, sizes the sheet
 * through SheetLayout and builds a Stage, which holds the window, the two source pictures and a
 * temporary folder. For each cell, Stage::Frame draws the transition, Stage::Screen copies the
 * back buffer out and PutCell averages it into place. The Stage comes first in its block, so the
 * factory and the driver are destroyed before the device goes.
 */
#include "tools/transition-sheet/sheet.h"

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/window/window.h"
#include "graphics2d/blit/blend_table.h"
#include "graphics2d/blit/fill.h"
#include "graphics2d/surface/dib.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/texture.h"
#include "platform/d3d8/testing.h"
#include "platform/testing.h"
#include "platform/win32/path.h"
#include "tools/transition-sheet/font.h"
#include "transitions/dissolve/dissolve_random.h"
#include "transitions/driver/transiter3d.h"
#include "transitions/trans3d/bitmap_fade_rule.h"
#include "transitions/trans3d/trans3d_distortion.h"
#include "transitions/trans3d/trans3d_factory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace orvane_tools::sheet {

namespace AF = VaduZiriZOV4er::Base::AppFrame;
namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
// kFallback marks a row whose transition was not made, or was made as another class than the table
// names.
constexpr std::uint32_t kBackground = 0xFF202428u, kLabel = 0xFFE8E8E8u, kDim = 0xFF9AA4B0u, kFallback = 0xFFFFB040u;
constexpr std::uint32_t kLowCapsMemory = 40u << 20;
// Past the 40 MiB the bitmap fade and the distortions ask for (a device with pixel shaders reports its memory).
constexpr std::uint32_t kMidCapsMemory = 64u << 20;

// Clamping lets the pictures' formulas run out of range: at (799, 599) the old picture's green is
// 170 - 99 - 74 = -3 and becomes 0.
std::uint32_t Rgb(int r, int g, int b) {
  const auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// The application of the sheet's thread: only its window is asked for.
class SheetApp : public AF::IAppBase {
 public:
  explicit SheetApp(AF::CWindow* window) : window_(window) {}
  void MainLoop() override {}
  bool Run() override { return true; }
  void Close() override {}
  void Exit() override {}
  bool PumpAndIsRunning() override { return true; }
  void RequestStop() override {}
  AF::IWindow* GetWindow() override { return window_; }
  HWND GetHwnd() override { return window_->GetHwnd(); }
  VaduZiriZOV4er::Base::Timer::CIntervalTimer* GetIntervalTimer() override { return nullptr; }

 private:
  // Not owned: the Stage holds both the window and this object.
  AF::CWindow* window_;
};

// A picture of the screen's size in tiles the device can hold.
std::unique_ptr<G3D::CTextureMulti> MakePicture(std::uint32_t (*pixel)(int, int)) {
  // Null when the surface, the texture or the copy between them fails.
  G2D::CDIB dib;
  if (!dib.Create(kScreenWidth, kScreenHeight, false, false, D3DFMT_A8R8G8B8, false)) return nullptr;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) dib.SetPixel(x, y, pixel(x, y));
  auto texture = std::make_unique<G3D::CTextureMulti>();
  texture->SetManaged(false);
  if (!texture->Create(kScreenWidth, kScreenHeight, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false) ||
      !texture->CopyFromSurface(&dib, 0, 0, 0, 0, kScreenWidth, kScreenHeight))
    return nullptr;
  return texture;
}

// The bitmap fade's rule: dark in the middle, light at the corners, so the old picture opens from the centre.
bool LoadRule(const std::filesystem::path& folder) {
  G2D::CDIB dib;
  if (!dib.Create(kScreenWidth, kScreenHeight, false, false, D3DFMT_R8G8B8, false)) return false;
  // The distance from the centre to a corner, hypot(400, 300) = 500, which maps to the lightest
  // value.
  const double far = std::hypot(kScreenWidth / 2.0, kScreenHeight / 2.0);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      // The half pixel measures from pixel centres, which keeps the rule symmetrical. At (799,
      // 300) the distance is about 399.5, so the value is 203.
      const double d = std::hypot(x + 0.5 - kScreenWidth / 2.0, y + 0.5 - kScreenHeight / 2.0);
      const auto v = static_cast<std::uint32_t>(std::min(255.0, d / far * 255.0));
      dib.SetPixel(x, y, 0xFF000000u | v << 16 | v << 8 | v);
    }
  // The rule is loaded from a path, so it passes through a file in the stage's temporary folder,
  // which goes with the stage.
  const std::string path = platform::FromNativePath((folder / "rule.bmp").string());
  return G2D::SaveSurfaceAsBMP(&dib, path.c_str()) &&
         G3D::LoadBitmapFadeRule(path.c_str(), kScreenWidth, kScreenHeight);
}

// The random generators of the transitions that draw noise, seeded so that every run gives the same sheet.
void SeedGenerators() {
  G3D::CTrans3DZyamiZyami1::NoiseRandom().SetSeed(1);
  G3D::CTrans3DZyamiZyami2::NoiseRandom().SetSeed(2);
  // The seeds count up from 3 over the twelve combinations of effect and formats. A combination
  // without a generator uses up no seed, so the order of these loops decides which generator gets
  // which.
  std::uint32_t seed = 3;
  for (const auto effect : {G2D::DissolveRandomEffect::kBlocks, G2D::DissolveRandomEffect::kRowSmear,
                            G2D::DissolveRandomEffect::kColumnSmear})
    for (const int dst : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
      for (const int src : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
        if (auto* random = G2D::GetDissolveRandom(effect, dst, src)) random->SetSeed(seed++);
}

// The headless window with its device, the two pictures and the rule; everything is given back, and the
// device hooks reset, when it goes.
class Stage {
 public:
  // Stops at the first failure with error_ set, leaving the rest unmade; the flags tell the
  // destructor how far it got. Check Error() before calling Frame or Screen, which use device_
  // without a test.
  explicit Stage(const SheetOptions& options) {
    // An array rather than a pointer to a literal, because mkdtemp writes the real name over the
    // X's.
    char folder[] = "/tmp/orvane-transition-sheet-XXXXXX";
    if (!mkdtemp(folder)) {
      error_ = "cannot make a temporary folder";
      return;
    }
    folder_ = folder;
    // Set before the window is made, so that SDL picks its driver without a display; the 1
    // overrides a value the user has set.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);  // the device's report and log stay out of the user's folders
    G2D::BuildBlendTables();
    if (options.lowCaps || options.midCaps || options.maxTexture) {
      // Copied so that the callback holds values and no reference to the options: it stays
      // installed after this constructor returns.
      const bool low = options.lowCaps, mid = options.midCaps;
      const DWORD limit = options.maxTexture;
      platform::d3d8::testing::SetCapsOverride([low, mid, limit](D3DCAPS8& caps) {
        if (low) {
          caps.PixelShaderVersion = 0;
          caps.MaxTextureBlendStages = 2;
        }
        if (mid) caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
        // Applied on top of either capability set, so --max-texture combines with both.
        if (limit) caps.MaxTextureWidth = caps.MaxTextureHeight = limit;
      });
    }
    if (options.lowCaps) platform::testing::SetDirectDrawTextureMemory(kLowCapsMemory, kLowCapsMemory);
    if (options.midCaps) platform::testing::SetDirectDrawTextureMemory(kMidCapsMemory, kMidCapsMemory);
    // From here on the destructor resets the hooks, whether or not an option changed them.
    hooked_ = true;

    AF::CWindowInfo info;
    info.width = kScreenWidth;
    info.height = kScreenHeight;
    info.className = "OrvaneTransitionSheet";
    info.title = "orvane transition sheet";
    if (!window_.Create(info)) {
      error_ = "cannot make the window";
      return;
    }
    windowMade_ = true;
    // Registered once the window exists, because GetHwnd asks the window for its handle.
    AF::CAppManager::GetInstance()->RegisterApp(&app_);
    // The device is fetched only after Initialize has succeeded; a null device counts as a failure
    // as well.
    if (!G3D::CDirect3D8Manager::GetInstance()->Initialize(window_.GetHwnd()) ||
        !(device_ = G3D::CD3DDeviceReference::GetDevice())) {
      error_ = "cannot make the device";
      return;
    }
    std::int32_t w = 0, h = 0;
    device_->GetBackBufferSize(&w, &h);
    // Screen and PutCell index pixels by the fixed screen size, so any other size is refused.
    if (w != kScreenWidth || h != kScreenHeight) {
      error_ = "the back buffer is not 800 x 600";
      return;
    }
    old_ = MakePicture(OldPicturePixel);
    new_ = MakePicture(NewPicturePixel);
    if (!old_ || !new_) {
      error_ = "cannot make the pictures";
      return;
    }
    // A device whose textures cannot hold the screen-sized rule keeps no rule: the bitmap fade is then plain.
    if (!LoadRule(folder_))
      std::fprintf(stderr, "orvane-transition-sheet: no rule for the bitmap fade on this device (plain fade)\n");
    SeedGenerators();
  }
  ~Stage() {
    // The pictures are textures of the device, so they are reset by hand here: as members they
    // would outlive this body, and with it the device.
    old_.reset();
    new_.reset();
    G3D::ClearBitmapFadeRule();
    if (device_) G3D::GetBitmapFadeRuleTexture()->Release();  // before the device goes
    // Tests the window rather than device_, so that a failed Initialize is cleaned up too. The
    // order is the reverse of the constructor's: device, registration, window.
    if (windowMade_) {
      G3D::CDirect3D8Manager::GetInstance()->Release(window_.GetHwnd());
      AF::CAppManager::GetInstance()->UnregisterApp(&app_);
      window_.Destroy();
    }
    if (hooked_) {
      // The hooks belong to the process, not to this object; left in place, they would shape the
      // device of a later sheet.
      platform::d3d8::testing::SetCapsOverride(nullptr);
      platform::testing::SetDirectDrawTextureMemory(256u << 20, 256u << 20);
    }
    if (!folder_.empty()) {
      // With an error code, remove_all reports a failed deletion instead of throwing out of the
      // destructor.
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
    }
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  const std::string& Error() const { return error_; }
  G3D::CD3DDevice* Device() { return device_; }

  // One frame as the task control draws it during a transition; false when the scene or a capture bracket
  // failed (what the transition's own draw returns is its own business: the blinds, for one, report whether
  // their front reached the far edge).
  bool Frame(G3D::ITransiter3D& driver, int progress) {
    // The results are joined with &= rather than &&, so that each step runs even after a failure
    // and every Begin gets its End. Both pictures must be captured before the draw that mixes
    // them.
    bool ok = device_->BeginScene();
    device_->ClearTarget(kBlack);
    ok &= driver.BeginOldScene();
    device_->ClearTarget(kBlack);
    old_->Draw(0.0f, 0.0f, kWhite);
    ok &= driver.EndOldScene();
    ok &= driver.BeginNewScene();
    device_->ClearTarget(kBlack);
    new_->Draw(0.0f, 0.0f, kWhite);
    ok &= driver.EndNewScene();
    driver.Draw(progress);
    ok &= device_->EndScene();
    return ok;
  }

  // The back buffer, opaque.
  bool Screen(std::vector<std::uint32_t>* pixels) {
    // This reference is released right after the read, before the result is tested, so no early
    // return keeps it.
    IDirect3DSurface8* back = device_->GetBackBuffer();
    if (!back) return false;
    UINT w = 0, h = 0;
    const bool read = platform::d3d8::testing::ReadSurface(back, pixels, &w, &h);
    back->Release();
    if (!read || w != UINT(kScreenWidth) || h != UINT(kScreenHeight)) return false;
    for (std::uint32_t& p : *pixels) p |= 0xFF000000u;
    return true;
  }

 private:
  std::filesystem::path folder_;
  AF::CWindow window_;
  SheetApp app_{&window_};
  // How far the constructor got, for the destructor.
  bool hooked_ = false, windowMade_ = false;
  // Borrowed from the device reference and never released here; null until the device is up.
  G3D::CD3DDevice* device_ = nullptr;
  std::unique_ptr<G3D::CTextureMulti> old_, new_;
  std::string error_;
};


}  // namespace

// Averages a block of screen pixels for each cell pixel. A block ends where the next begins, so
// nothing is skipped or counted twice when scaling down: at a width of 300 the first columns cover
// 0-1, 2-4 and 5-7. At 160 each block is 5 x 5. The cell sides must be positive and the cell must
// lie inside the sheet, as At does not clip.
void PutCell(Image* sheet, const std::vector<std::uint32_t>& screen, int left, int top, int cellW, int cellH) {
  for (int cy = 0; cy < cellH; ++cy) {
    // The max keeps at least one source row when a cell has more rows than the screen; an empty
    // block would make n zero and the division fail.
    const int y0 = cy * kScreenHeight / cellH, y1 = std::max(y0 + 1, (cy + 1) * kScreenHeight / cellH);
    for (int cx = 0; cx < cellW; ++cx) {
      const int x0 = cx * kScreenWidth / cellW, x1 = std::max(x0 + 1, (cx + 1) * kScreenWidth / cellW);
      // 32 bits are enough: even the whole screen in one block sums to 480000 * 255, about 122
      // million.
      std::uint32_t sum[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const std::uint32_t p = screen[static_cast<std::size_t>(y) * kScreenWidth + x];
          sum[0] += (p >> 16) & 0xFF;
          sum[1] += (p >> 8) & 0xFF;
          sum[2] += p & 0xFF;
        }
      // Adding half of n rounds to the nearest value: with 25 pixels a sum of 1013 gives (1013 +
      // 12) / 25 = 41, where plain division gives 40.
      const std::uint32_t n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      sheet->At(left + cx, top + cy) = Rgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n),
                                           int((sum[2] + n / 2) / n));
    }
  }
}

// rowHeight is computed from cellHeight, so cellHeight must stay declared before it. A width of
// 160 gives cells 120 high and rows of 122. A width of 8 gives cells of 6, but rows of 22, so that
// the two label lines still fit.
SheetLayout::SheetLayout(int width, int rowCount)
    : cellWidth(width),
      cellHeight(width * kScreenHeight / kScreenWidth),
      rowHeight(std::max(cellHeight, kMinRowHeight) + kGap),
      rows(rowCount) {}

// Takes the row of the whole table, not the place on the sheet; the two differ when a single id is
// drawn. Id 56 gets 85, 170 and 255, the others 256, 512 and 768.
int SheetLayout::Progress(int row, int column) {
  return RowId(row) == 56 ? 85 * (column + 1) : 256 * (column + 1);
}

std::uint32_t OldPicturePixel(int x, int y) {
  // Warm: orange at the top left to deep red at the bottom right, a darker grid every 50 pixels and light
  // diagonal bars.
  int r = 255 - y / 6, g = 170 - x / 8 - y / 8, b = 40 + x / 20;
  // The grid is tested before the bars, so its lines stay unbroken where they cross. At (0, 0) the
  // colour is (145, 90, 10).
  if (x % 50 < 2 || y % 50 < 2) {
    r -= 110;
    g -= 80;
    b -= 30;
  } else if ((x + y) % 120 < 24) {
    r = 255;
    g += 70;
    b += 90;
  }
  return Rgb(r, g, b);
}

std::uint32_t NewPicturePixel(int x, int y) {
  // Cool: rings around the centre, alternating teal and deep blue, lighter towards the centre.
  const double d = std::hypot(x + 0.5 - kScreenWidth / 2.0, y + 0.5 - kScreenHeight / 2.0);
  // Rings are 28 pixels wide. At the centre, ring 0 with shade 90 gives (60, 85, 230); at (0, 0),
  // ring 17 with shade 7 gives (20, 153, 177).
  const int ring = static_cast<int>(d / 28.0);
  const int shade = 90 - static_cast<int>(d / 6.0);
  return ring % 2 ? Rgb(20, 150 + shade / 2, 170 + shade) : Rgb(30 + shade / 3, 40 + shade / 2, 140 + shade);
}

// Failures of single rows are collected and printed while the sheet goes on; a stage that cannot
// be set up, an unreadable back buffer or a failed write ends the run with false.
bool MakeSheet(const SheetOptions& options, std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Tested here as well as on the command line, for other callers. A width below 2 would give a
  // cell height of 0.
  if (options.cellWidth < 8 || options.cellWidth > kScreenWidth) return fail("the cell width must be 8 to 800");
  std::vector<int> rows;  // the rows of the whole table that this sheet shows
  for (int row = 0; row < SheetLayout::kRows; ++row)
    if (options.onlyId == SheetOptions::kAllIds || options.onlyId == SheetLayout::RowId(row)) rows.push_back(row);
  if (rows.empty()) return fail("no transition has the id " + std::to_string(options.onlyId));
  const SheetLayout layout(options.cellWidth, static_cast<int>(rows.size()));
  Image sheet(layout.Width(), layout.Height(), kBackground);
  std::string failures;
  {
    // This block ends before the file is written, so the device and its hooks are already gone by
    // then.
    Stage stage(options);
    if (!stage.Error().empty()) return fail(stage.Error());

    G3D::CTrans3DFactory factory;
    G3D::CTransiter3D driver;
    driver.SetFactory(&factory);
    // The kind of inner driver shows whether the scenes are captured in render textures or by
    // copying, which depends on the device's limits.
    const bool renderTextures = dynamic_cast<G3D::CTransiter3DInner2*>(driver.GetInner()) != nullptr;
    const G3D::CD3DDeviceCaps* caps = G3D::CD3DDeviceReference::GetDeviceCaps();
    std::string header = options.lowCaps ? "low caps" : options.midCaps ? "pixel shader 1.1" : "full caps";
    header += ", textures up to " + std::to_string(caps ? caps->caps.MaxTextureWidth : 0);
    header += renderTextures ? ", render textures" : ", copies";
    DrawText(&sheet, 4, 3, header, kLabel);
    // The column heads use the steps of row 0; id 56 has its own and prints them beside its type.
    for (int column = 0; column < SheetLayout::kColumns; ++column)
      DrawText(&sheet, layout.CellLeft(column), 12, "p " + std::to_string(SheetLayout::Progress(0, column)), kDim);

    std::vector<std::uint32_t> screen;
    for (std::size_t place = 0; place < rows.size(); ++place) {
      const int row = rows[place];
      const int id = SheetLayout::RowId(row);
      const int top = layout.RowTop(static_cast<int>(place));
      const auto trans3dId = static_cast<G3D::Trans3DId>(id);
      const char* wanted = G3D::CTrans3DFactory::Entry(trans3dId).className;
      DrawText(&sheet, 2, top + 2, std::to_string(id) + " " + wanted, kLabel);
      if (!driver.Create(trans3dId)) {
        // Entries read "12:create" for a transition that was not made and "12@512" for a frame
        // that failed at that progress.
        failures += " " + std::to_string(id) + ":create";
        DrawText(&sheet, 2, top + 11, "not made", kFallback);
        continue;
      }
      // Either step may yield null; the type is then shown as -1.
      auto* inner = dynamic_cast<G3D::CTransiter3DInnerBase*>(driver.GetInner());
      G3D::ITrans3DBase* made = inner ? inner->GetTransition() : nullptr;
      const char* madeName = G3D::CTrans3DFactory::ClassName(made);
      const std::string type = "type " + std::to_string(made ? made->GetDrawType() : -1);
      const int after = DrawText(&sheet, 2, top + 11, type, kDim);
      // Compares the text, not the pointers. A difference means the factory chose another class
      // for this device, and its name follows the arrow.
      if (madeName && std::string(madeName) != wanted)
        DrawText(&sheet, after, top + 11, std::string(" > ") + madeName, kFallback);
      else if (id == 56)
        DrawText(&sheet, after, top + 11, " p 85 170 255", kDim);
      // Progress needs the table row, while top came from the place on the sheet.
      for (int column = 0; column < SheetLayout::kColumns; ++column) {
        const int progress = SheetLayout::Progress(row, column);
        // A failed frame is noted but still drawn; without the screen's pixels there is nothing to
        // draw, so that ends the run.
        if (!stage.Frame(driver, progress)) failures += " " + std::to_string(id) + "@" + std::to_string(progress);
        if (!stage.Screen(&screen)) return fail("cannot read the back buffer");
        PutCell(&sheet, screen, layout.CellLeft(column), top, layout.cellWidth, layout.cellHeight);
      }
      // Gives the transition back before the next one is created and, for the last row, while the
      // device still exists.
      driver.Release();
    }
  }
  if (!failures.empty()) std::fprintf(stderr, "orvane-transition-sheet: steps that reported failure:%s\n", failures.c_str());
  std::string why;
  if (!WritePng(options.output, sheet, &why)) return fail(why);
  return true;
}

}  // namespace orvane_tools::sheet
