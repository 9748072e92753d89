// The device's state setters and drawing, target and creation wrappers. Each takes the device lock, refuses
// quietly while the device is not ready, calls the device, records what it set and logs a failure with the
// error's name. Multi-state setters stop at their first failure.
#include "graphics3d/device/d3d_device.h"

#include "base/app/app_manager.h"
#include "base/debug/debug_print.h"
#include "graphics3d/device/vertex_buffer.h"
#include "platform/win32/window.h"

#include <cstring>
#include <type_traits>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {
// Direct3D render states carry floats as raw bits in a DWORD. For 1.0f this gives 0x3F800000,
// while a plain cast would hand the device the integer 1.
DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits;
}
// Copies the matrix element for element, without transposing. The static_assert stops the build if
// the two types ever differ in size, since the memcpy would then read or write past one of them.
D3DMATRIX ToD3D(const Math::Matrix4x4& m) {
  D3DMATRIX out;
  static_assert(sizeof(out) == sizeof(m.m));
  std::memcpy(&out, m.m, sizeof(out));
  return out;
}
}  // namespace

// The message is itself the format string and must hold exactly one %s, which receives the error
// name. The constant false result lets a caller log and return in one expression.
bool CD3DDevice::_Fail(HRESULT hr, const char* message) {
  DebugPrintAlways(message, D3DErrorToString(hr).c_str());
  return false;
}

// Takes no lock and makes no readiness check of its own, so it may run only after the caller has
// done both; m_pDevice is dereferenced unconditionally.
bool CD3DDevice::_SetState(D3DRENDERSTATETYPE state, DWORD value, const char* message) {
  const HRESULT hr = m_pDevice->SetRenderState(state, value);
  return FAILED(hr) ? _Fail(hr, message) : true;
}

// The stage counterpart of _SetState, with the same preconditions. The stage range is not tested
// here but in _SetStageRecorded.
bool CD3DDevice::_SetStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value, const char* message) {
  const HRESULT hr = m_pDevice->SetTextureStageState(stage, type, value);
  return FAILED(hr) ? _Fail(hr, message) : true;
}

template <class T>
bool CD3DDevice::_SetRecorded(D3DRENDERSTATETYPE state, T value, T* record, const char* message) {
  // The lock covers the readiness check, the device call and the record together, so no other
  // thread can release the device or change the record in between. Callers that already hold it
  // simply enter it again.
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  DWORD raw;
  // Chosen at compile time by the type of the value: floats travel as their bit pattern, while
  // bool, byte and DWORD values are widened. An alpha reference of 128 becomes 0x00000080 and true
  // becomes 1.
  if constexpr (std::is_same_v<T, float>)
    raw = FloatBits(value);
  else
    raw = static_cast<DWORD>(value);
  // The record is written only after the device accepted the value, so a refused or failed call
  // leaves the previous entry in place. A null record means that the state is set but not
  // remembered.
  if (!_SetState(state, raw, message)) return false;
  if (record) *record = value;
  return true;
}

// The pointer to member picks the StageState field to update, so one function serves every
// recorded stage state. For instance, D3DTSS_ADDRESSU is paired with &StageState::addressU; a
// mismatched pair would compile and file the value under the wrong field.
bool CD3DDevice::_SetStageRecorded(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value,
                                   DWORD StageState::*record, const char* message) {
  Thread::CCriticalLock lock(&m_Lock);
  // The range test must come before m_Stage is indexed. With eight stages, 7 is the last one
  // accepted; 8 returns false without a device call or a log line.
  if (!_IsReadyHeld() || stage >= kStageCount) return false;
  if (!_SetStageState(stage, type, value, message)) return false;
  m_Stage[stage].*record = value;
  return true;
}

// Forgets the record without touching the device: nothing is unbound or set here, and no lock is
// taken. The material and the saved default viewport are not part of what is reset. Afterwards a
// zero or false entry means that nothing has been recorded yet.
void CD3DDevice::_ClearState() {
  m_VertexShader = 0;
  m_pVertexBuffer = nullptr;
  m_PixelShader = 0;
  m_State = RenderStateRecord{};
  for (StageState& s : m_Stage) s = StageState{};
}

// ---- render and transform state ----

