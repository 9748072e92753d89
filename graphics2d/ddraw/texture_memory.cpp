/*
 * Answers the texture memory query through the window's DirectDraw object, borrowing an existing
 * one or making one just for the call.
 */
#include "base/app/app_manager.h"
#include "graphics2d/ddraw/direct_draw.h"

namespace VaduZiriZOV4er::Base {

using Graphics::Graphics2D::CDirectDraw;
using Graphics::Graphics2D::CDirectDrawManager;

bool GetAvailableTextureMemory(DWORD* freeBytes, DWORD* totalBytes) {
  CDirectDrawManager* manager = CDirectDrawManager::GetInstance();
  if (manager == nullptr) return false;
  const HWND hWnd = AppFrame::GetCurrentHwnd();
  bool madeForQuery = false;
  CDirectDraw* directDraw = manager->GetDirectDraw(hWnd);
  if (directDraw == nullptr) {
    if (!manager->Initialize(hWnd)) return false;
    // Remembered so that only an object made here is released at the end; one that was already
    // there stays.
    madeForQuery = true;
    directDraw = manager->GetDirectDraw(hWnd);
  }
  DDSCAPS2 caps{};
  caps.dwCaps = DDSCAPS_TEXTURE;
  DWORD total = 0, free = 0;
  bool ok = directDraw != nullptr && directDraw->GetDirectDraw() != nullptr &&
            SUCCEEDED(directDraw->GetDirectDraw()->GetAvailableVidMem(&caps, &total, &free));
  // A failed call may leave partial values, so both are reset before being handed out. Either
  // output pointer may be null.
  if (!ok) total = free = 0;
  if (freeBytes != nullptr) *freeBytes = free;
  if (totalBytes != nullptr) *totalBytes = total;
  if (madeForQuery) manager->Release(hWnd);
  return ok;
}

}  // namespace VaduZiriZOV4er::Base
