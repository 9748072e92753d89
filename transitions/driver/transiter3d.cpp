/*
 * Captures the pictures of a screen transition and passes them to the transition's draw call. At
 * each Begin and End the draw type decides whether a picture stays in the back buffer or lands in
 * a texture, so the old scene, the new scene and Draw have to come in that order. One inner driver
 * copies the render target after a scene is drawn; the other switches the target beforehand and
 * carries the saved target and the redirected flag from call to call. A common base creates,
 * releases and rebuilds the transition, and a forwarding class stands in front.
 */
#include "transitions/driver/transiter3d.h"

#include "base/debug/debug_print.h"
#include "graphics2d/surface/pixel_format.h"
#include "graphics3d/device/device_caps.h"

#include <algorithm>
#include <new>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

bool NeedsOld(int drawType) { return drawType == Trans3DDraw_Old || drawType == Trans3DDraw_OldNew; }
bool NeedsNew(int drawType) { return drawType == Trans3DDraw_New || drawType == Trans3DDraw_OldNew; }
// The range test relies on the enumerators for old, new and both lying between Trans3DDraw_Old and
// Trans3DDraw_OldNew.
bool Captures(int drawType) { return drawType >= Trans3DDraw_Old && drawType <= Trans3DDraw_OldNew; }
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CTransiter3DInnerBase

CTransiter3DInnerBase::CTransiter3DInnerBase() { CRestore3DResourceManager::Register(this); }

// No Release here: the derived part is already gone, so _ReleaseTextures would be a pure virtual
// call. Each inner driver's destructor has to release before this one runs.
CTransiter3DInnerBase::~CTransiter3DInnerBase() { CRestore3DResourceManager::Unregister(this); }

// Drops the current transition first, so a failed Create leaves nothing created rather than the
// previous transition.
bool CTransiter3DInnerBase::Create(Trans3DId id) {
  Release();
  if (!m_pFactory) return false;
  m_pTrans = m_pFactory->Create(id);
  if (!m_pTrans) return false;
  m_pMaker = m_pFactory;
  m_Id = id;
  // The transition, its maker and its id are stored before the textures are made, so that Release
  // can undo a half-finished creation, including a first texture whose partner could not be made.
  if (!_CreateTextures(m_pTrans->GetDrawType())) {
    Release();
    return false;
  }
  return true;
}

void CTransiter3DInnerBase::Release() {
  _ReleaseTextures();
  if (m_pTrans && m_pMaker) m_pMaker->Destroy(m_pTrans);
  m_pTrans = nullptr;
  m_pMaker = nullptr;
  m_Id = Trans_None;
  m_bRestorePending = false;
}

// Release resets both the id and the pending flag, so the id is copied beforehand and the two
// restore members are set afterwards. Without a transition nothing is marked for restoring.
void CTransiter3DInnerBase::BackupResource() {
  if (!m_pTrans) return;
  const Trans3DId id = m_Id;
  Release();
  m_RestoreId = id;
  m_bRestorePending = true;
}

void CTransiter3DInnerBase::RestoreResource() {
  if (!m_bRestorePending) return;
  // Cleared before the attempt: if Create fails here the transition stays absent, and a second
  // RestoreResource does not try again.
  m_bRestorePending = false;
  Create(m_RestoreId);
}