bool CD3DDevice::EnableZBuffer(bool enable, bool write) {
  // Holding the lock across both calls keeps another thread from slipping in between the two
  // states. The same outer lock stands in the other setters that change several states.
  Thread::CCriticalLock lock(&m_Lock);
  // Without a depth buffer the request is turned into "off" rather than refused.
  // EnableZBuffer(true, true) then sets and records false for both states, and still returns true
  // if the device accepts them.
  if (!m_bUseZBuffer) enable = write = false;
  // The && stops after a failed first state. If the first succeeds and the second fails, the
  // record holds the new zEnable beside the old zWrite, which matches what the device accepted.
  return _SetRecorded(D3DRS_ZENABLE, enable, &m_State.zEnable,
                      "CD3DDevice::EnableZBuffer() SetRenderState(D3DRS_ZENABLE)に失敗[APIReturnValue:%s]") &&
         _SetRecorded(D3DRS_ZWRITEENABLE, write, &m_State.zWrite,
                      "CD3DDevice::EnableZBuffer() SetRenderState(D3DRS_ZWRITEENABLE)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::SetZBufferFunc() {
  Thread::CCriticalLock lock(&m_Lock);
  // Unlike EnableZBuffer, this refuses outright when there is no depth buffer, leaving the device
  // and the record as they were.
  if (!m_bUseZBuffer) return false;
  // With LESSEQUAL a pixel at the same depth as the stored one passes, so of two coplanar draws
  // the later one shows.
  return _SetRecorded(D3DRS_ZFUNC, D3DCMP_LESSEQUAL, &m_State.zFunc,
                      "CD3DDevice::SetZBufferFunc() SetRenderState(D3DRS_ZFUNC)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::EnableStencil(bool enable) {
  // The stencil switch has no field in RenderStateRecord, hence the null record. The template
  // argument has to be written out because T cannot be deduced from nullptr.
  return _SetRecorded<bool>(D3DRS_STENCILENABLE, enable, nullptr,
                            "CD3DDevice::EnableStencil() SetRenderState(D3DRS_STENCILENABLE)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::EnableDither(bool enable) {
  return _SetRecorded(D3DRS_DITHERENABLE, enable, &m_State.dither,
                      "CD3DDevice::EnableDither() SetRenderState(D3DRS_DITHERENABLE)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::EnableSpecular(bool enable) {
  return _SetRecorded(D3DRS_SPECULARENABLE, enable, &m_State.specular,
                      "CD3DDevice::EnableSpecular() SetRenderState(D3DRS_SPECULARENABLE)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::EnableAntialias(bool enable) {
  return _SetRecorded(D3DRS_EDGEANTIALIAS, enable, &m_State.edgeAntialias,
                      "CD3DDevice::EnableAntialias() SetRenderState(D3DRS_EDGEANTIALIAS)に失敗[APIReturnValue:%s]");
}

// Takes no choice from the caller: it always asks for Gouraud shading and solid filling, and
// records both.
bool CD3DDevice::SetShadeMode() {
  Thread::CCriticalLock lock(&m_Lock);
  return _SetRecorded(D3DRS_SHADEMODE, D3DSHADE_GOURAUD, &m_State.shadeMode,
                      "CD3DDevice::SetShadeMode() SetRenderState(D3DRS_SHADEMODE)に失敗[APIReturnValue:%s]") &&
         _SetRecorded(D3DRS_FILLMODE, D3DFILL_SOLID, &m_State.fillMode,
                      "CD3DDevice::SetShadeMode() SetRenderState(D3DRS_FILLMODE)に失敗[APIReturnValue:%s]");
}

// Despite its general name this sets only the cull mode, the same value that GetRenderState
// returns.
bool CD3DDevice::SetRenderState(DWORD cull) {
  return _SetRecorded(D3DRS_CULLMODE, cull, &m_State.cullMode,
                      "CD3DDevice::SetRenderState() SetRenderState(D3DRS_CULLMODE)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::EnableAlphaBlend(bool enable) {
  return _SetRecorded(D3DRS_ALPHABLENDENABLE, enable, &m_State.alphaBlend,
                      "CD3DDevice::EnableAlphaBlend() SetRenderState(D3DRS_ALPHABLENDENABLE)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::SetAlphaBlendMode(DWORD src, DWORD dest) {
  Thread::CCriticalLock lock(&m_Lock);
  return _SetRecorded(D3DRS_SRCBLEND, src, &m_State.srcBlend,
                      "CD3DDevice::SetAlphaBlendMode() SetRenderState(D3DRS_SRCBLEND)に失敗[APIReturnValue:%s]") &&
         _SetRecorded(D3DRS_DESTBLEND, dest, &m_State.destBlend,
                      "CD3DDevice::SetAlphaBlendMode() SetRenderState(D3DRS_DESTBLEND)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::EnableAlphaBlendTest(bool enable) {
  return _SetRecorded(D3DRS_ALPHATESTENABLE, enable, &m_State.alphaTest,
                      "CD3DDevice::EnableAlphaBlendTest() SetRenderState(D3DRS_ALPHATESTENABLE)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::SetAlphaBlendTestFunc(DWORD func, std::uint8_t ref) {
  Thread::CCriticalLock lock(&m_Lock);
  // T is std::uint8_t here, so the reference value is within 0-255 by type before it is widened
  // for the device.
  return _SetRecorded(D3DRS_ALPHAREF, ref, &m_State.alphaRef,
                      "CD3DDevice::SetAlphaBlendTestFunc() SetRenderState(D3DRS_ALPHAREF)に失敗[APIReturnValue:%s]") &&
         _SetRecorded(D3DRS_ALPHAFUNC, func, &m_State.alphaFunc,
                      "CD3DDevice::SetAlphaBlendTestFunc() SetRenderState(D3DRS_ALPHAFUNC)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::EnableLight(bool enable) {
  return _SetRecorded(D3DRS_LIGHTING, enable, &m_State.lighting,
                      "CD3DDevice::EnableLight() SetRenderState(D3DRS_LIGHTING)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::SetLightAmbient(DWORD argb) {
  return _SetRecorded(D3DRS_AMBIENT, argb, &m_State.ambient,
                      "CD3DDevice::SetLightAmbient() SetRenderState(D3DRS_AMBIENT)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::SetMaterial() {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  // The material is cleared before every call, so whatever the member held is never sent. The
  // clearing happens only on a ready device, and stays in effect even if the device call then
  // fails.
  m_Material.Clear();
  const HRESULT hr = m_pDevice->SetMaterial(&m_Material);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::SetMaterial() SetMaterial()に失敗[APIReturnValue:%s]") : true;
}

bool CD3DDevice::EnableFog(bool enable) {
  return _SetRecorded(D3DRS_FOGENABLE, enable, &m_State.fog,
                      "CD3DDevice::EnableFog() SetRenderState(D3DRS_FOGENABLE)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::SetFogColor(DWORD argb) {
  return _SetRecorded(D3DRS_FOGCOLOR, argb, &m_State.fogColor,
                      "CD3DDevice::SetFogColor() SetRenderState(D3DRS_FOGCOLOR)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::SetFogRange(float start, float end) {
  Thread::CCriticalLock lock(&m_Lock);
  // Start and end are floats and take the FloatBits path in _SetRecorded: a range of 0.0f to 1.0f
  // is sent as 0x00000000 and 0x3F800000.
  return _SetRecorded(D3DRS_FOGSTART, start, &m_State.fogStart,
                      "CD3DDevice::SetFogRange() SetRenderState(D3DRS_FOGSTART)に失敗[APIReturnValue:%s]") &&
         _SetRecorded(D3DRS_FOGEND, end, &m_State.fogEnd,
                      "CD3DDevice::SetFogRange() SetRenderState(D3DRS_FOGEND)に失敗[APIReturnValue:%s]") &&
         _SetRecorded(D3DRS_RANGEFOGENABLE, false, &m_State.rangeFog,
                      "CD3DDevice::SetFogRange() SetRenderState(D3DRS_RANGEFOGENABLE)に失敗[APIReturnValue:%s]");
}

// The matrix is not kept in the state record, so there is no getter for it here; code that needs
// it later must keep its own copy.
bool CD3DDevice::SetViewTransform(const Math::Matrix4x4& matrix) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  const D3DMATRIX m = ToD3D(matrix);
  const HRESULT hr = m_pDevice->SetTransform(D3DTS_VIEW, &m);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::SetViewTransform() SetTransform()に失敗[APIReturnValue:%s]") : true;
}

bool CD3DDevice::SetProjectionTransform(const Math::Matrix4x4& matrix) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  const D3DMATRIX m = ToD3D(matrix);
  const HRESULT hr = m_pDevice->SetTransform(D3DTS_PROJECTION, &m);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::SetProjectionTransform() SetTransform()に失敗[APIReturnValue:%s]")
                    : true;
}

bool CD3DDevice::SetPerspective(float zNear, float zFar, float fieldOfView) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  RECT client{};
  // The size comes from the window of the calling thread, which is looked up anew on each call.
  // The projection does not follow a later resize until this is called again.
  const HWND window = AppFrame::GetCurrentHwnd();
  int width = 0, height = 0;
  if (window && GetClientRect(window, &client)) {
    width = client.right - client.left;
    height = client.bottom - client.top;
  }
  // One bad dimension discards both. A client area of 800 by 0 with a recorded back buffer of 640
  // by 480 gives 640 by 480, not 800 by 480, so the aspect never mixes two sources.
  if (width <= 0 || height <= 0) {
    // No client area to take the aspect from (a thread without a window, a minimised window): the recorded
    // back-buffer size, else a square, so the projection never divides by zero.
    width = m_BackBufferWidth > 0 ? m_BackBufferWidth : 1;
    height = m_BackBufferHeight > 0 ? m_BackBufferHeight : 1;
  }
  Math::Matrix4x4 projection;
  Math::MatrixPerspective(projection, zNear, zFar, fieldOfView, width, height);
  return SetProjectionTransform(projection);
}

// Brings the device to a known baseline, mostly through the public setters, so the record follows
// along. The individual results are ignored: one refused state does not keep the rest from being
// set, and the return value is true in every case. The lock is held throughout, so no other thread
// draws with half of the defaults applied.
bool CD3DDevice::SetDefaultState() {
  Thread::CCriticalLock lock(&m_Lock);
  EnableZBuffer(false, false);
  EnableStencil(false);
  ClearTarget(0xFF000000u);
  // 1.0 is the far end of the depth range, so anything drawn afterwards can pass the LESSEQUAL
  // test. Without a depth buffer this call and SetZBufferFunc below just return false, which is
  // harmless here.
  ClearZBuffer(1.0f);
  SetVertexShader(0);
  SetVertexBuffer(nullptr);
  EnableDither(false);
  EnableSpecular(false);
  EnableAntialias(false);
  SetShadeMode();
  SetRenderState(D3DCULL_CCW);
  Math::Matrix4x4 view;
  Math::MatrixLookAt(view, Math::Vector3(0.0f, 0.0f, 0.0f), Math::Vector3(0.0f, 0.0f, 1.0f),
                     Math::Vector3(0.0f, 1.0f, 0.0f));
  SetViewTransform(view);
  // The angle is pi/4. The aspect comes from the window or the back buffer, as described in
  // SetPerspective.
  SetPerspective(100.0f, 1000.0f, 0.7853982f);
  SetZBufferFunc();
  EnableAlphaBlend(false);
  // ONE and ZERO together replace the target with the source colour, so even if blending is
  // enabled without choosing a mode, the result looks like an opaque draw.
  SetAlphaBlendMode(D3DBLEND_ONE, D3DBLEND_ZERO);
  EnableAlphaBlendTest(false);
  // ALWAYS lets every pixel through whatever the reference value is, so enabling the alpha test
  // alone rejects nothing.
  SetAlphaBlendTestFunc(D3DCMP_ALWAYS, 0);
  SetPixelShader(0);
  EnableLight(false);
  SetLightAmbient(0);
  SetMaterial();
  for (DWORD stage = 0; stage < kStageCount; ++stage) {
    // Unbinding every stage also drops the texture pointers from the record, so IsStageTexture
    // answers false for each texture once these calls have succeeded.
    _SetTexture(stage, nullptr, nullptr);
    SetTextureAddressMode(stage, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    SetTextureFilter(stage, D3DTEXF_POINT, D3DTEXF_POINT);
    // A disabled colour operation at stage 0 ends the texture cascade there, so a caller has to
    // set the blend modes of the stages it uses before textures show.
    SetTextureColorBlendMode(stage, D3DTOP_DISABLE, D3DTA_TEXTURE);
    SetTextureAlphaBlendMode(stage, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
  }
  EnableFog(false);
  SetFogColor(0xFF000000u);
  SetFogRange(0.0f, 1.0f);
  return true;
}

// ---- shaders, stream and textures ----

bool CD3DDevice::SetVertexShader(DWORD handle) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  // Zero names neither a shader nor a vertex format, so it is not passed on: only the record is
  // cleared, and the device keeps the shader it had. On a failed call the previous record stays.
  if (handle != 0) {
    const HRESULT hr = m_pDevice->SetVertexShader(handle);
    if (FAILED(hr)) return _Fail(hr, "CD3DDevice::SetVertexShader() SetVertexShader()に失敗[APIReturnValue:%s]");
  }
  m_VertexShader = handle;
  return true;
}

bool CD3DDevice::SetVertexShaderConstant(const void* data) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  // Writes six constant registers starting at c0. A register is four floats, so data must point to
  // at least 24 floats (96 bytes), whatever the shader uses.
  const HRESULT hr = m_pDevice->SetVertexShaderConstant(0, data, 6);
  return FAILED(hr) ? _Fail(hr, "CD3DTexture::SetVertexShaderConstant() SetVertexShaderConstant()に失敗[APIReturnValue:%s]")
                    : true;
}

bool CD3DDevice::SetPixelShader(DWORD handle) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  // Zero is passed to the device here, unlike in SetVertexShader: for pixel shaders it is a valid
  // value that returns to the fixed-function texture stages.
  const HRESULT hr = m_pDevice->SetPixelShader(handle);
  if (FAILED(hr)) return _Fail(hr, "CD3DTexture::SetPixelShader() SetPixelShader()に失敗[APIReturnValue:%s]");
  m_PixelShader = handle;
  return true;
}

bool CD3DDevice::SetPixelShaderConstant(const void* data, DWORD count) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  // The count is in registers of four floats, not in floats or bytes: a count of 2 loads c0 and c1
  // from 32 bytes.
  const HRESULT hr = m_pDevice->SetPixelShaderConstant(0, data, count);
  return FAILED(hr) ? _Fail(hr, "CD3DTexture::SetPixelShaderConstant() SetPixelShaderConstant()に失敗[APIReturnValue:%s]")
                    : true;
}

bool CD3DDevice::SetVertexBuffer(CD3DVertexBuffer* buffer) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  // The record is cleared before the device call, so after a failure GetVertexBuffer gives null
  // and DrawPrimitive refuses, rather than drawing from a buffer whose binding is in doubt.
  m_pVertexBuffer = nullptr;
  IDirect3DVertexBuffer8* raw = buffer ? buffer->GetD3DVertexBuffer() : nullptr;
  const UINT stride = buffer ? buffer->GetStride() : 0;
  const HRESULT hr = m_pDevice->SetStreamSource(0, raw, stride);
  if (FAILED(hr)) return _Fail(hr, "CD3DDevice::SetVertexBuffer() SetStreamSource()に失敗[APIReturnValue:%s]");
  // Only a plain pointer to the wrapper is kept, without ownership. A buffer about to be destroyed
  // should be unbound with SetVertexBuffer(nullptr) first, or the record would point to a dead
  // object.
  m_pVertexBuffer = buffer;
  return true;
}

bool CD3DDevice::_SetTexture(DWORD stage, ID3DTexture* texture, IDirect3DTexture8* d3dTexture) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  if (stage >= kStageCount) return false;
  // As with the vertex buffer, the entry is emptied first, so a failed bind leaves the stage
  // recorded as having no texture.
  m_Stage[stage].texture = nullptr;
  const HRESULT hr = m_pDevice->SetTexture(stage, d3dTexture);
  if (FAILED(hr)) return _Fail(hr, "D3DDevice::SetTexture() SetTexture()に失敗[APIReturnValue:%s]");
  // The device is given d3dTexture while the record gets texture; nothing here checks that they
  // belong together, so the caller must pass a matching pair. The pointer is kept without
  // ownership, and null for both unbinds the stage.
  m_Stage[stage].texture = texture;
  return true;
}

bool CD3DDevice::SetTextureAddressMode(DWORD stage, DWORD u, DWORD v) {
  Thread::CCriticalLock lock(&m_Lock);
  return _SetStageRecorded(stage, D3DTSS_ADDRESSU, u, &StageState::addressU,
                           "CD3DDevice::SetTextureAddressMode() SetTextureStageState(D3DTSS_ADDRESSU)に失敗[APIReturnValue:%s]") &&
         _SetStageRecorded(stage, D3DTSS_ADDRESSV, v, &StageState::addressV,
                           "CD3DDevice::SetTextureAddressMode() SetTextureStageState(D3DTSS_ADDRESSV)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::SetTextureFilter(DWORD stage, DWORD minFilter, DWORD magFilter) {
  Thread::CCriticalLock lock(&m_Lock);
  return _SetStageRecorded(stage, D3DTSS_MINFILTER, minFilter, &StageState::minFilter,
                           "CD3DDevice::SetTextureFilter() SetTextureStageState(D3DTSS_MINFILTER)に失敗[APIReturnValue:%s]") &&
         _SetStageRecorded(stage, D3DTSS_MAGFILTER, magFilter, &StageState::magFilter,
                           "CD3DDevice::SetTextureFilter() SetTextureStageState(D3DTSS_MAGFILTER)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::SetTextureColorBlendMode(DWORD stage, DWORD operation, DWORD argument1) {
  Thread::CCriticalLock lock(&m_Lock);
  return _SetStageRecorded(stage, D3DTSS_COLOROP, operation, &StageState::colorOp,
                           "CD3DDevice::SetTextureColorBlendMode() SetTextureStageState(D3DTSS_COLOROP)に失敗[APIReturnValue:%s]") &&
         _SetStageRecorded(stage, D3DTSS_COLORARG1, argument1, &StageState::colorArg1,
                           "CD3DDevice::SetTextureColorBlendMode() SetTextureStageState(D3DTSS_COLORARG1)に失敗[APIReturnValue:%s]") &&
         _SetStageRecorded(stage, D3DTSS_COLORARG2, D3DTA_CURRENT, &StageState::colorArg2,
                           "CD3DDevice::SetTextureColorBlendMode() SetTextureStageState(D3DTSS_COLORARG2)に失敗[APIReturnValue:%s]");
}

bool CD3DDevice::SetTextureAlphaBlendMode(DWORD stage, DWORD operation, DWORD argument1, DWORD argument2) {
  Thread::CCriticalLock lock(&m_Lock);
  return _SetStageRecorded(stage, D3DTSS_ALPHAOP, operation, &StageState::alphaOp,
                           "CD3DDevice::SetTextureAlphaBlendMode() SetTextureStageState(D3DTSS_ALPHAOP)に失敗[APIReturnValue:%s]") &&
         _SetStageRecorded(stage, D3DTSS_ALPHAARG1, argument1, &StageState::alphaArg1,
                           "CD3DDevice::SetTextureAlphaBlendMode() SetTextureStageState(D3DTSS_ALPHAARG1)に失敗[APIReturnValue:%s]") &&
         _SetStageRecorded(stage, D3DTSS_ALPHAARG2, argument2, &StageState::alphaArg2,
                           "CD3DDevice::SetTextureAlphaBlendMode() SetTextureStageState(D3DTSS_ALPHAARG2)に失敗[APIReturnValue:%s]");
}

// ---- scenes, drawing and targets ----

bool CD3DDevice::ClearTarget(DWORD argb) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  // No rectangles means the whole current viewport, so a reduced viewport also limits the
  // clearing. The depth and stencil arguments are ignored because only the target flag is given.
  const HRESULT hr = m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, argb, 0.0f, 0);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::ClearTarget() Clear()に失敗[APIReturnValue:%s]") : true;
}

bool CD3DDevice::ClearZBuffer(float z) {
  Thread::CCriticalLock lock(&m_Lock);
  // Asking Direct3D to clear a depth buffer that does not exist is an error, so the missing buffer
  // is caught here and produces no log line.
  if (!_IsReadyHeld() || !m_bUseZBuffer) return false;
  const HRESULT hr = m_pDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, z, 0);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::ClearZBuffer() Clear()に失敗[APIReturnValue:%s]") : true;
}

bool CD3DDevice::BeginScene() {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  const HRESULT hr = m_pDevice->BeginScene();
  if (FAILED(hr)) return _Fail(hr, "CD3DDevice::BeginScene() BeginScene()に失敗[APIReturnValue:%s]");
  // Set only once the device has really opened the scene, so a failed BeginScene does not make
  // IsInScene report true.
  m_bInScene = true;
  return true;
}

bool CD3DDevice::EndScene() {
  Thread::CCriticalLock lock(&m_Lock);
  // Cleared before the readiness check on purpose: if the device is lost between BeginScene and
  // EndScene, the early return would otherwise leave the flag set and IsInScene would report a
  // stale scene once the device is ready again.
  m_bInScene = false;
  if (!_IsReadyHeld()) return false;
  const HRESULT hr = m_pDevice->EndScene();
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::EndScene() EndScene()に失敗[APIReturnValue:%s]") : true;
}

bool CD3DDevice::IsInScene() {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsReadyHeld() && m_bInScene;
}

bool CD3DDevice::Present() {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  const HRESULT hr = m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::Present() Present()に失敗[APIReturnValue:%s]") : true;
}

bool CD3DDevice::Present(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  const RECT r{left, top, right, bottom};
  // The same rectangle serves as source and destination, so the part is shown at its own place
  // without scaling. Right and bottom are exclusive: 0, 0, 640, 480 covers 640 by 480 pixels.
  // Direct3D 8 accepts such rectangles only with a copying swap effect.
  const HRESULT hr = m_pDevice->Present(&r, &r, nullptr, nullptr);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::Present() Present()に失敗[APIReturnValue:%s]") : true;
}

bool CD3DDevice::DrawPrimitive() {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld() || !m_pVertexBuffer) return false;
  // Draws one quad: a strip of two triangles uses vertices 0 to 3, so the bound buffer must hold
  // at least four, in strip order.
  const HRESULT hr = m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::DrawPrimitive() DrawPrimitive()に失敗[APIReturnValue:%s]") : true;
}

bool CD3DDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  // The count is of primitives, not vertices. Two triangles read four vertices as a strip but six
  // as a list, and the memory at vertices must cover that many times stride bytes.
  const HRESULT hr = m_pDevice->DrawPrimitiveUP(type, count, vertices, stride);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::DrawPrimitiveUP() DrawPrimitiveUP()に失敗[APIReturnValue:%s]") : true;
}

bool CD3DDevice::CopyRects(IDirect3DSurface8* dst, IDirect3DSurface8* src, const POINT* dstPoint,
                           const RECT* srcRect) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  // The device takes the source first, the reverse of this method's order. One rectangle is copied
  // to one point, and Direct3D neither stretches nor converts here, so both surfaces need the same
  // format.
  const HRESULT hr = m_pDevice->CopyRects(src, srcRect, 1, dst, dstPoint);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::CopyRects() CopyRects()に失敗[APIReturnValue:%s]") : true;
}

bool CD3DDevice::_SetRenderTarget(IDirect3DSurface8* surface, const char* method) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld() || !surface) return false;
  // The null second argument detaches the depth buffer along with the change of target.
  // DefaultRenderTargetAndZBuffer brings back the device's own pair.
  const HRESULT hr = m_pDevice->SetRenderTarget(surface, nullptr);
  if (FAILED(hr)) {
    // Logs directly instead of through _Fail because the line has two substitutions: the name of
    // the calling method, so that the log shows which caller failed, and the error.
    DebugPrintAlways("%s SetRenderTarget()に失敗[APIReturnValue:%s]", method, D3DErrorToString(hr).c_str());
    return false;
  }
  return true;
}

bool CD3DDevice::DefaultRenderTargetAndZBuffer() {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  const HRESULT hr = m_pDevice->SetRenderTarget(m_pRenderTarget, m_bUseZBuffer ? m_pDepthStencil : nullptr);
  return FAILED(hr)
             ? _Fail(hr, "CD3DDevice::DefaultRenderTargetAndZBuffer() SetRenderTarget()に失敗[APIReturnValue:%s]")
             : true;
}

bool CD3DDevice::SetViewport(const CD3DViewport* viewport) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld() || !viewport) return false;
  // The viewport is not recorded; GetViewport asks the device for it. m_Viewport holds only the
  // default and is not changed here.
  const HRESULT hr = m_pDevice->SetViewport(viewport);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::SetViewport() SetViewport()に失敗[APIReturnValue:%s]") : true;
}

