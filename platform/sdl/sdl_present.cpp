// Presenting through an SDL renderer and a streaming texture (see sdl_present.h).
#include "platform/sdl/sdl_present.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sdl/sdl_video.h"
#include "platform/testing.h"
#include "platform/sdl/sdl_window.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"

namespace platform::sdl {
namespace {

struct Presenter {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;  // the texture: the client area
  std::uint32_t format = 0;
  bool software = false;
  int vsync = -1;  // as last set: -1 unknown, 0 off, 1 on
  bool vsyncOffered = false;
  bool failed = false;  // no renderer could be made for the window
  // The picture the texture holds and where it was copied from and to (serial 0: not known).
  std::uint64_t shownSerial = 0;
  SDL_Rect shownFrom{}, shownAt{};
  SDL_Window* window = nullptr;
  // With the software renderer: the window's surface (the renderer's own target, kept from present to present)
  // holds the whole texture, but for the rows written into the texture since (see Show).
  bool surfaceCurrent = false;
};

// Renderers of the video thread's windows (only the video thread presents, so no lock).
std::map<SDL_Window*, Presenter>& Presenters() {
  static std::map<SDL_Window*, Presenter> presenters;
  return presenters;
}

// The test stand-in for the renderers' vsync and present (a copy is taken per present; set between frames).
std::mutex& StandInLock() {
  static std::mutex lock;
  return lock;
}
platform::testing::RendererStandIn& StandIn() {
  static platform::testing::RendererStandIn standIn;
  return standIn;
}
platform::testing::RendererStandIn CurrentStandIn() {
  std::lock_guard<std::mutex> lock(StandInLock());
  return StandIn();
}

// A GL that the system emulates on the processor (Mesa's llvmpipe, softpipe or swrast, as on a machine without
// a graphics card or under Xvfb) costs far more per frame than SDL's software renderer, which copies the texture
// into the window's own framebuffer: a still screen kept a whole core busy in the GL's threads.
bool GlEmulatedInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  // The renderer's context is current on this thread right after its creation.
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  if (name == nullptr) return false;
  std::string lower(reinterpret_cast<const char*>(name));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* emulated : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (lower.find(emulated) != std::string::npos) return true;
  return false;
}

SDL_Renderer* CreateRenderer(SDL_Window* window) {
  // Asked for by name (SDL_RENDER_DRIVER): SDL's own choice among the drivers, kept.
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer && (asked == nullptr || *asked == '\0') && GlEmulatedInSoftware(renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    // The software renderer then draws into the window system's own framebuffer (X shared memory), not into
    // a framebuffer that SDL would back with that same emulated GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return renderer;
}

Presenter* PresenterFor(SDL_Window* window) {
  Presenter& p = Presenters()[window];
  p.window = window;
  if (p.renderer) return &p;
  if (p.failed) return nullptr;
  // Linear filtering for the texture scaled to the drawable.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  p.renderer = CreateRenderer(window);
  if (!p.renderer) {
    // Said once and not tried again for this window: it shows nothing.
    p.failed = true;
    const std::string line = std::string("SDL renderer: ") + SDL_GetError() + "\n";
    OutputDebugStringA(line.c_str());
    return nullptr;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(p.renderer, &info) == 0) p.software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  return &p;
}

}  // namespace

bool PrepareSdlPresenter(SDL_Window* window) { return PresenterFor(window) != nullptr; }

namespace {

// Copies rows into a rectangle of the streaming texture, locked once.
void WriteTexture(Presenter& p, const SDL_Rect& at, const std::uint8_t* from, int pitch) {
  void* pixels = nullptr;
  int texturePitch = 0;
  if (SDL_LockTexture(p.texture, &at, &pixels, &texturePitch) != 0) return;
  const std::size_t rowBytes = static_cast<std::size_t>(at.w) * SDL_BYTESPERPIXEL(p.format);
  auto* to = static_cast<std::uint8_t*>(pixels);
  if (pitch == texturePitch && rowBytes == static_cast<std::size_t>(pitch)) {
    std::memcpy(to, from, rowBytes * static_cast<std::size_t>(at.h));
  } else {
    for (int y = 0; y < at.h; ++y)
      std::memcpy(to + static_cast<std::size_t>(y) * texturePitch, from + static_cast<std::size_t>(y) * pitch,
                  rowBytes);
  }
  SDL_UnlockTexture(p.texture);
}

// Fills the whole texture with one pixel value (bytes per pixel of its format).
void FillTexture(Presenter& p, std::uint32_t value) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(p.texture, nullptr, &pixels, &pitch) != 0) return;
  const int bpp = SDL_BYTESPERPIXEL(p.format);
  auto* first = static_cast<std::uint8_t*>(pixels);
  for (int x = 0; x < p.width; ++x) std::memcpy(first + static_cast<std::size_t>(x) * bpp, &value, bpp);
  for (int y = 1; y < p.height; ++y)
    std::memcpy(first + static_cast<std::size_t>(y) * pitch, first, static_cast<std::size_t>(p.width) * bpp);
  SDL_UnlockTexture(p.texture);
}

