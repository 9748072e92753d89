// Motion textures: a task that draws one texture (or a private copy of one cell of a divided texture) at a
// position with an alpha, and animates its appearance (the in-motion) and disappearance (the out-motion) over
// a number of frames with an effect chosen by a small integer kind. CMotionTextureBase holds the four-state
// machine (hidden, moving in, shown, moving out) and the plain draw; the effect classes override the counter
// hooks and DrawIn. Owners drive them: Update once per frame, Draw or DrawMatrix once per drawn frame.
// Everything runs on the game thread; motion textures take no lock.
#pragma once

#include "base/math/matrix.h"
#include "gamebase/task/task.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>

namespace VaduZiriZOV4er::GameBase {

class CMotionTextureBase : public ITask {
 public:
  using ITexture = Base::Graphics::Graphics3D::ITexture;
  using Matrix4x4 = Base::Math::Matrix4x4;

  enum State : std::int32_t { kHidden = 0, kMovingIn = 1, kShown = 2, kMovingOut = 3 };

  CMotionTextureBase() = default;
  CMotionTextureBase(const CMotionTextureBase&) = delete;
  CMotionTextureBase& operator=(const CMotionTextureBase&) = delete;

  // ITask.
  void Initialize() override {}
  void Update() override;
  void Draw() override;
  // Rebuilds the private cell copy when the texture came from SetDivideTexture.
  void OnResetDevice() override;
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}
  ~CMotionTextureBase() override;

  // Copies cell (col, row) of the cols x rows grid of source into the private texture and draws that; a null
  // source leaves the object without a texture and the state as it was. Ends hidden.
  virtual void SetDivideTexture(ITexture* source, int cols, int rows, int col, int row);
  // Borrows a whole texture (never released here); null clears the texture and keeps the state. Ends hidden.
  virtual void SetTexture(ITexture* texture);
  // Frees the private copy and forgets the texture; the state is kept.
  virtual void Release();
  virtual ITexture* GetTexture();
  virtual void StartIn();
  virtual void StartOut();
  virtual void Show();
  virtual void Hide();
  virtual void SetPos(int x, int y);
  // Clamped to 0..255.
  virtual void SetAlpha(int alpha);
  virtual void SetRect(RECT rect);
  // Takes effect at the next StartIn, StartOut, Show or Hide.
  virtual void SetMotionFrame(int frames);
  virtual bool IsVisible();
  virtual bool IsMoving();
  virtual bool IsMovingIn();
  virtual bool IsMovingOut();
  virtual POINT GetPos();
  virtual int GetAlpha();
  virtual RECT GetRect();
  virtual int GetMotionFrame();
  virtual void OnStartIn() {}
  virtual void OnStopIn() {}
  virtual void OnStartOut() {}
  virtual void OnStopOut() {}
  virtual void OnShow() {}
  virtual void OnHide() {}
  // One frame of the motion; true when it has finished.
  virtual bool UpdateIn() { return true; }
  virtual void DrawIn(const Matrix4x4* /*matrix*/) {}
  virtual bool UpdateOut() { return true; }
  virtual void DrawOut(const Matrix4x4* /*matrix*/) {}
  virtual void UpdateShow() {}
  // The texture's rectangle through matrix x translation(position), with the alpha.
  virtual void DrawShow(const Matrix4x4* matrix);
  virtual void UpdateHide() {}
  virtual void DrawHide(const Matrix4x4* /*matrix*/) {}
  // A position and an integer the caller keeps with the object; never read here.
  virtual void SetTagPos(int x, int y);
  virtual POINT GetTagPos();
  virtual void SetTag(int tag);
  virtual int GetTag();
  // The draw of the current state; matrix acts in the texture's pixel space before the position.
  virtual void DrawMatrix(const Matrix4x4* matrix);

  int GetState() const { return m_State; }

 protected:
  // The effect classes' final draw: the rectangle (0, 0, w, h) through final, source GetRect, colour with
  // alpha a. Nothing without a texture.
  void _DrawRect(const Matrix4x4& final, int alpha);
  // matrix x translation(x, y, 0).
  static Matrix4x4 _Placed(const Matrix4x4& matrix, float x, float y);

 private:
  SIZE _CopyCell();

  ITexture* m_pTexture = nullptr;
  Base::Graphics::Graphics3D::CTextureSingle m_OwnTexture;
  ITexture* m_pDivideSource = nullptr;
  std::int32_t m_DivideCols = 0;
  std::int32_t m_DivideRows = 0;
  std::int32_t m_DivideCol = 0;
  std::int32_t m_DivideRow = 0;
  std::int32_t m_State = kHidden;
  std::int32_t m_PosX = 0;
  std::int32_t m_PosY = 0;
  std::int32_t m_Alpha = 255;
  RECT m_Rect{0, 0, 0, 0};
  std::int32_t m_MotionFrame = 0;
  std::int32_t m_TagPosX = 0;
  std::int32_t m_TagPosY = 0;
  std::int32_t m_Tag = -1;
};

// Shows at once (drawn plainly during its single in-frame) and vanishes at once.
class CNullMotionTexture : public CMotionTextureBase {
 public:
  void DrawIn(const Matrix4x4* matrix) override { DrawShow(matrix); }
};

class IMotionTextureFactory {
 public:
  // A new hidden motion texture of the kind; null when memory runs out.
  virtual CMotionTextureBase* Create(int kind) = 0;
  // Deletes the object; null is ignored.
  virtual void Destroy(CMotionTextureBase* texture) = 0;
  virtual ~IMotionTextureFactory() = default;
};

// Kinds 1-43 as stored in scenarios and settings; any other kind makes a CNullMotionTexture.
class CMotionTextureFactory : public IMotionTextureFactory {
 public:
  static constexpr int kFirstKind = 1;
  static constexpr int kLastKind = 43;

  CMotionTextureBase* Create(int kind) override;
  void Destroy(CMotionTextureBase* texture) override;
};

// Texture filters of texture stage 0 of the calling thread's window's device (1 point, 2 linear); nothing
// without a device.
void SetDeviceTextureFilter(int min, int mag);

}  // namespace VaduZiriZOV4er::GameBase