CD3DViewport CD3DDevice::GetViewport() {
  Thread::CCriticalLock lock(&m_Lock);
  CD3DViewport viewport;
  if (!_IsReadyHeld()) return viewport;
  const HRESULT hr = m_pDevice->GetViewport(&viewport);
  if (FAILED(hr)) {
    _Fail(hr, "CD3DDevice::GetViewport() GetViewport()に失敗[APIReturnValue:%s]");
    // Returns a fresh default object rather than the local one, which the failed call might have
    // partly written.
    return CD3DViewport();
  }
  return viewport;
}

bool CD3DDevice::DefaultViewport() {
  Thread::CCriticalLock lock(&m_Lock);
  return SetViewport(&m_Viewport);
}

IDirect3DSurface8* CD3DDevice::GetBackBuffer() {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  // Direct3D adds a reference to the surface it returns, so the caller must Release it. A
  // back-buffer reference still held makes a later device reset fail. The same ownership applies
  // to the two getters that follow.
  const HRESULT hr = m_pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface);
  if (FAILED(hr)) {
    _Fail(hr, "CD3DDevice::GetBackBuffer() GetBackBuffer()に失敗[APIReturnValue:%s]");
    return nullptr;
  }
  return surface;
}

IDirect3DSurface8* CD3DDevice::GetRenderTargetSurface() {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  const HRESULT hr = m_pDevice->GetRenderTarget(&surface);
  if (FAILED(hr)) {
    _Fail(hr, "CD3DDevice::GetRenderTargetSurface() GetRenderTarget()に失敗[APIReturnValue:%s]");
    return nullptr;
  }
  return surface;
}

