// The D3DX 8 subset the system uses: the shader assembler, the buffer it returns, error names, and two vector
// and matrix helpers. Names, signatures and codes follow D3DX 8.
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8.h"
#include "platform/win32/types.h"

// D3DX error codes: MAKE_HRESULT(1, 0x876, code).
constexpr HRESULT D3DXERR_CANNOTMODIFYINDEXBUFFER = static_cast<HRESULT>(0x88760B54u);
constexpr HRESULT D3DXERR_INVALIDMESH = static_cast<HRESULT>(0x88760B55u);
constexpr HRESULT D3DXERR_CANNOTATTRSORT = static_cast<HRESULT>(0x88760B56u);
constexpr HRESULT D3DXERR_SKINNINGNOTSUPPORTED = static_cast<HRESULT>(0x88760B57u);
constexpr HRESULT D3DXERR_TOOMANYINFLUENCES = static_cast<HRESULT>(0x88760B58u);
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);
constexpr HRESULT D3DXERR_LOADEDMESHASNODATA = static_cast<HRESULT>(0x88760B5Au);

// A reference-counted block of bytes (assembled code, constants, error text).
class ID3DXBuffer {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;

 protected:
  virtual ~ID3DXBuffer() = default;
};
using LPD3DXBUFFER = ID3DXBuffer*;

// A zero-filled buffer of numBytes bytes with one reference.
HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer);

// Flags of D3DXAssembleShader.
constexpr DWORD D3DXASM_DEBUG = 1;
constexpr DWORD D3DXASM_SKIPVALIDATION = 4;

// Assembles shader text (vs.1.0/1.1: mov, add, max, min; ps.1.0-1.3: tex, mov, add, sub, mul, mad, cmp from
// 1.2; ps.1.4: texcrd, texld, mov, add, sub, mul, mad, cmp, phase) into Direct3D 8 shader token code. The text
// is srcDataLen bytes and need not end with a zero. On a syntax or validation error returns
// D3DXERR_INVALIDDATA and, when compilationErrors is given, a buffer with the message ("(line): error: ...").
// constants receives nothing (the subset has no def instruction) and is set to null when given.
HRESULT D3DXAssembleShader(LPCVOID srcData, UINT srcDataLen, DWORD flags, LPD3DXBUFFER* constants,
                           LPD3DXBUFFER* compiledShader, LPD3DXBUFFER* compilationErrors);

// Writes the name of an HRESULT ("D3DERR_DEVICELOST", ...) into buffer (at most bufferLen - 1 characters and a
// zero). An unknown code gives "Unknown error" followed by the code in hex.
HRESULT D3DXGetErrorStringA(HRESULT hr, LPSTR buffer, UINT bufferLen);

struct D3DXVECTOR3 : D3DVECTOR {
  D3DXVECTOR3() = default;
  D3DXVECTOR3(float vx, float vy, float vz) : D3DVECTOR{vx, vy, vz} {}
};
// Row-major 4x4 matrix; points are row vectors multiplied from the left (v x M).
struct D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() = default;
};

// out = (v, 1) x M divided by its w (w = 0 gives non-finite values). out may be v.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// Roll about Z, then pitch about X, then yaw about Y: Rz(roll) x Rx(pitch) x Ry(yaw); angles in radians.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);