// The texture of the client area's size in the format; black when it is new.
bool EnsureTexture(Presenter& p, int width, int height, std::uint32_t format) {
  if (p.texture && p.width == width && p.height == height && p.format == format) return true;
  if (p.texture) SDL_DestroyTexture(p.texture);
  p.texture = nullptr;
  p.shownSerial = 0;
  p.surfaceCurrent = false;
  // The window never shows the picture's alpha: 32-bit pictures go into an opaque texture with the same bytes,
  // which SDL's software renderer copies into an opaque window framebuffer as plain rows instead of converting
  // each pixel.
  if (format == SDL_PIXELFORMAT_ARGB8888)
    p.texture = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!p.texture) p.texture = SDL_CreateTexture(p.renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!p.texture) return false;
  p.width = width;
  p.height = height;
  p.format = format;
  SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_NONE);
  FillTexture(p, 0);
  // The client area keeps its shape on any drawable: black bars where the shapes differ.
  SDL_RenderSetLogicalSize(p.renderer, width, height);
  return true;
}

// Shows the texture; returns whether the present waited for the display's refresh (as far as the renderer says).
// `rows` (when not null): the only parts of the texture written since it was last shown. SDL's software renderer
// draws into the window's own surface, which keeps what it was given: when that holds the texture as last shown,
// at the texture's size, only those rows are copied into it and sent to the window, and nothing at all when there
// are none (a still picture). Every other case copies and presents the whole texture.
bool Show(Presenter& p, bool vsync, const std::vector<SDL_Rect>* rows = nullptr) {
  const platform::testing::RendererStandIn standIn = CurrentStandIn();
  const int want = vsync ? 1 : 0;
  if (p.vsync != want) {
    const bool accepted = standIn.present ? standIn.acceptsVsync : SDL_RenderSetVSync(p.renderer, want) == 0;
    p.vsyncOffered = accepted && want == 1;
    p.vsync = want;
  }
  // The texture covers the whole output when the shapes agree: then there are no bars to clear.
  int outputWidth = 0, outputHeight = 0;
  const bool covered = SDL_GetRendererOutputSize(p.renderer, &outputWidth, &outputHeight) == 0 &&
                       static_cast<std::int64_t>(outputWidth) * p.height ==
                           static_cast<std::int64_t>(outputHeight) * p.width;
  if (rows && p.software && p.surfaceCurrent && !standIn.present && outputWidth == p.width &&
      outputHeight == p.height) {
    if (rows->empty()) return false;
    for (const SDL_Rect& r : *rows) SDL_RenderCopy(p.renderer, p.texture, &r, &r);
    SDL_RenderFlush(p.renderer);
    SDL_UpdateWindowSurfaceRects(p.window, rows->data(), static_cast<int>(rows->size()));
    return false;
  }
  if (!covered) {
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    SDL_RenderClear(p.renderer);
  }
  SDL_RenderCopy(p.renderer, p.texture, nullptr, nullptr);
  if (standIn.present) {
    standIn.present();
    return vsync && p.vsyncOffered;
  }
  SDL_RenderPresent(p.renderer);
  p.surfaceCurrent = p.software;
  return vsync && p.vsyncOffered && !p.software;
}