IDirect3DSurface8* CD3DDevice::GetRenderZBufferSurface() {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld() || !m_bUseZBuffer) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  const HRESULT hr = m_pDevice->GetDepthStencilSurface(&surface);
  if (FAILED(hr)) {
    _Fail(hr, "CD3DDevice::GetRenderZBufferSurface() GetDepthStencilSurface()に失敗[APIReturnValue:%s]");
    return nullptr;
  }
  return surface;
}

D3DFORMAT CD3DDevice::GetBackBufferFormat() {
  Thread::CCriticalLock lock(&m_Lock);
  IDirect3DSurface8* back = GetBackBuffer();
  if (!back) return D3DFMT_UNKNOWN;
  D3DSURFACE_DESC desc{};
  const D3DFORMAT format = SUCCEEDED(back->GetDesc(&desc)) ? desc.Format : D3DFMT_UNKNOWN;
  // Gives back the reference taken by GetBackBuffer, whether or not GetDesc succeeded; the early
  // return above has none to give back.
  back->Release();
  return format;
}

bool CD3DDevice::ResourceManagerDiscardBytes() {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  // Zero asks Direct3D to evict all managed resources from video memory. They stay valid, because
  // the runtime reloads them from its system-memory copies when they are next used.
  const HRESULT hr = m_pDevice->ResourceManagerDiscardBytes(0);
  return FAILED(hr)
             ? _Fail(hr, "CD3DDevice::ResourceManagerDiscardBytes() ResourceManagerDiscardBytes()に失敗[APIReturnValue:%s]")
             : true;
}

