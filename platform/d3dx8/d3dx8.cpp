// D3DX buffers, error names and the vector and matrix helpers.
#include "platform/d3dx8/d3dx8.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Provides a reference-counted byte buffer behind ID3DXBuffer, a lookup from result codes to their
// names, and two pieces of row-vector maths: a point transform and a rotation matrix.
// D3DXCreateBuffer makes the buffers, and each one deletes itself at its last Release. The lookup
// and the maths keep no state between calls.
class Buffer final : public ID3DXBuffer {
 public:
  explicit Buffer(DWORD size) : bytes_(size, 0) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is copied to a local because the member is gone once the object is deleted.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  LPVOID GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

 private:
  std::vector<std::uint8_t> bytes_;
  // Starts at 1: the creator holds the first reference and must release it once.
  std::atomic<ULONG> refs_{1};
};

struct ErrorName {
  HRESULT code;
  const char* name;
};

// The codes Direct3D 8, DirectDraw's memory answer and D3DX return, and the common COM codes.
constexpr ErrorName kErrorNames[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {D3DERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG"},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {D3DERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG"},
    {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS"},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE"},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
    {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL"},
    {D3DXERR_CANNOTMODIFYINDEXBUFFER, "D3DXERR_CANNOTMODIFYINDEXBUFFER"},
    {D3DXERR_INVALIDMESH, "D3DXERR_INVALIDMESH"},
    {D3DXERR_CANNOTATTRSORT, "D3DXERR_CANNOTATTRSORT"},
    {D3DXERR_SKINNINGNOTSUPPORTED, "D3DXERR_SKINNINGNOTSUPPORTED"},
    {D3DXERR_TOOMANYINFLUENCES, "D3DXERR_TOOMANYINFLUENCES"},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
    {D3DXERR_LOADEDMESHASNODATA, "D3DXERR_LOADEDMESHASNODATA"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // The try covers both the object and the zero-filled bytes its constructor allocates. If either
  // fails, *buffer stays null.
  try {
    *buffer = new Buffer(numBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The text is cut to fit and always terminated: with bufferLen 5, "E_FAIL" comes out as "E_FA". An
// unknown code also returns S_OK, with its hex value as the text.
HRESULT D3DXGetErrorStringA(HRESULT hr, LPSTR buffer, UINT bufferLen) {
  if (!buffer || bufferLen == 0) return D3DERR_INVALIDCALL;
  for (const ErrorName& e : kErrorNames) {
    if (e.code == hr) {
      std::snprintf(buffer, bufferLen, "%s", e.name);
      return S_OK;
    }
  }
  std::snprintf(buffer, bufferLen, "Unknown error 0x%08X", static_cast<unsigned>(hr));
  return S_OK;
}

// Multiplies the row vector (x, y, z, 1) by the matrix, so the translation sits in the fourth row,
// then divides by w. With an identity matrix whose _44 is 2, x = 4 gives 4 / 2 = 2.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  // Copied first, and out is written only after all sums are done, so out may be the same vector
  // as v.
  const float x = v->x, y = v->y, z = v->z;
  const float tx = x * m->_11 + y * m->_21 + z * m->_31 + m->_41;
  const float ty = x * m->_12 + y * m->_22 + z * m->_32 + m->_42;
  const float tz = x * m->_13 + y * m->_23 + z * m->_33 + m->_43;
  const float tw = x * m->_14 + y * m->_24 + z * m->_34 + m->_44;
  // As in D3DX, w = 0 gives non-finite coordinates, which the rasteriser drops.
  out->x = tx / tw;
  out->y = ty / tw;
  out->z = tz / tw;
  return out;
}

// Angles are in radians. The product is roll about z, then pitch about x, then yaw about y, in the
// order a row vector meets them. A yaw of a quarter turn alone takes (0, 0, 1) to (1, 0, 0), up to
// rounding.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
  const float sy = std::sin(yaw), cy = std::cos(yaw);
  const float sp = std::sin(pitch), cp = std::cos(pitch);
  const float sr = std::sin(roll), cr = std::cos(roll);
  out->_11 = cr * cy + sr * sp * sy;
  out->_12 = sr * cp;
  out->_13 = sr * sp * cy - cr * sy;
  out->_14 = 0.0f;
  out->_21 = cr * sp * sy - sr * cy;
  out->_22 = cr * cp;
  out->_23 = sr * sy + cr * sp * cy;
  out->_24 = 0.0f;
  out->_31 = cp * sy;
  out->_32 = -sp;
  out->_33 = cp * cy;
  out->_34 = 0.0f;
  // No translation, and a last column of 0, 0, 0, 1, so D3DXVec3TransformCoord gets w = 1 for
  // finite points.
  out->_41 = 0.0f;
  out->_42 = 0.0f;
  out->_43 = 0.0f;
  out->_44 = 1.0f;
  return out;
}