int Scale(int v, int num, int den) {  // round(v·num / den) for den > 0
  const std::int64_t t = static_cast<std::int64_t>(v) * num;
  return static_cast<int>(t >= 0 ? (t + den / 2) / den : -((-t + den / 2) / den));
}

}  // namespace

namespace {

// Where a picture lands in a window: its presenter and the rectangles of PresentToSdlWindow (source within the
// picture, destination and the part of it shown in the client area).
struct Placement {
  Presenter* presenter = nullptr;
  SDL_Rect src{}, dst{}, shown{};
};

// Places `source` of a picture of that size and format into the window (see PresentToSdlWindow); false when
// nothing of it would show or the window has no renderer.
bool Place(HWND hwnd, int width, int height, std::uint32_t format, PresentRect source, const PresentRect* dest,
           Placement* out) {
  SDL_Window* window = GetSdlWindow(hwnd);
  if (!window || width <= 0 || height <= 0) return false;
  RECT client{};
  int cw = 0, ch = 0;
  if (GetClientRect(hwnd, &client)) {
    cw = client.right - client.left;
    ch = client.bottom - client.top;
  }
  if (cw <= 0 || ch <= 0) SDL_GetWindowSize(window, &cw, &ch);
  if (cw <= 0 || ch <= 0 || source.w <= 0 || source.h <= 0) return false;
  PresentRect to = dest ? *dest : PresentRect{0, 0, cw, ch};
  if (to.w <= 0 || to.h <= 0) return false;
  // Clip the source to the picture and the destination by the same share of the source.
  const int sx0 = std::max(source.x, 0), sy0 = std::max(source.y, 0);
  const int sx1 = std::min(source.x + source.w, width), sy1 = std::min(source.y + source.h, height);
  if (sx0 >= sx1 || sy0 >= sy1) return false;
  const int dx0 = to.x + Scale(sx0 - source.x, to.w, source.w), dx1 = to.x + Scale(sx1 - source.x, to.w, source.w);
  const int dy0 = to.y + Scale(sy0 - source.y, to.h, source.h), dy1 = to.y + Scale(sy1 - source.y, to.h, source.h);
  out->src = SDL_Rect{sx0, sy0, sx1 - sx0, sy1 - sy0};
  out->dst = SDL_Rect{dx0, dy0, dx1 - dx0, dy1 - dy0};
  // Then both to the client area.
  const SDL_Rect area{0, 0, cw, ch};
  if (out->dst.w <= 0 || out->dst.h <= 0 || !SDL_IntersectRect(&out->dst, &area, &out->shown)) return false;
  out->presenter = PresenterFor(window);
  return out->presenter && EnsureTexture(*out->presenter, cw, ch, format);
}

// Writes the placed picture into the presenter's texture: unscaled, only its changed rows when the texture holds
// the picture they changed from. True in that case, with the texture's rectangles written in `rows`.
bool WritePicture(const Placement& at, const PresentPicture& picture, std::vector<SDL_Rect>* rows) {
  rows->clear();
  Presenter& p = *at.presenter;
  const SDL_Rect& src = at.src;
  const SDL_Rect& dst = at.dst;
  const SDL_Rect& shown = at.shown;
  const int bpp = SDL_BYTESPERPIXEL(picture.format);
  if (src.w == dst.w && src.h == dst.h) {
    // Unscaled: straight from the picture's rows into the texture; only the changed rows when the texture holds
    // the picture they changed from, copied the same way.
    const auto* from = static_cast<const std::uint8_t*>(picture.pixels) +
                       static_cast<std::size_t>(src.y + shown.y - dst.y) * picture.pitch +
                       static_cast<std::size_t>(src.x + shown.x - dst.x) * bpp;
    if (picture.changedRows && picture.since != 0 && p.shownSerial == picture.since &&
        SDL_RectEquals(&p.shownFrom, &src) && SDL_RectEquals(&p.shownAt, &shown)) {
      const int firstRow = src.y + shown.y - dst.y;  // the picture row of the texture's row shown.y
      for (int y = 0; y < shown.h;) {
        if (!picture.changedRows[firstRow + y]) {
          ++y;
          continue;
        }
        int end = y;
        while (end < shown.h && picture.changedRows[firstRow + end]) ++end;
        const SDL_Rect written{shown.x, shown.y + y, shown.w, end - y};
        WriteTexture(p, written, from + static_cast<std::size_t>(y) * picture.pitch, picture.pitch);
        rows->push_back(written);
        y = end;
      }
      p.shownSerial = picture.serial;
      return true;
    }
    WriteTexture(p, shown, from, picture.pitch);
    p.shownSerial = picture.serial;
    p.shownFrom = src;
    p.shownAt = shown;
    return false;
  }
  p.shownSerial = 0;
  // Scaled by the caller's rectangles: through a surface of the destination's size.
  SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(picture.pixels), picture.width,
                                                          picture.height, SDL_BITSPERPIXEL(picture.format),
                                                          picture.pitch, picture.format);
  SDL_Surface* scaled =
      SDL_CreateRGBSurfaceWithFormat(0, dst.w, dst.h, SDL_BITSPERPIXEL(picture.format), picture.format);
  if (image && scaled) {
    SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(image, &src, scaled, nullptr);
    const auto* from = static_cast<const std::uint8_t*>(scaled->pixels) +
                       static_cast<std::size_t>(shown.y - dst.y) * scaled->pitch +
                       static_cast<std::size_t>(shown.x - dst.x) * bpp;
    WriteTexture(p, shown, from, scaled->pitch);
  }
  if (image) SDL_FreeSurface(image);
  if (scaled) SDL_FreeSurface(scaled);
  return false;
}