// ---- resource creation ----

IDirect3DSurface8* CD3DDevice::CreateSurface(UINT width, UINT height, D3DFORMAT format) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  // An image surface lives in system memory and cannot be a render target. The caller owns the
  // returned reference, as with the other creation methods that return an interface.
  const HRESULT hr = m_pDevice->CreateImageSurface(width, height, format, &surface);
  if (FAILED(hr)) {
    _Fail(hr, "CD3DDevice::CreateSurface() CreateImageSurface()に失敗[APIReturnValue:%s]");
    return nullptr;
  }
  return surface;
}

IDirect3DSurface8* CD3DDevice::CreateStencilSurface(UINT width, UINT height, D3DFORMAT format) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld() || !m_bUseZBuffer) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  const HRESULT hr = m_pDevice->CreateDepthStencilSurface(width, height, format, D3DMULTISAMPLE_NONE, &surface);
  if (FAILED(hr)) {
    _Fail(hr, "CD3DDevice::CreateStencilSurface() CreateDepthStencilSurface()に失敗[APIReturnValue:%s]");
    return nullptr;
  }
  return surface;
}

IDirect3DTexture8* CD3DDevice::CreateTexture(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                             bool renderTarget) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return nullptr;
  IDirect3DTexture8* texture = nullptr;
  const HRESULT hr =
      m_pDevice->CreateTexture(width, height, 1, renderTarget ? D3DUSAGE_RENDERTARGET : 0, format, pool, &texture);
  if (FAILED(hr)) {
    _Fail(hr, "CD3DDevice::CreateTexture() CreateTexture()に失敗[APIReturnValue:%s]");
    return nullptr;
  }
  return texture;
}

