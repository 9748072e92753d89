// The transition driver: turns a transition object into pictures on the screen.
//
// Its owner draws, every frame of a transition: BeginOldScene, the old task set, EndOldScene, BeginNewScene,
// the new task set, EndNewScene, Draw(progress), clearing the current target to opaque black after each
// Begin. The driver captures the pictures the transition's draw type needs and hands them to the transition's
// draw operation. Two inner drivers do the capturing: CTransiter3DInner2 renders the pictures straight into
// pooled render textures; CTransiter3DInner1 lets them be drawn into the back buffer and copies it into tiled
// textures afterwards (for devices whose textures cannot hold a screen). CTransiter3D picks one from the
// device's texture size limit and forwards every call.
//
// Game thread only; the device's own lock serialises the device calls. A device reset releases the transition
// and its textures (BackupResource) and makes them again with the same id (RestoreResource); the pictures are
// captured anew every frame, so nothing is lost.
#pragma once

#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/d3d_types.h"
#include "graphics3d/device/restore.h"
#include "graphics3d/texture/d3d_surface.h"
#include "graphics3d/texture/texture.h"
#include "transitions/trans3d/trans3d_base.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class ITransiter3D {
 public:
  virtual void SetFactory(ITrans3DFactory* factory) = 0;
  virtual bool Create(Trans3DId id) = 0;
  virtual void Release() = 0;
  virtual bool IsCreated() = 0;
  virtual bool BeginOldScene() = 0;
  virtual bool EndOldScene() = 0;
  virtual bool BeginNewScene() = 0;
  virtual bool EndNewScene() = 0;
  virtual bool Draw(int progress) = 0;
  virtual ~ITransiter3D() = default;
};

// What both inner drivers share: the factory, the transition and its id, the draw by type and the release and
// re-creation around a device reset. The textures are the inner driver's own.
class CTransiter3DInnerBase : public ITransiter3D, public CD3DDeviceReference, public IRestore3DResource {
 public:
  CTransiter3DInnerBase();
  ~CTransiter3DInnerBase() override;
  CTransiter3DInnerBase(const CTransiter3DInnerBase&) = delete;
  CTransiter3DInnerBase& operator=(const CTransiter3DInnerBase&) = delete;

  void SetFactory(ITrans3DFactory* factory) override { m_pFactory = factory; }
  bool Create(Trans3DId id) override;
  void Release() override;
  bool IsCreated() override { return m_pTrans != nullptr; }

  void BackupResource() override;
  void RestoreResource() override;
  void ReleaseResource() override { Release(); }

  Trans3DId GetId() const { return m_Id; }
  ITrans3DBase* GetTransition() const { return m_pTrans; }

 protected:
  // The textures the draw type needs; false (after the log line) when one cannot be made.
  virtual bool _CreateTextures(int drawType) = 0;
  // Gives every texture back; called by Release (the derived destructors call Release themselves).
  virtual void _ReleaseTextures() = 0;
  // The transition's draw operation of its type with the captured pictures.
  bool _DrawTransition(ITexture* oldPicture, ITexture* newPicture, int progress);
  int _DrawType() const { return m_pTrans ? m_pTrans->GetDrawType() : -1; }

 private:
  ITrans3DFactory* m_pFactory = nullptr;
  ITrans3DFactory* m_pMaker = nullptr;  // the factory that made the transition gets it back
  Trans3DId m_Id = Trans_None;
  ITrans3DBase* m_pTrans = nullptr;
  bool m_bRestorePending = false;
  Trans3DId m_RestoreId = Trans_None;
};

// Captures by copying the back buffer into tiled textures of its size and format.
class CTransiter3DInner1 : public CTransiter3DInnerBase {
 public:
  CTransiter3DInner1();
  ~CTransiter3DInner1() override;

  bool BeginOldScene() override;
  bool EndOldScene() override;
  bool BeginNewScene() override;
  bool EndNewScene() override;
  bool Draw(int progress) override;

  ITexture* GetOldTexture() { return &m_Old; }
  ITexture* GetNewTexture() { return &m_New; }

 protected:
  bool _CreateTextures(int drawType) override;
  void _ReleaseTextures() override;

 private:
  // Copies the whole current render target to (0, 0) of the texture.
  bool _Capture(CTextureMulti* texture);

  CTextureMulti m_Old;
  CTextureMulti m_New;
};

// Captures by rendering the pictures into pooled render textures in the display format.
class CTransiter3DInner2 : public CTransiter3DInnerBase {
 public:
  CTransiter3DInner2() = default;
  ~CTransiter3DInner2() override;

  bool BeginOldScene() override;
  bool EndOldScene() override;
  bool BeginNewScene() override;
  bool EndNewScene() override;
  bool Draw(int progress) override;

  CD3DTexture* GetOldTexture() { return m_pOld; }
  CD3DTexture* GetNewTexture() { return m_pNew; }
  CD3DSurface* GetDepthSurface() { return &m_OwnDepth; }

 protected:
  bool _CreateTextures(int drawType) override;
  void _ReleaseTextures() override;

 private:
  // Keeps the current render target, depth surface and viewport; false without a render target.
  bool _SaveRenderTarget();
  // Sets the kept target and viewport again (the device's defaults when none is kept).
  bool _RestoreRenderTarget();
  // Renders into the texture from here on, over a viewport of its requested size, cleared to opaque black.
  bool _RedirectTo(CD3DTexture* texture);
  // With the texture the render target, after its picture is drawn: the picture's last column and row repeated
  // over the texels just past it (kClampMargin of them, as far as the texture reaches), so that a transition
  // reading past the picture's edge finds the edge, as it does in the copying driver's tiles.
  void _ClampEdges(CD3DTexture* texture);

  CD3DTexture* m_pOld = nullptr;
  CD3DTexture* m_pNew = nullptr;
  CD3DSurface m_SavedTarget;
  CD3DSurface m_SavedDepth;
  CD3DSurface m_OwnDepth;
  CD3DViewport m_SavedViewport;
  bool m_bInOldScene = false;
  bool m_bInNewScene = false;
  bool m_bRedirected = false;  // rendering goes to one of the textures
};

// The driver an owner holds: one inner driver chosen from the calling thread's device when built.
class CTransiter3D : public ITransiter3D, public CD3DDeviceReference {
 public:
  CTransiter3D();
  ~CTransiter3D() override;
  CTransiter3D(const CTransiter3D&) = delete;
  CTransiter3D& operator=(const CTransiter3D&) = delete;

  // Inner2 when the device's textures reach 1024 x 1024 (each side capped at 2048); Inner1 otherwise, also
  // when the thread's window has no device or no capabilities.
  static bool UseRenderTextures(const CD3DDeviceCaps* caps);

  void SetFactory(ITrans3DFactory* factory) override;
  bool Create(Trans3DId id) override;
  void Release() override;
  bool IsCreated() override;
  bool BeginOldScene() override;
  bool EndOldScene() override;
  bool BeginNewScene() override;
  bool EndNewScene() override;
  bool Draw(int progress) override;

  ITransiter3D* GetInner() { return m_pInner; }

 private:
  ITransiter3D* m_pInner = nullptr;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
