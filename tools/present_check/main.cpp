// orvane-present-check WIDTH HEIGHT [SECONDS]: shows a test picture of the given client size full screen
// through the software device, the way the game presents its frames, so that the scaling to the desktop can
// be looked at (tools/fullscreen-check.sh takes screenshots of it on a virtual screen). The picture: dark blue,
// a white frame along its edges, red, green, blue and yellow squares in its corners and a grey diagonal.
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/d3d8/d3d8.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"

namespace {

LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, msg, w, l); }

void Fill(IDirect3DDevice8* device, LONG x0, LONG y0, LONG x1, LONG y1, D3DCOLOR colour) {
  const D3DRECT r{x0, y0, x1, y1};
  device->Clear(1, &r, D3DCLEAR_TARGET, colour, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: orvane-present-check WIDTH HEIGHT [SECONDS]\n", stderr);
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 5;
  if (width < 64 || height < 64 || width > 4096 || height > 4096) return 2;
  const auto instance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Procedure;
  wc.hInstance = instance;
  wc.lpszClassName = "OrvanePresentCheck";
  if (!RegisterClassExA(&wc)) return 1;
  HWND window = CreateWindowExA(0, wc.lpszClassName, "orvane present check", WS_POPUP, 0, 0, width, height, nullptr,
                                nullptr, instance, nullptr);
  if (!window) return 1;
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  mode.dmBitsPerPel = 32;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) std::fputs("no full screen\n", stderr);
  ShowWindow(window, SW_SHOW);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = static_cast<UINT>(width);
  pp.BackBufferHeight = static_cast<UINT>(height);
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
  pp.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x44, &pp, &device) != D3D_OK) return 1;
  const DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  while (static_cast<std::int32_t>(end - GetTickCount()) > 0) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102040, 0, 0);
    const LONG w = width, h = height, s = h / 8, b = 4;
    for (LONG i = 0; i < h; i += 2) Fill(device, i * w / h, i, i * w / h + 8, i + 2, 0xFF808080);
    Fill(device, 0, 0, w, b, 0xFFFFFFFF);
    Fill(device, 0, h - b, w, h, 0xFFFFFFFF);
    Fill(device, 0, 0, b, h, 0xFFFFFFFF);
    Fill(device, w - b, 0, w, h, 0xFFFFFFFF);
    Fill(device, b, b, b + s, b + s, 0xFFFF0000);
    Fill(device, w - b - s, b, w - b, b + s, 0xFF00FF00);
    Fill(device, b, h - b - s, b + s, h - b, 0xFF0000FF);
    Fill(device, w - b - s, h - b - s, w - b, h - b, 0xFFFFFF00);
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  device->Release();
  d3d->Release();
  ChangeDisplaySettingsA(nullptr, 0);
  DestroyWindow(window);
  return 0;
}