IDirect3DVertexBuffer8* CD3DDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return nullptr;
  IDirect3DVertexBuffer8* buffer = nullptr;
  const HRESULT hr = m_pDevice->CreateVertexBuffer(length, usage, fvf, pool, &buffer);
  if (FAILED(hr)) {
    _Fail(hr, "CD3DDevice::CreateVertexBuffer() CreateVertexBuffer()に失敗[APIReturnValue:%s]");
    return nullptr;
  }
  return buffer;
}

DWORD CD3DDevice::CreateVertexShader(const DWORD* declaration, const DWORD* function) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return 0;
  DWORD software = 0;
  const HRESULT read = m_pDevice->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &software);
  // The shader must be created for the kind of vertex processing in use. If the state cannot be
  // read, software processing is assumed, the same as when it reads as non-zero.
  const DWORD usage = (FAILED(read) || software != 0) ? D3DUSAGE_SOFTWAREPROCESSING : 0;
  DWORD handle = 0;
  const HRESULT hr = m_pDevice->CreateVertexShader(declaration, function, &handle, usage);
  if (FAILED(hr)) {
    _Fail(hr, "CD3DDevice::CreateVertexShader() CreateVertexShader()に失敗[APIReturnValue:%s]");
    // Zero doubles as the failure value, which cannot be confused with a real handle;
    // SetVertexShader treats it as "none" as well.
    return 0;
  }
  return handle;
}