// The frames a window is presented from a thread other than the video thread (the game draws and presents on its
// game thread): the newest picture, kept from frame to frame, waits here until the video thread's event pump shows
// it. A present copies into it only the rows that changed since the picture it holds, and one that changes nothing
// (a still screen) neither copies nor wakes the video thread: the window already shows it.
struct Mailbox {
  HWND hwnd = nullptr;
  std::vector<std::uint8_t> pixels;
  PresentPicture picture;  // its size and format, and the serial of the picture held (pixels unset)
  PresentRect source;
  bool hasDest = false;
  PresentRect dest;
  std::vector<std::uint8_t> changed;  // rows changed since the video thread last took the picture
  bool waiting = false;               // a picture waits to be shown
  std::uint64_t taken = 0;            // the serial of the picture the video thread last took (0: none)
};

std::mutex& PendingLock() {
  static std::mutex lock;
  return lock;
}
std::vector<Mailbox>& Mailboxes() {
  static std::vector<Mailbox> mailboxes;
  return mailboxes;
}

bool SameRect(const PresentRect& a, const PresentRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

bool QueueFrame(HWND hwnd, const PresentPicture& picture, PresentRect source, const PresentRect* dest) {
  if (!GetSdlWindow(hwnd) || !picture.pixels || picture.width <= 0 || picture.height <= 0 || picture.pitch <= 0)
    return false;
  const std::size_t bytes = static_cast<std::size_t>(picture.pitch) * static_cast<std::size_t>(picture.height);
  const auto* from = static_cast<const std::uint8_t*>(picture.pixels);
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(PendingLock());
    auto& boxes = Mailboxes();
    auto box = std::find_if(boxes.begin(), boxes.end(), [&](const Mailbox& m) { return m.hwnd == hwnd; });
    if (box == boxes.end()) {
      boxes.emplace_back();
      box = boxes.end() - 1;
      box->hwnd = hwnd;
    }
    Mailbox& m = *box;
    const bool sameShape = m.pixels.size() == bytes && m.picture.width == picture.width &&
                           m.picture.height == picture.height && m.picture.pitch == picture.pitch &&
                           m.picture.format == picture.format && SameRect(m.source, source) &&
                           m.hasDest == (dest != nullptr) && (!dest || SameRect(m.dest, *dest));
    bool anyChange = false;
    if (sameShape && picture.changedRows && picture.since != 0 && picture.since == m.picture.serial) {
      const std::size_t rowBytes = static_cast<std::size_t>(picture.pitch);
      for (int y = 0; y < picture.height; ++y) {
        if (!picture.changedRows[y]) continue;
        std::memcpy(m.pixels.data() + y * rowBytes, from + y * rowBytes, rowBytes);
        m.changed[static_cast<std::size_t>(y)] = 1;
        anyChange = true;
      }
    } else {
      m.pixels.assign(from, from + bytes);
      m.changed.assign(static_cast<std::size_t>(picture.height), 1);
      m.taken = 0;  // shown whole
      anyChange = true;
    }
    m.picture = picture;
    m.picture.pixels = nullptr;
    m.picture.changedRows = nullptr;
    m.source = source;
    m.hasDest = dest != nullptr;
    if (dest) m.dest = *dest;
    wake = anyChange && !m.waiting;
    m.waiting = m.waiting || anyChange;
  }
  if (wake) {
    // Wakes the video thread's event wait; the pump shows the frame.
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  }
  return true;
}

}  // namespace

