// Pixel and vertex shaders assembled at run time from assembly text. Each keeps a copy of its text (and the
// vertex shader of its declaration) and is registered with the restore registry for its whole life, so that it
// rebuilds itself after a device reset.
#pragma once

#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/restore.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CD3DPixelShader : public CD3DDeviceReference, public IRestore3DResource {
 public:
  CD3DPixelShader();
  ~CD3DPixelShader() override;
  CD3DPixelShader(const CD3DPixelShader&) = delete;
  CD3DPixelShader& operator=(const CD3DPixelShader&) = delete;

  bool CreateShader(std::uint32_t length, const char* text);
  void Release();
  void BackupResource() override;
  void RestoreResource() override;
  void ReleaseResource() override;

  DWORD GetHandle() const { return m_Handle; }
  std::uint32_t GetSourceLength() const { return m_SourceLength; }
  bool IsBackedUp() const { return m_bBackedUp; }

 private:
  DWORD m_Handle = 0;
  char* m_pSource = nullptr;
  std::uint32_t m_SourceLength = 0;
  bool m_bBackedUp = false;
  char* m_pBackupSource = nullptr;
  std::uint32_t m_BackupLength = 0;
};

class CD3DVertexShader : public CD3DDeviceReference, public IRestore3DResource {
 public:
  CD3DVertexShader();
  ~CD3DVertexShader() override;
  CD3DVertexShader(const CD3DVertexShader&) = delete;
  CD3DVertexShader& operator=(const CD3DVertexShader&) = delete;

  // declaration: tokens up to and including the end token 0xFFFFFFFF.
  bool CreateShader(std::uint32_t length, const DWORD* declaration, const char* text);
  void Release();
  void BackupResource() override;
  void RestoreResource() override;
  void ReleaseResource() override;

  DWORD GetHandle() const { return m_Handle; }
  std::uint32_t GetDeclarationCount() const { return m_DeclarationCount; }
  const DWORD* GetDeclaration() const { return m_pDeclaration; }
  std::uint32_t GetSourceLength() const { return m_SourceLength; }
  bool IsBackedUp() const { return m_bBackedUp; }

 private:
  DWORD m_Handle = 0;
  DWORD* m_pDeclaration = nullptr;
  std::uint32_t m_DeclarationCount = 0;
  char* m_pSource = nullptr;
  std::uint32_t m_SourceLength = 0;
  bool m_bBackedUp = false;
  DWORD* m_pBackupDeclaration = nullptr;
  std::uint32_t m_BackupCount = 0;
  char* m_pBackupSource = nullptr;
  std::uint32_t m_BackupLength = 0;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D

namespace VaduZiriZOV4er::GameBase {

// The shader pair of the noise-smear motion textures: a pass-through vs.1.0 program and a ps.1.4 program that
// offsets texture coordinates by a noise map and samples stage 0 at the result.
class Shader {
 public:
  Shader();
  virtual ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  static const DWORD kDeclaration[5];
  static const char kVertexText[];
  static const char kPixelText[];
  static constexpr std::uint32_t kVertexTextLength = 58;
  static constexpr std::uint32_t kPixelTextLength = 242;

  Base::Graphics::Graphics3D::CD3DVertexShader m_VertexShader;
  Base::Graphics::Graphics3D::CD3DPixelShader m_PixelShader;
};

}  // namespace VaduZiriZOV4er::GameBase