bool CD3DDevice::DeleteVertexShader(DWORD handle) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  // The record is not consulted or changed: GetVertexShader keeps returning this handle if it was
  // the current one, until another is set or the record is cleared.
  const HRESULT hr = m_pDevice->DeleteVertexShader(handle);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::DeleteVertexShader() DeleteVertexShader()に失敗[APIReturnValue:%s]")
                    : true;
}

DWORD CD3DDevice::CreatePixelShader(const DWORD* function) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return 0;
  DWORD handle = 0;
  const HRESULT hr = m_pDevice->CreatePixelShader(function, &handle);
  if (FAILED(hr)) {
    _Fail(hr, "CD3DDevice::CreatePixelShader() CreatePixelShader()に失敗[APIReturnValue:%s]");
    return 0;
  }
  return handle;
}

bool CD3DDevice::DeletePixelShader(DWORD handle) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsReadyHeld()) return false;
  const HRESULT hr = m_pDevice->DeletePixelShader(handle);
  return FAILED(hr) ? _Fail(hr, "CD3DDevice::DeletePixelShader() DeletePixelShader()に失敗[APIReturnValue:%s]")
                    : true;
}

// ---- the state record ----

CD3DVertexBuffer* CD3DDevice::GetVertexBuffer() {
  // The getters in this section read the record under the lock without asking whether the device
  // is ready, so they also answer while it is lost, with the last recorded values.
  Thread::CCriticalLock lock(&m_Lock);
  return m_pVertexBuffer;
}
DWORD CD3DDevice::GetVertexShader() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_VertexShader;
}
DWORD CD3DDevice::GetPixelShader() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_PixelShader;
}
DWORD CD3DDevice::GetRenderState() {
  Thread::CCriticalLock lock(&m_Lock);
  // Zero is no Direct3D cull mode (D3DCULL_NONE is 1), so it means that none has been recorded
  // yet.
  return m_State.cullMode;
}
bool CD3DDevice::IsZBufferEnable() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_State.zEnable;
}
bool CD3DDevice::IsZBufferWriteEnable() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_State.zWrite;
}
bool CD3DDevice::IsAlphaBlendEnable() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_State.alphaBlend;
}
bool CD3DDevice::IsLightEnable() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_State.lighting;
}
ID3DTexture* CD3DDevice::GetStageTexture(DWORD stage) {
  Thread::CCriticalLock lock(&m_Lock);
  // The stage is unsigned, so a negative number passed by mistake becomes a huge one and also
  // yields null.
  return stage < kStageCount ? m_Stage[stage].texture : nullptr;
}
bool CD3DDevice::IsStageTexture(ID3DTexture* texture) {
  Thread::CCriticalLock lock(&m_Lock);
  // A null texture never matches; without that test, any stage with nothing bound would answer
  // true. A texture counts as bound if it sits in any one of the eight stages.
  for (const StageState& s : m_Stage)
    if (texture && s.texture == texture) return true;
  return false;
}
CD3DDevice::StageState CD3DDevice::GetStageState(DWORD stage) {
  Thread::CCriticalLock lock(&m_Lock);
  // Returned by value, so the caller holds a snapshot that stays consistent after the lock is
  // released but does not follow later changes. GetRenderStateRecord works the same way.
  return stage < kStageCount ? m_Stage[stage] : StageState{};
}
CD3DDevice::RenderStateRecord CD3DDevice::GetRenderStateRecord() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_State;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
