// CTalkCgImage: the plain picture layer of the talk: one image of the texture pool drawn with the layer's
// position, rotation, scale, extra matrix, bright and draw mode (0 alpha blend, 1 additive, 2 subtractive, any
// other nothing), optionally blurred or waved, shown and hidden through appear and disappear motion textures.
// Positions are in the coordinates of a screen 1280 pixels wide and are scaled to the configured screen width
// when drawn (a blurred picture too, so it keeps its size at every width). A blurred picture is kept from frame
// to frame and blurred again only when its picture, strength, device or stage sampling changed or the kept
// texture lost its content.
//
// CTalkCgImageColor: a solid rectangle of one colour in screen pixels.
//
// Load may run on the picture manager's loader thread before the layer is placed; everything else runs on
// the game thread. Neither class takes a lock.
#pragma once

#include "gamebase/motion/motion_texture.h"
#include "graphics3d/texture/texture.h"
#include "talk/image/cg_image_task_base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VaduZiriZOV4er::GameBase {
class CTexturePool;
}

namespace VaduZiriZOV4er::GameLibrary {

class CTalkCgImage : public ITalkCgImageTaskBase {
 public:
  // Inserted into a picture's path to name its small copy for save thumbnails.
  static constexpr const char* kSmallFolder = "obj\\small\\";

  explicit CTalkCgImage(GameBase::CTexturePool* pool = nullptr);
  ~CTalkCgImage() override;

  void Update() override;
  void Draw() override;

  int GetKind() override { return CG_TASK_IMAGE; }
  void SetPos(int x, int y) override;
  void SetPosZ(int z) override { m_Z = z; }
  void SetScale(float sx, float sy, int cx, int cy) override;
  void SetRotate(int angle, int cx, int cy) override;
  void SetMatrix(const Matrix4x4& matrix) override { m_Matrix = matrix; }
  void SetBright(int value) override;
  void SetBlur(int value) override;
  void SetDrawMode(int mode) override { m_DrawMode = mode; }
  void GetPos(int* x, int* y) override;
  int GetPosZ() override { return m_Z; }
  void GetScale(float* sx, float* sy, int* cx, int* cy) override;
  void GetRotate(int* angle, int* cx, int* cy) override;
  void GetMatrix(Matrix4x4* matrix) override;
  int GetBright() override { return m_Bright; }
  int GetBlur() override { return m_Blur; }
  int GetDrawMode() override { return m_DrawMode; }
  void GetSize(int* width, int* height) override;
  void SetWave(bool on) override;
  void SetWaveSpeed(int value) override { m_WaveSpeed = value; }
  void SetWaveFrequency(int value) override { m_WaveFrequency = value; }
  void SetWaveAmplitude(int value) override { m_WaveAmplitude = value; }
  bool IsWave() override { return m_bWave; }
  int GetWaveSpeed() override { return m_WaveSpeed; }
  int GetWaveFrequency() override { return m_WaveFrequency; }
  int GetWaveAmplitude() override { return m_WaveAmplitude; }
  void SetShakeOffset(int x, int y) override;
  void GetShakeOffset(int* x, int* y) override;
  void SetInMotion(int kind, int time) override;
  void SetOutMotion(int kind, int time) override;
  void BeginShow() override;
  void Show() override;
  void BeginHide() override;
  void Hide() override;
  bool DrawThumbnail() override;

  // A blank A8R8G8B8 picture of the size owned by the layer; false (unloaded) when it cannot be made.
  virtual bool Create(int width, int height);
  // The picture of the file from the texture pool; false (unloaded) when the pool cannot load it.
  virtual bool Load(const std::string& fileName);
  virtual void Unload();
  virtual bool IsLoaded();

  int GetState() const { return m_State; }
  int GetWavePhase() const { return m_WavePhase; }
  const std::string& GetFileName() const { return m_FileName; }
  void SetTexturePool(GameBase::CTexturePool* pool) { m_pPool = pool; }
  // The small picture's name for a file: after "sys_N\" of a content pack, else in front.
  static std::string SmallFileName(const std::string& fileName);

 protected:
  // The picture's transform in screen pixels without the screen scaling (W); shake offset included as the
  // effects setting allows. scale receives the screen scale s.
  Matrix4x4 _World(float* scale);
  bool _IsEffectsOn() const;
  void _DrawByMode(Base::Graphics::Graphics3D::ITexture* texture, const Matrix4x4& matrix, std::uint32_t colour);

  GameBase::CTexturePool* m_pPool;
  Base::Graphics::Graphics3D::ITexture* m_pTexture = nullptr;
  bool m_bOwnTexture = false;
  Base::Graphics::Graphics3D::CTextureMulti m_OwnTexture;
  GameBase::CMotionTextureFactory m_MotionFactory;
  GameBase::CMotionTextureBase* m_pInMotion = nullptr;
  GameBase::CMotionTextureBase* m_pOutMotion = nullptr;
  std::int32_t m_State = 0;
  std::string m_FileName;
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::int32_t m_Z = 0;
  std::int32_t m_ShakeX = 0;
  std::int32_t m_ShakeY = 0;
  float m_ScaleX = 1.0f;
  float m_ScaleY = 1.0f;
  std::int32_t m_ScaleCentreX = 0;
  std::int32_t m_ScaleCentreY = 0;
  std::int32_t m_Angle = 0;
  std::int32_t m_RotateCentreX = 0;
  std::int32_t m_RotateCentreY = 0;
  Matrix4x4 m_Matrix;
  std::int32_t m_Bright = 255;
  std::int32_t m_Blur = 0;
  std::int32_t m_DrawMode = 0;
  bool m_bWave = false;
  std::int32_t m_WaveSpeed = 0;
  std::int32_t m_WaveFrequency = 0;
  std::int32_t m_WaveAmplitude = 0;
  std::int32_t m_WavePhase = 0;
  Matrix4x4 m_LastPlacement;  // P of the last _World

 private:
  struct BlurCache;

  void _ResetTransform();
  void _MakeMotion(GameBase::CMotionTextureBase** motion, int kind, int time);
  // The picture blurred at the strength (half its size), from the cache while nothing the blur reads changed;
  // null when it cannot be made.
  Base::Graphics::Graphics3D::CD3DTexture* _Blurred(Base::Graphics::Graphics3D::CD3DDevice* device, int blur);

  std::unique_ptr<BlurCache> m_pBlurCache;
};

class CTalkCgImageColor : public ITalkCgImageTaskBase {
 public:
  void Draw() override;
  int GetKind() override { return CG_TASK_COLOR; }
  void SetPos(int x, int y) override;
  void SetPosZ(int z) override { m_Z = z; }
  void GetPos(int* x, int* y) override;
  int GetPosZ() override { return m_Z; }
  void GetSize(int* width, int* height) override;

  bool Create(int width, int height, std::uint32_t colour);
  void Unload() { m_bCreated = false; }
  bool IsLoaded() const { return m_bCreated; }
  std::uint32_t GetColour() const { return m_Colour; }

 private:
  std::uint32_t m_Colour = 0;
  bool m_bCreated = false;
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::int32_t m_Z = 0;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
};

}  // namespace VaduZiriZOV4er::GameLibrary