void PresentPendingSdlFrames() {
  if (!IsVideoThread()) return;
  struct Waiting {
    HWND hwnd;
    bool waiting;
    PresentPicture picture;
    PresentRect source;
    bool hasDest;
    PresentRect dest;
  };
  std::vector<Waiting> boxes;
  {
    std::lock_guard<std::mutex> lock(PendingLock());
    for (const Mailbox& m : Mailboxes()) boxes.push_back({m.hwnd, m.waiting, m.picture, m.source, m.hasDest, m.dest});
  }
  std::vector<SDL_Rect> rows;
  for (const Waiting& w : boxes) {
    if (!GetSdlWindow(w.hwnd)) {
      // The window is gone: its picture goes with it.
      std::lock_guard<std::mutex> lock(PendingLock());
      auto& all = Mailboxes();
      all.erase(std::remove_if(all.begin(), all.end(), [&](const Mailbox& m) { return m.hwnd == w.hwnd; }), all.end());
      continue;
    }
    if (!w.waiting) continue;
    // Placed outside the pending-frame lock (the window table's and the registry's locks are taken there); the
    // rows are then written under it, from the window's picture as it is by then, if it still has that shape.
    Placement at;
    const bool placed = Place(w.hwnd, w.picture.width, w.picture.height, w.picture.format, w.source,
                              w.hasDest ? &w.dest : nullptr, &at);
    bool partial = false;
    {
      std::lock_guard<std::mutex> lock(PendingLock());
      auto& all = Mailboxes();
      auto box = std::find_if(all.begin(), all.end(), [&](const Mailbox& m) { return m.hwnd == w.hwnd; });
      if (box == all.end()) continue;
      Mailbox& m = *box;
      if (placed && m.picture.width == w.picture.width && m.picture.height == w.picture.height &&
          m.picture.format == w.picture.format && SameRect(m.source, w.source) && m.hasDest == w.hasDest &&
          (!w.hasDest || SameRect(m.dest, w.dest))) {
        PresentPicture picture = m.picture;
        picture.pixels = m.pixels.data();
        picture.changedRows = m.changed.data();
        picture.since = m.taken;
        partial = WritePicture(at, picture, &rows);
        m.taken = m.picture.serial;
        std::fill(m.changed.begin(), m.changed.end(), 0);
      }
      m.waiting = false;
    }
    if (placed) Show(*at.presenter, false, partial ? &rows : nullptr);
  }
}