// Dereferences m_pTrans unchecked, so callers test IsCreated first. An unknown draw type gives
// false.
bool CTransiter3DInnerBase::_DrawTransition(ITexture* oldPicture, ITexture* newPicture, int progress) {
  CD3DDevice* device = GetDevice();
  switch (m_pTrans->GetDrawType()) {
    case Trans3DDraw_None: return m_pTrans->Draw(device, progress);
    case Trans3DDraw_Old: return m_pTrans->DrawOld(device, oldPicture, progress);
    case Trans3DDraw_New: return m_pTrans->DrawNew(device, newPicture, progress);
    case Trans3DDraw_OldNew: return m_pTrans->DrawOldNew(device, oldPicture, newPicture, progress);
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------------------
// CTransiter3DInner1

CTransiter3DInner1::CTransiter3DInner1() {
  // The driver releases and re-makes its textures around a reset itself.
  m_Old.SetManaged(false);
  m_New.SetManaged(false);
}

CTransiter3DInner1::~CTransiter3DInner1() { Release(); }

// The old texture is made for every capturing type, even the new-picture one, because Draw paints
// the old picture underneath. The new texture is left out only for the old-picture type. A missing
// device counts as a failure.
bool CTransiter3DInner1::_CreateTextures(int drawType) {
  if (!Captures(drawType)) return true;
  CD3DDevice* device = GetDevice();
  bool made = device != nullptr;
  if (made) {
    std::int32_t width = 0, height = 0;
    device->GetBackBufferSize(&width, &height);
    const int format = static_cast<int>(device->GetBackBufferFormat());
    made = m_Old.Create(width, height, format, D3DPOOL_DEFAULT, false) &&
           (drawType == Trans3DDraw_Old || m_New.Create(width, height, format, D3DPOOL_DEFAULT, false));
  }
  if (!made) DebugPrintAlways("CTransiter3DInner1::Create() レンダリングテクスチャ作成失敗");
  return made;
}

void CTransiter3DInner1::_ReleaseTextures() {
  m_Old.Release();
  m_New.Release();
}

bool CTransiter3DInner1::_Capture(CTextureMulti* texture) {
  CD3DDevice* device = GetDevice();
  CD3DSurface target;
  if (!device || !target.Attach(device->GetRenderTargetSurface())) return false;
  SIZE size{0, 0};
  target.GetSize(&size);
  return texture->CopyFromD3DSurface(&target, 0, 0, 0, 0, size.cx, size.cy);
}

bool CTransiter3DInner1::BeginOldScene() { return IsCreated(); }

bool CTransiter3DInner1::EndOldScene() {
  if (!IsCreated()) return false;
  // Tests Captures and not NeedsOld: a new-picture transition also needs this copy, since the new
  // scene is about to overwrite the old picture in the back buffer.
  return Captures(_DrawType()) ? _Capture(&m_Old) : true;
}

bool CTransiter3DInner1::BeginNewScene() { return true; }

bool CTransiter3DInner1::EndNewScene() {
  // Without a transition the new scene and Draw still report success, and the new picture stays in
  // the back buffer as drawn.
  if (!IsCreated()) return true;
  return NeedsNew(_DrawType()) ? _Capture(&m_New) : true;
}

bool CTransiter3DInner1::Draw(int progress) {
  if (!IsCreated()) return true;
  // The back buffer holds the new picture; a new-picture transition builds up over the old one.
  if (_DrawType() == Trans3DDraw_New) m_Old.Draw(0.0f, 0.0f, kWhite);
  return _DrawTransition(&m_Old, &m_New, progress);
}

// ---------------------------------------------------------------------------------------------------------
// CTransiter3DInner2

CTransiter3DInner2::~CTransiter3DInner2() { Release(); }

bool CTransiter3DInner2::_CreateTextures(int drawType) {
  if (!Captures(drawType)) return true;
  CD3DDevice* device = GetDevice();
  std::int32_t width = 0, height = 0;
  if (device) device->GetBackBufferSize(&width, &height);
  auto borrow = [&](CD3DTexture** texture) {
    *texture = device ? device->CreatePoolTexture(Graphics2D::Fmt::Display, true, width, height) : nullptr;
    return *texture != nullptr;
  };
  // Only the textures the type needs are borrowed. If the second one fails, the first is given
  // back by the Release that Create runs on a false result.
  if ((NeedsOld(drawType) && !borrow(&m_pOld)) || (NeedsNew(drawType) && !borrow(&m_pNew))) {
    DebugPrintAlways("CTransiter3DInner2::Create() レンダリングテクスチャ作成失敗");
    return false;
  }
  // A depth surface of the render textures' allocated size, when the device renders with one.
  CD3DSurface depth;
  if (depth.Attach(device->GetRenderZBufferSurface())) {
    // Direct3D needs a depth surface at least as large as the render target, and a pool texture
    // can be larger than the size asked for, hence the allocated size. One depth surface serves
    // both textures.
    SIZE allocated{0, 0};
    (m_pOld ? m_pOld : m_pNew)->GetTextureSize(&allocated);
    if (!m_OwnDepth.CreateStencil(depth.GetFormat(), allocated.cx, allocated.cy)) {
      DebugPrintAlways("CTransiter3DInner2::Create() ZBuffer作成に失敗");
      return false;
    }
  }
  return true;
}

void CTransiter3DInner2::_ReleaseTextures() {
  // Rendering must leave the textures before they go back to the pool. A kept target without the
  // flag means the redirect failed after the save, and that is undone here too.
  if (m_bRedirected || m_SavedTarget.IsCreated()) _RestoreRenderTarget();
  m_bRedirected = m_bInOldScene = m_bInNewScene = false;
  CD3DDevice* device = GetDevice();
  for (CD3DTexture** texture : {&m_pOld, &m_pNew}) {
    if (*texture && device) device->ReleasePoolTexture(*texture);
    *texture = nullptr;
  }
  m_SavedTarget.Release();
  m_SavedDepth.Release();
  m_OwnDepth.Release();
}

bool CTransiter3DInner2::_SaveRenderTarget() {
  CD3DDevice* device = GetDevice();
  if (!device || !m_SavedTarget.Attach(device->GetRenderTargetSurface())) return false;
  // The result is not checked: rendering without a depth surface is allowed, and
  // _RestoreRenderTarget then sets the colour target alone.
  m_SavedDepth.Attach(device->GetRenderZBufferSurface());
  m_SavedViewport = device->GetViewport();
  return true;
}

bool CTransiter3DInner2::_RestoreRenderTarget() {
  CD3DDevice* device = GetDevice();
  if (!device) return false;
  bool restored;
  if (m_SavedTarget.IsCreated()) {
    restored = (m_SavedDepth.IsCreated() ? device->SetRenderTargetAndZBuffer(&m_SavedTarget, &m_SavedDepth)
                                         : device->SetRenderTarget(&m_SavedTarget)) &&
               device->SetViewport(&m_SavedViewport);
  } else {
    restored = device->DefaultRenderTargetAndZBuffer() && device->DefaultViewport();
  }
  // On failure the saved surfaces and the flag are kept, so _ReleaseTextures can try the restore
  // once more.
  if (!restored) return false;
  m_SavedTarget.Release();
  m_SavedDepth.Release();
  m_bRedirected = false;
  return true;
}

bool CTransiter3DInner2::_RedirectTo(CD3DTexture* texture) {
  CD3DDevice* device = GetDevice();
  if (!texture || !device) return false;
  // Remembers whether this call attached the surface, so that one attached earlier by someone else
  // is not detached below.
  const bool attachedHere = texture->AttachSurface();
  CD3DSurface* surface = texture->GetD3DSurface();
  bool set = texture->IsSurfaceAttached() && surface->IsCreated();
  if (set) {
    set = m_OwnDepth.IsCreated() ? device->SetRenderTargetAndZBuffer(surface, &m_OwnDepth)
                                 : device->SetRenderTarget(surface);
  }
  if (attachedHere) texture->DetachSurface();
  if (!set) return false;
  // Set as soon as the target has changed, so a viewport failure below still leaves a redirect
  // that gets undone.
  m_bRedirected = true;
  SIZE size{0, 0};
  texture->GetSize(&size);
  // Direct3D resets the viewport to the whole target when the target changes, so it is narrowed to
  // the requested size only after the switch.
  CD3DViewport viewport;
  viewport.Width = static_cast<DWORD>(size.cx);
  viewport.Height = static_cast<DWORD>(size.cy);
  if (!device->SetViewport(&viewport)) return false;
  device->ClearTarget(kOpaqueBlack);
  return true;
}

void CTransiter3DInner2::_ClampEdges(CD3DTexture* texture) {
  // The farthest any transition reads past the picture: a triangle-break cell (64 texels) less one.
  constexpr int kClampMargin = 64;
  CD3DDevice* device = GetDevice();
  if (!texture || !device) return;
  SIZE size{0, 0}, allocated{0, 0};
  texture->GetSize(&size);
  texture->GetTextureSize(&allocated);
  const int w = size.cx, h = size.cy;
  // For an 800 x 600 picture in a 1024 x 1024 texture this gives right = 864 and bottom = 664, so
  // columns 800 to 863 and rows 600 to 663 are filled. A texture with no spare texels on either
  // side needs no work.
  const int right = std::min<int>(allocated.cx, w + kClampMargin), bottom = std::min<int>(allocated.cy, h + kClampMargin);
  if (w < 1 || h < 1 || (right <= w && bottom <= h)) return;
  const CD3DViewport saved = device->GetViewport();
  // The viewport set by _RedirectTo ends at the picture's edge and would clip away the very texels
  // to be filled.
  CD3DViewport whole = saved;
  whole.X = whole.Y = 0;
  whole.Width = static_cast<DWORD>(right);
  whole.Height = static_cast<DWORD>(bottom);
  device->SetViewport(&whole);
  // Point sampling keeps the one-texel-wide source strip from blending with its neighbours when
  // stretched.
  device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
  const float fw = float(w), fh = float(h), fr = float(right), fb = float(bottom);
  // The last column over the columns beside the picture, then the last row (with those columns) below it; each
  // reads texels the draw does not write.
  if (right > w) texture->DrawReplaceStretch(RectF{fw, 0.0f, fr, fh}, RectF{fw - 1.0f, 0.0f, fw, fh}, kWhite);
  // The source row runs to the widened right edge, so the corner is filled from the columns just
  // written; the two draws cannot be swapped.
  if (bottom > h) texture->DrawReplaceStretch(RectF{0.0f, fh, fr, fb}, RectF{0.0f, fh - 1.0f, fr, fh}, kWhite);
  device->SetViewport(&saved);
}

bool CTransiter3DInner2::BeginOldScene() {
  if (!IsCreated()) return false;
  m_bInOldScene = true;
  if (!NeedsOld(_DrawType())) return true;  // the old picture goes to the back buffer
  return _SaveRenderTarget() && _RedirectTo(m_pOld);
}

bool CTransiter3DInner2::EndOldScene() {
  m_bInOldScene = false;
  if (!IsCreated()) return false;
  // A both-picture transition keeps rendering into the old texture until BeginNewScene redirects it.
  if (_DrawType() != Trans3DDraw_Old) return true;
  // The clamp draws into the current target. Without a successful redirect that would be the back
  // buffer, so it is skipped.
  if (m_bRedirected) _ClampEdges(m_pOld);
  return _RestoreRenderTarget();
}

bool CTransiter3DInner2::BeginNewScene() {
  if (!IsCreated()) return true;
  m_bInNewScene = true;
  switch (_DrawType()) {
    case Trans3DDraw_New:
      if (!_SaveRenderTarget()) return false;
      return _RedirectTo(m_pNew);
    case Trans3DDraw_OldNew:  // the target saved by BeginOldScene stays saved
      if (m_bRedirected) _ClampEdges(m_pOld);
      // Goes straight from the old texture to the new one. Saving again here would record the old
      // texture as the target to return to.
      return _RedirectTo(m_pNew);
    default: return true;
  }
}

bool CTransiter3DInner2::EndNewScene() {
  m_bInNewScene = false;
  if (!IsCreated()) return true;
  if (!NeedsNew(_DrawType())) return true;
  if (m_bRedirected) _ClampEdges(m_pNew);
  return _RestoreRenderTarget();
}

bool CTransiter3DInner2::Draw(int progress) {
  if (!IsCreated()) return true;
  // Non-owning views, so the pooled textures outlive this call. A texture the type does not need
  // is null, and _DrawTransition does not hand its view on. No underpainting is needed: for a
  // new-picture transition the back buffer still holds the old picture.
  CTextureSingleInD3DWrapperNonOwner oldView(m_pOld), newView(m_pNew);
  return _DrawTransition(&oldView, &newView, progress);
}

// ---------------------------------------------------------------------------------------------------------
// CTransiter3D

bool CTransiter3D::UseRenderTextures(const CD3DDeviceCaps* caps) {
  if (!caps) return false;
  // Both sides have to reach 1024: 4096 x 4096 is capped to 2048 x 2048 and passes, 2048 x 512
  // fails.
  const DWORD width = std::min<DWORD>(caps->caps.MaxTextureWidth, 2048);
  const DWORD height = std::min<DWORD>(caps->caps.MaxTextureHeight, 2048);
  return width >= 1024 && height >= 1024;
}

CTransiter3D::CTransiter3D() {
  // The choice is made once and lasts for the object's life. If the allocation fails the pointer
  // stays null, and every forwarder below then returns false or does nothing.
  if (UseRenderTextures(GetDeviceCaps()))
    m_pInner = new (std::nothrow) CTransiter3DInner2();
  else
    m_pInner = new (std::nothrow) CTransiter3DInner1();
}

CTransiter3D::~CTransiter3D() {
  // Destroying the inner driver hands a live transition back to its maker, so that factory has to
  // outlive this object.
  delete m_pInner;
  m_pInner = nullptr;
}

void CTransiter3D::SetFactory(ITrans3DFactory* factory) {
  // Takes effect at the next Create; a transition already made keeps its own maker.
  if (m_pInner) m_pInner->SetFactory(factory);
}
bool CTransiter3D::Create(Trans3DId id) { return m_pInner && m_pInner->Create(id); }
void CTransiter3D::Release() {
  if (m_pInner) m_pInner->Release();
}
bool CTransiter3D::IsCreated() { return m_pInner && m_pInner->IsCreated(); }
bool CTransiter3D::BeginOldScene() { return m_pInner && m_pInner->BeginOldScene(); }
bool CTransiter3D::EndOldScene() { return m_pInner && m_pInner->EndOldScene(); }
bool CTransiter3D::BeginNewScene() { return m_pInner && m_pInner->BeginNewScene(); }
bool CTransiter3D::EndNewScene() { return m_pInner && m_pInner->EndNewScene(); }
bool CTransiter3D::Draw(int progress) { return m_pInner && m_pInner->Draw(progress); }

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