void RepaintSdlWindow(HWND hwnd, SDL_Window* window) {
  if (!IsVideoThread()) return;
  auto presenter = Presenters().find(window);
  if (presenter != Presenters().end()) presenter->second.surfaceCurrent = false;  // its surface may be new
  {
    std::lock_guard<std::mutex> lock(PendingLock());
    auto& all = Mailboxes();
    auto box = std::find_if(all.begin(), all.end(), [&](const Mailbox& m) { return m.hwnd == hwnd; });
    if (box != all.end() && !box->pixels.empty()) {
      // Written again whole and shown by the pump's PresentPendingSdlFrames.
      std::fill(box->changed.begin(), box->changed.end(), 1);
      box->taken = 0;
      box->waiting = true;
      return;
    }
  }
  if (presenter != Presenters().end() && presenter->second.renderer && presenter->second.texture)
    Show(presenter->second, false);
}

bool PresentToSdlWindow(HWND hwnd, const PresentPicture& picture, PresentRect source, const PresentRect* dest,
                        bool vsync) {
  if (!IsVideoThread()) {
    // Shown by the video thread without waiting for it, so never paced by vsync here.
    QueueFrame(hwnd, picture, source, dest);
    return false;
  }
  if (!picture.pixels) return false;
  Placement at;
  if (!Place(hwnd, picture.width, picture.height, picture.format, source, dest, &at)) return false;
  thread_local std::vector<SDL_Rect> rows;  // kept from present to present
  const bool partial = WritePicture(at, picture, &rows);
  return Show(*at.presenter, vsync, partial ? &rows : nullptr);
}

bool FillSdlWindow(SDL_Window* window, int clientWidth, int clientHeight, std::uint8_t level) {
  Presenter* p = PresenterFor(window);
  if (!p) return false;
  int w = clientWidth, h = clientHeight;
  if (w <= 0 || h <= 0) SDL_GetWindowSize(window, &w, &h);
  const std::uint32_t format = p->texture ? p->format : static_cast<std::uint32_t>(SDL_PIXELFORMAT_ARGB8888);
  if (w <= 0 || h <= 0 || !EnsureTexture(*p, w, h, format)) return true;
  SDL_PixelFormat* pf = SDL_AllocFormat(format);
  if (!pf) return true;
  const std::uint32_t value = SDL_MapRGB(pf, level, level, level);
  SDL_FreeFormat(pf);
  FillTexture(*p, value);
  p->shownSerial = 0;
  Show(*p, p->vsync == 1);
  return true;
}

void ForgetSdlPresenter(SDL_Window* window) {
  auto it = Presenters().find(window);
  if (it == Presenters().end()) return;
  if (it->second.texture) SDL_DestroyTexture(it->second.texture);
  if (it->second.renderer) SDL_DestroyRenderer(it->second.renderer);
  Presenters().erase(it);
}

}  // namespace platform::sdl

namespace platform::testing {

void SetRendererStandIn(RendererStandIn standIn) {
  std::lock_guard<std::mutex> lock(platform::sdl::StandInLock());
  platform::sdl::StandIn() = std::move(standIn);
}

std::string SdlRendererName(HWND hwnd) {
  SDL_Window* window = platform::sdl::GetSdlWindow(hwnd);
  auto it = platform::sdl::Presenters().find(window);
  SDL_RendererInfo info{};
  if (!window || it == platform::sdl::Presenters().end() || !it->second.renderer ||
      SDL_GetRendererInfo(it->second.renderer, &info) != 0 || info.name == nullptr)
    return "";
  return info.name;
}

}  // namespace platform::testing
