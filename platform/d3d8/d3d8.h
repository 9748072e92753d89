// Direct3D 8 as the system's code expects it: types, constants, error codes and the interfaces of the
// software device. Names and numeric values are those of the platform, because the system's code and its
// log lines use them. The device draws into memory with the software rasteriser of this folder and presents
// its back buffer into the SDL window behind the focus window (nowhere when headless).
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

// ---------------------------------------------------------------------------------------------------------
// Basic types
using D3DCOLOR = DWORD;
// Each channel is masked to eight bits before it is shifted, so an oversized value wraps instead
// of spilling into its neighbour: D3DCOLOR_ARGB(0x80, 0x100, 0, 0xFF) gives 0x800000FF, with red 0
// rather than 255. Callers that need saturation must clamp first.
constexpr D3DCOLOR D3DCOLOR_ARGB(DWORD a, DWORD r, DWORD g, DWORD b) {
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
// The top byte is filled with 0xFF, so the colour is opaque where alpha is read: D3DCOLOR_XRGB(1,
// 2, 3) is 0xFF010203.
constexpr D3DCOLOR D3DCOLOR_XRGB(DWORD r, DWORD g, DWORD b) { return D3DCOLOR_ARGB(0xFF, r, g, b); }

constexpr UINT D3D_SDK_VERSION = 220;
constexpr UINT D3DADAPTER_DEFAULT = 0;

// ---------------------------------------------------------------------------------------------------------
// Result codes
constexpr HRESULT MAKE_D3DHRESULT(DWORD code) { return static_cast<HRESULT>(0x88760000u | code); }
// Success is zero, while the codes built by MAKE_D3DHRESULT have the top bit set and so are
// negative as a signed HRESULT. Sign tests such as FAILED therefore separate the two without
// knowing the single codes.
constexpr HRESULT D3D_OK = 0;
// The code number lands in the low half of the result: 2072 is 0x818, giving 0x88760818. Codes
// from here to 2086 name texture-stage or render-state combinations that a device cannot draw; on
// the platform ValidateDevice is the call that reports them.
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MAKE_D3DHRESULT(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MAKE_D3DHRESULT(2073);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MAKE_D3DHRESULT(2074);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MAKE_D3DHRESULT(2075);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MAKE_D3DHRESULT(2076);
constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MAKE_D3DHRESULT(2077);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MAKE_D3DHRESULT(2078);
constexpr HRESULT D3DERR_UNSUPPORTEDFACTORVALUE = MAKE_D3DHRESULT(2079);
constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MAKE_D3DHRESULT(2081);
constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MAKE_D3DHRESULT(2082);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = MAKE_D3DHRESULT(2086);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MAKE_D3DHRESULT(2087);
constexpr HRESULT D3DERR_NOTFOUND = MAKE_D3DHRESULT(2150);
constexpr HRESULT D3DERR_MOREDATA = MAKE_D3DHRESULT(2151);
constexpr HRESULT D3DERR_DEVICELOST = MAKE_D3DHRESULT(2152);  // 0x88760868
// Differs from D3DERR_DEVICELOST in what the caller may do next: on the platform a lost device
// cannot be reset yet, while this code says that Reset may now be called.
constexpr HRESULT D3DERR_DEVICENOTRESET = MAKE_D3DHRESULT(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = MAKE_D3DHRESULT(2154);
// Number 380 lies far from the 2072 to 2157 range of the other errors, so a range test over those
// would miss it. The full value is 0x8876017C.
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MAKE_D3DHRESULT(380);
constexpr HRESULT D3DERR_INVALIDDEVICE = MAKE_D3DHRESULT(2155);
constexpr HRESULT D3DERR_INVALIDCALL = MAKE_D3DHRESULT(2156);
constexpr HRESULT D3DERR_DRIVERINVALIDCALL = MAKE_D3DHRESULT(2157);

// ---------------------------------------------------------------------------------------------------------
// Enumerations (plain DWORD-sized values, as the system passes them around as numbers)
using D3DFORMAT = DWORD;
// Format names list the channels from the most significant bit down. A D3DFMT_A8R8G8B8 pixel read
// as a DWORD is 0xAARRGGBB, which on a little-endian machine lies in memory as blue, green, red,
// alpha.
constexpr D3DFORMAT D3DFMT_UNKNOWN = 0;
constexpr D3DFORMAT D3DFMT_R8G8B8 = 20;
constexpr D3DFORMAT D3DFMT_A8R8G8B8 = 21;
// X marks bits that take up space but carry no alpha, so the pixel is as wide as its A
// counterpart. Code that copies pixels from an X format into an A format has to fill those bits
// itself.
constexpr D3DFORMAT D3DFMT_X8R8G8B8 = 22;
constexpr D3DFORMAT D3DFMT_R5G6B5 = 23;
constexpr D3DFORMAT D3DFMT_X1R5G5B5 = 24;
constexpr D3DFORMAT D3DFMT_A1R5G5B5 = 25;
constexpr D3DFORMAT D3DFMT_A4R4G4B4 = 26;
constexpr D3DFORMAT D3DFMT_R3G3B2 = 27;
constexpr D3DFORMAT D3DFMT_A8 = 28;
constexpr D3DFORMAT D3DFMT_A8R3G3B2 = 29;
constexpr D3DFORMAT D3DFMT_X4R4G4B4 = 30;
constexpr D3DFORMAT D3DFMT_A8P8 = 40;
constexpr D3DFORMAT D3DFMT_P8 = 41;
constexpr D3DFORMAT D3DFMT_L8 = 50;
constexpr D3DFORMAT D3DFMT_A8L8 = 51;
constexpr D3DFORMAT D3DFMT_A4L4 = 52;
// The V, U, W and Q channels hold signed values, used for bump and normal data, so they must be
// sign-extended when unpacked: a byte of 0xFF means a small negative step, not the maximum.
constexpr D3DFORMAT D3DFMT_V8U8 = 60;
constexpr D3DFORMAT D3DFMT_L6V5U5 = 61;
constexpr D3DFORMAT D3DFMT_X8L8V8U8 = 62;
constexpr D3DFORMAT D3DFMT_Q8W8V8U8 = 63;
constexpr D3DFORMAT D3DFMT_V16U16 = 64;
constexpr D3DFORMAT D3DFMT_W11V11U10 = 65;
// Depth formats. The numbers after D, S and X are bit counts, so D15S1 and D16 take 16 bits per
// pixel and D24S8, D24X8 and D24X4S4 take 32. On the platform this is the one of them that an
// application may lock.
constexpr D3DFORMAT D3DFMT_D16_LOCKABLE = 70;
constexpr D3DFORMAT D3DFMT_D32 = 71;
constexpr D3DFORMAT D3DFMT_D15S1 = 73;
constexpr D3DFORMAT D3DFMT_D24S8 = 75;
constexpr D3DFORMAT D3DFMT_D24X8 = 77;
constexpr D3DFORMAT D3DFMT_D24X4S4 = 79;
constexpr D3DFORMAT D3DFMT_D16 = 80;
// Not a pixel format: it fills the Format field of a vertex buffer's description, which shares
// that field type with surfaces.
constexpr D3DFORMAT D3DFMT_VERTEXDATA = 100;
constexpr D3DFORMAT D3DFMT_INDEX16 = 101;
constexpr D3DFORMAT D3DFMT_INDEX32 = 102;

using D3DPOOL = DWORD;
// The pool decides what survives a Reset. On the platform, resources in the default pool have to
// be released before Reset and created again afterwards, while managed and system-memory ones keep
// their contents.
constexpr D3DPOOL D3DPOOL_DEFAULT = 0;
constexpr D3DPOOL D3DPOOL_MANAGED = 1;
constexpr D3DPOOL D3DPOOL_SYSTEMMEM = 2;

// Usage values are single bits and are combined with OR in the usage arguments of the Create
// calls.
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_SOFTWAREPROCESSING = 0x10;
constexpr DWORD D3DUSAGE_DONOTCLIP = 0x20;
constexpr DWORD D3DUSAGE_POINTS = 0x40;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

constexpr DWORD D3DLOCK_READONLY = 0x10;
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
// A promise by the caller not to touch data that earlier draws may still read, which lets a buffer
// be appended to without waiting. D3DLOCK_DISCARD instead gives up the old contents, so after it
// the caller must rewrite whatever it still needs.
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;

using D3DRESOURCETYPE = DWORD;
constexpr D3DRESOURCETYPE D3DRTYPE_SURFACE = 1;
constexpr D3DRESOURCETYPE D3DRTYPE_VOLUME = 2;
constexpr D3DRESOURCETYPE D3DRTYPE_TEXTURE = 3;
constexpr D3DRESOURCETYPE D3DRTYPE_VOLUMETEXTURE = 4;
constexpr D3DRESOURCETYPE D3DRTYPE_CUBETEXTURE = 5;
constexpr D3DRESOURCETYPE D3DRTYPE_VERTEXBUFFER = 6;
constexpr D3DRESOURCETYPE D3DRTYPE_INDEXBUFFER = 7;

using D3DDEVTYPE = DWORD;
constexpr D3DDEVTYPE D3DDEVTYPE_HAL = 1;
constexpr D3DDEVTYPE D3DDEVTYPE_REF = 2;
constexpr D3DDEVTYPE D3DDEVTYPE_SW = 3;

// On the platform, creating a device may switch the x87 unit to single precision; this flag asks
// for the caller's precision to be kept, which matters to code that computes in double.
constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2;
constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;
// This flag and the hardware and mixed ones below exclude each other: the platform expects exactly
// one of the three in the behaviour flags of CreateDevice, combined with the other bits as needed.
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

using D3DSWAPEFFECT = DWORD;
// The swap effect tells whether the back buffer can be relied on after Present. With DISCARD its
// contents are undefined, so the whole frame must be drawn again; with COPY they stay as they
// were.
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_DISCARD = 1;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_FLIP = 2;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_COPY = 3;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_COPY_VSYNC = 4;

constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
// Intervals are bits, not an ordered scale: this one is bit 31, so it needs an unsigned type and
// compares greater than D3DPRESENT_INTERVAL_ONE although it means no waiting.
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr UINT D3DPRESENT_RATE_DEFAULT = 0;

using D3DMULTISAMPLE_TYPE = DWORD;
constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_NONE = 0;

using D3DBACKBUFFER_TYPE = DWORD;
constexpr D3DBACKBUFFER_TYPE D3DBACKBUFFER_TYPE_MONO = 0;

// Clear flags are OR-ed to clear several buffers in one call; the colour, z and stencil arguments
// of Clear matter just for the buffers named here.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

using D3DPRIMITIVETYPE = DWORD;
// Draw calls take a count of primitives, and the type fixes how many vertices that reads. For n
// primitives: point list n, line list 2n, line strip n + 1, triangle list 3n, triangle strip and
// fan n + 2. Two triangles thus need six vertices as a list but four as a strip.
constexpr D3DPRIMITIVETYPE D3DPT_POINTLIST = 1;
constexpr D3DPRIMITIVETYPE D3DPT_LINELIST = 2;
constexpr D3DPRIMITIVETYPE D3DPT_LINESTRIP = 3;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLELIST = 4;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLESTRIP = 5;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLEFAN = 6;

using D3DTRANSFORMSTATETYPE = DWORD;
constexpr D3DTRANSFORMSTATETYPE D3DTS_VIEW = 2;
constexpr D3DTRANSFORMSTATETYPE D3DTS_PROJECTION = 3;
// Texture matrices are numbered without gaps, so stage s uses D3DTS_TEXTURE0 + s, up to 16 + 7 =
// 23 for the last stage.
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE0 = 16;
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE7 = 23;
// World matrices start at 256, above the view, projection and texture numbers. Index 0 gives 256,
// the same as D3DTS_WORLD, and index 3 gives 259; the index is not range-checked here.
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(DWORD index) { return index + 256; }
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLD = 256;

using D3DRENDERSTATETYPE = DWORD;
// Render states are sparse numbers and their values travel as a DWORD whatever their meaning. The
// gaps belong to the numbering, so a loop over the states must not assume that each number in
// between has a name.
constexpr D3DRENDERSTATETYPE D3DRS_ZENABLE = 7;
constexpr D3DRENDERSTATETYPE D3DRS_FILLMODE = 8;
constexpr D3DRENDERSTATETYPE D3DRS_SHADEMODE = 9;
constexpr D3DRENDERSTATETYPE D3DRS_LINEPATTERN = 10;
constexpr D3DRENDERSTATETYPE D3DRS_ZWRITEENABLE = 14;
constexpr D3DRENDERSTATETYPE D3DRS_ALPHATESTENABLE = 15;
constexpr D3DRENDERSTATETYPE D3DRS_LASTPIXEL = 16;
constexpr D3DRENDERSTATETYPE D3DRS_SRCBLEND = 19;
constexpr D3DRENDERSTATETYPE D3DRS_DESTBLEND = 20;
constexpr D3DRENDERSTATETYPE D3DRS_CULLMODE = 22;
constexpr D3DRENDERSTATETYPE D3DRS_ZFUNC = 23;
constexpr D3DRENDERSTATETYPE D3DRS_ALPHAREF = 24;
constexpr D3DRENDERSTATETYPE D3DRS_ALPHAFUNC = 25;
constexpr D3DRENDERSTATETYPE D3DRS_DITHERENABLE = 26;
constexpr D3DRENDERSTATETYPE D3DRS_ALPHABLENDENABLE = 27;
constexpr D3DRENDERSTATETYPE D3DRS_FOGENABLE = 28;
constexpr D3DRENDERSTATETYPE D3DRS_SPECULARENABLE = 29;
constexpr D3DRENDERSTATETYPE D3DRS_ZVISIBLE = 30;
constexpr D3DRENDERSTATETYPE D3DRS_FOGCOLOR = 34;
constexpr D3DRENDERSTATETYPE D3DRS_FOGTABLEMODE = 35;
// Fog start, end and density are floats passed as their bit pattern, not converted: 1.0f is sent
// as 0x3F800000. A plain cast of 1.0f to DWORD would send 1, which reads back as a number close to
// zero.
constexpr D3DRENDERSTATETYPE D3DRS_FOGSTART = 36;
constexpr D3DRENDERSTATETYPE D3DRS_FOGEND = 37;
constexpr D3DRENDERSTATETYPE D3DRS_FOGDENSITY = 38;
constexpr D3DRENDERSTATETYPE D3DRS_EDGEANTIALIAS = 40;
constexpr D3DRENDERSTATETYPE D3DRS_ZBIAS = 47;
constexpr D3DRENDERSTATETYPE D3DRS_RANGEFOGENABLE = 48;
constexpr D3DRENDERSTATETYPE D3DRS_STENCILENABLE = 52;
constexpr D3DRENDERSTATETYPE D3DRS_STENCILFAIL = 53;
constexpr D3DRENDERSTATETYPE D3DRS_STENCILZFAIL = 54;
constexpr D3DRENDERSTATETYPE D3DRS_STENCILPASS = 55;
constexpr D3DRENDERSTATETYPE D3DRS_STENCILFUNC = 56;
// The stencil test masks both sides before comparing: (reference AND mask) against (stored value
// AND mask), with the reference on the left. D3DRS_STENCILWRITEMASK is separate and limits which
// stored bits may change.
constexpr D3DRENDERSTATETYPE D3DRS_STENCILREF = 57;
constexpr D3DRENDERSTATETYPE D3DRS_STENCILMASK = 58;
constexpr D3DRENDERSTATETYPE D3DRS_STENCILWRITEMASK = 59;
constexpr D3DRENDERSTATETYPE D3DRS_TEXTUREFACTOR = 60;
// First of eight consecutive wrap states, one for each texture-coordinate set: set n uses 128 + n.
constexpr D3DRENDERSTATETYPE D3DRS_WRAP0 = 128;
constexpr D3DRENDERSTATETYPE D3DRS_CLIPPING = 136;
constexpr D3DRENDERSTATETYPE D3DRS_LIGHTING = 137;
constexpr D3DRENDERSTATETYPE D3DRS_AMBIENT = 139;
constexpr D3DRENDERSTATETYPE D3DRS_FOGVERTEXMODE = 140;
constexpr D3DRENDERSTATETYPE D3DRS_COLORVERTEX = 141;
constexpr D3DRENDERSTATETYPE D3DRS_LOCALVIEWER = 142;
constexpr D3DRENDERSTATETYPE D3DRS_NORMALIZENORMALS = 143;
constexpr D3DRENDERSTATETYPE D3DRS_DIFFUSEMATERIALSOURCE = 145;
constexpr D3DRENDERSTATETYPE D3DRS_SPECULARMATERIALSOURCE = 146;
constexpr D3DRENDERSTATETYPE D3DRS_AMBIENTMATERIALSOURCE = 147;
constexpr D3DRENDERSTATETYPE D3DRS_EMISSIVEMATERIALSOURCE = 148;
constexpr D3DRENDERSTATETYPE D3DRS_VERTEXBLEND = 151;
constexpr D3DRENDERSTATETYPE D3DRS_CLIPPLANEENABLE = 152;
constexpr D3DRENDERSTATETYPE D3DRS_SOFTWAREVERTEXPROCESSING = 153;
// Point sizes, including the minimum and maximum further down, are float bit patterns like the fog
// distances.
constexpr D3DRENDERSTATETYPE D3DRS_POINTSIZE = 154;
constexpr D3DRENDERSTATETYPE D3DRS_POINTSIZE_MIN = 155;
constexpr D3DRENDERSTATETYPE D3DRS_POINTSPRITEENABLE = 156;
constexpr D3DRENDERSTATETYPE D3DRS_POINTSCALEENABLE = 157;
constexpr D3DRENDERSTATETYPE D3DRS_MULTISAMPLEANTIALIAS = 161;
constexpr D3DRENDERSTATETYPE D3DRS_MULTISAMPLEMASK = 162;
constexpr D3DRENDERSTATETYPE D3DRS_POINTSIZE_MAX = 166;
// The value is a set of channel bits: 1 red, 2 green, 4 blue, 8 alpha. 15 writes the full pixel
// and 7 leaves the stored alpha alone.
constexpr D3DRENDERSTATETYPE D3DRS_COLORWRITEENABLE = 168;
constexpr D3DRENDERSTATETYPE D3DRS_TWEENFACTOR = 170;
constexpr D3DRENDERSTATETYPE D3DRS_BLENDOP = 171;
// The highest state listed is 171, so the named states fit. SetRenderState takes a plain DWORD,
// though, so a number of 256 or more would fall outside a table of this size.
constexpr DWORD D3DRS_COUNT = 256;  // size of the device's render-state table

constexpr DWORD D3DZB_FALSE = 0;
constexpr DWORD D3DZB_TRUE = 1;
constexpr DWORD D3DFILL_POINT = 1;
constexpr DWORD D3DFILL_WIREFRAME = 2;
constexpr DWORD D3DFILL_SOLID = 3;
constexpr DWORD D3DSHADE_FLAT = 1;
constexpr DWORD D3DSHADE_GOURAUD = 2;
constexpr DWORD D3DCULL_NONE = 1;
// Names the winding that is thrown away, not the one that is kept: D3DCULL_CW drops triangles that
// appear clockwise on screen. Numbering starts at 1, so a zeroed state is not D3DCULL_NONE.
constexpr DWORD D3DCULL_CW = 2;
constexpr DWORD D3DCULL_CCW = 3;
// The new value stands left of the operator and the stored or reference value right, so LESS
// passes when new < stored. Value minus one works as a mask of accepted outcomes, 1 less, 2 equal,
// 4 greater: LESSEQUAL is 4 - 1 = 3, less or equal, and NOTEQUAL is 6 - 1 = 5, less or greater.
constexpr DWORD D3DCMP_NEVER = 1;
constexpr DWORD D3DCMP_LESS = 2;
constexpr DWORD D3DCMP_EQUAL = 3;
constexpr DWORD D3DCMP_LESSEQUAL = 4;
constexpr DWORD D3DCMP_GREATER = 5;
constexpr DWORD D3DCMP_NOTEQUAL = 6;
constexpr DWORD D3DCMP_GREATEREQUAL = 7;
constexpr DWORD D3DCMP_ALWAYS = 8;
constexpr DWORD D3DBLENDOP_ADD = 1;
// Source minus destination; REVSUBTRACT is destination minus source. The order matters because
// negative results clamp to zero: source 0.2 and destination 0.5 give 0 here and 0.3 reversed.
constexpr DWORD D3DBLENDOP_SUBTRACT = 2;
constexpr DWORD D3DBLENDOP_REVSUBTRACT = 3;
constexpr DWORD D3DBLENDOP_MIN = 4;
constexpr DWORD D3DBLENDOP_MAX = 5;

// Factors multiply the source and destination colours before the blend operation joins them. With
// SRCALPHA and INVSRCALPHA at alpha 0.25, a source of 1.0 over a destination of 0.4 gives 0.25 +
// 0.3 = 0.55.
constexpr DWORD D3DBLEND_ZERO = 1;
constexpr DWORD D3DBLEND_ONE = 2;
constexpr DWORD D3DBLEND_SRCCOLOR = 3;
constexpr DWORD D3DBLEND_INVSRCCOLOR = 4;
constexpr DWORD D3DBLEND_SRCALPHA = 5;
constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
constexpr DWORD D3DBLEND_DESTALPHA = 7;
constexpr DWORD D3DBLEND_INVDESTALPHA = 8;
constexpr DWORD D3DBLEND_DESTCOLOR = 9;
constexpr DWORD D3DBLEND_INVDESTCOLOR = 10;
// The colour factor is the smaller of source alpha and one minus destination alpha, and the alpha
// factor is 1. Source alpha 0.75 over destination alpha 0.5 gives 0.5.
constexpr DWORD D3DBLEND_SRCALPHASAT = 11;
// Given as the source factor, this sets both sides: source alpha for the source, one minus source
// alpha for the destination, overriding the destination factor. The next value swaps the two.
constexpr DWORD D3DBLEND_BOTHSRCALPHA = 12;
constexpr DWORD D3DBLEND_BOTHINVSRCALPHA = 13;

using D3DTEXTURESTAGESTATETYPE = DWORD;
// Stage states start at 1 and skip 12, so a table indexed directly by these numbers leaves some
// entries unused.
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLOROP = 1;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG1 = 2;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG2 = 3;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAOP = 4;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG1 = 5;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG2 = 6;
// The four bump matrix entries, and the luminance scale and offset further down, are float bit
// patterns held in a DWORD.
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BUMPENVMAT00 = 7;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BUMPENVMAT01 = 8;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BUMPENVMAT10 = 9;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BUMPENVMAT11 = 10;
// The low half of the value picks the vertex's coordinate set, so two stages can share one set;
// the high half can ask for generated coordinates instead. Code using the value as an index has to
// mask off the high half.
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_TEXCOORDINDEX = 11;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESSU = 13;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESSV = 14;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BORDERCOLOR = 15;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MAGFILTER = 16;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MINFILTER = 17;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MIPFILTER = 18;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MIPMAPLODBIAS = 19;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MAXMIPLEVEL = 20;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MAXANISOTROPY = 21;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BUMPENVLSCALE = 22;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BUMPENVLOFFSET = 23;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_TEXTURETRANSFORMFLAGS = 24;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESSW = 25;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG0 = 26;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG0 = 27;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_RESULTARG = 28;
// The highest state listed is 28, so the named ones fit in 32 entries. With D3DTSS_STAGES the full
// table has 8 * 32 = 256 entries.
constexpr DWORD D3DTSS_COUNT = 32;  // size of the device's per-stage state table
constexpr DWORD D3DTSS_STAGES = 8;

// As a colour operation this ends the cascade: the stage and those after it do not run, and the
// result so far goes on to the later pixel steps.
constexpr DWORD D3DTOP_DISABLE = 1;
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_SELECTARG2 = 3;
constexpr DWORD D3DTOP_MODULATE = 4;
constexpr DWORD D3DTOP_MODULATE2X = 5;
constexpr DWORD D3DTOP_MODULATE4X = 6;
constexpr DWORD D3DTOP_ADD = 7;
// Adds both arguments and subtracts 0.5, so an argument of 0.5 changes nothing, darker values
// subtract and brighter ones add.
constexpr DWORD D3DTOP_ADDSIGNED = 8;
constexpr DWORD D3DTOP_ADDSIGNED2X = 9;
constexpr DWORD D3DTOP_SUBTRACT = 10;
// First plus second minus their product, which approaches 1 without passing it: 0.5 and 0.5 give
// 0.75.
constexpr DWORD D3DTOP_ADDSMOOTH = 11;
// The blend operations mix as arg1 * a + arg2 * (1 - a) and differ in where a comes from. The PM
// form expects arg1 to be multiplied by alpha already and computes arg1 + arg2 * (1 - a).
constexpr DWORD D3DTOP_BLENDDIFFUSEALPHA = 12;
constexpr DWORD D3DTOP_BLENDTEXTUREALPHA = 13;
constexpr DWORD D3DTOP_BLENDFACTORALPHA = 14;
constexpr DWORD D3DTOP_BLENDTEXTUREALPHAPM = 15;
constexpr DWORD D3DTOP_BLENDCURRENTALPHA = 16;

// An argument is a source number in the low four bits plus modifier bits above them. D3DTA_TEXTURE
// with D3DTA_COMPLEMENT is 0x12; masking gives 2, the source, and the remaining 0x10 inverts it.
// Comparing without the mask would miss modified arguments.
constexpr DWORD D3DTA_SELECTMASK = 0x0000000F;
constexpr DWORD D3DTA_DIFFUSE = 0x00000000;
constexpr DWORD D3DTA_CURRENT = 0x00000001;
constexpr DWORD D3DTA_TEXTURE = 0x00000002;
constexpr DWORD D3DTA_TFACTOR = 0x00000003;
constexpr DWORD D3DTA_SPECULAR = 0x00000004;
constexpr DWORD D3DTA_TEMP = 0x00000005;
constexpr DWORD D3DTA_COMPLEMENT = 0x00000010;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x00000020;

constexpr DWORD D3DTADDRESS_WRAP = 1;
constexpr DWORD D3DTADDRESS_MIRROR = 2;
constexpr DWORD D3DTADDRESS_CLAMP = 3;
constexpr DWORD D3DTADDRESS_BORDER = 4;
constexpr DWORD D3DTADDRESS_MIRRORONCE = 5;

constexpr DWORD D3DTEXF_NONE = 0;
constexpr DWORD D3DTEXF_POINT = 1;
constexpr DWORD D3DTEXF_LINEAR = 2;
constexpr DWORD D3DTEXF_ANISOTROPIC = 3;

// Flexible vertex format bits
constexpr DWORD D3DFVF_RESERVED0 = 0x001;
// The position type is a number in bits 1 to 3, not separate flags, so mask first and compare for
// equality. A bare test of the D3DFVF_XYZRHW bit also hits XYZB1 (0x006), XYZB4 (0x00C) and XYZB5
// (0x00E).
constexpr DWORD D3DFVF_POSITION_MASK = 0x00E;
constexpr DWORD D3DFVF_XYZ = 0x002;
// Four floats holding screen coordinates and the reciprocal of w. Such vertices are already
// transformed, so the world, view and projection matrices do not apply to them.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
// The blended forms store x, y, z and then one to five blend values, so the position part grows
// from 16 bytes here to 32 bytes for XYZB5.
constexpr DWORD D3DFVF_XYZB1 = 0x006;
constexpr DWORD D3DFVF_XYZB2 = 0x008;
constexpr DWORD D3DFVF_XYZB3 = 0x00A;
constexpr DWORD D3DFVF_XYZB4 = 0x00C;
constexpr DWORD D3DFVF_XYZB5 = 0x00E;
// In memory the parts follow a fixed order: position, normal, point size, diffuse, specular,
// texture coordinates. XYZRHW with DIFFUSE and TEX1 is 0x144 and takes 16 + 4 + 8 = 28 bytes, with
// diffuse at offset 16 and the coordinates at 20.
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_PSIZE = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// The number of coordinate sets is a count, not a flag for each set: (0x244 & 0xF00) >> 8 is 2.
// Testing the D3DFVF_TEX1 bit alone would miss D3DFVF_TEX2.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX0 = 0x000;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEX3 = 0x300;
constexpr DWORD D3DFVF_TEX4 = 0x400;
constexpr DWORD D3DFVF_TEX5 = 0x500;
constexpr DWORD D3DFVF_TEX6 = 0x600;
constexpr DWORD D3DFVF_TEX7 = 0x700;
constexpr DWORD D3DFVF_TEX8 = 0x800;
// Makes the last blend value four packed byte indices instead of a float. Both take four bytes, so
// the vertex size stays the same.
constexpr DWORD D3DFVF_LASTBETA_UBYTE4 = 0x1000;
// Texture-coordinate set sizes (two bits per set, from bit 16): 0 two floats, 1 three, 2 four, 3 one.
constexpr DWORD D3DFVF_TEXTUREFORMAT1 = 3;
constexpr DWORD D3DFVF_TEXTUREFORMAT2 = 0;
constexpr DWORD D3DFVF_TEXTUREFORMAT3 = 1;
constexpr DWORD D3DFVF_TEXTUREFORMAT4 = 2;
// Set n has its two bits at 16 + 2n: set 1 with one float gives 3 << 18 = 0x000C0000. Set 7 uses
// bits 30 and 31, the last that fit; a set of 8 would shift by 32, which is undefined for a 32-bit
// value.
constexpr DWORD D3DFVF_TEXCOORDSIZE1(DWORD set) { return D3DFVF_TEXTUREFORMAT1 << (set * 2 + 16); }
// Two floats is code 0, so there is nothing to shift and the set number is ignored. A format that
// names no size therefore means two floats for its sets.
constexpr DWORD D3DFVF_TEXCOORDSIZE2(DWORD /*set*/) { return D3DFVF_TEXTUREFORMAT2; }
constexpr DWORD D3DFVF_TEXCOORDSIZE3(DWORD set) { return D3DFVF_TEXTUREFORMAT3 << (set * 2 + 16); }
constexpr DWORD D3DFVF_TEXCOORDSIZE4(DWORD set) { return D3DFVF_TEXTUREFORMAT4 << (set * 2 + 16); }

// Vertex shader declaration tokens
constexpr DWORD D3DVSDT_FLOAT1 = 0;
// A shader input register has four parts; types with fewer values are filled up with 0, 0, 1 for
// y, z and w. FLOAT2 thus arrives as (x, y, 0, 1).
constexpr DWORD D3DVSDT_FLOAT2 = 1;
constexpr DWORD D3DVSDT_FLOAT3 = 2;
constexpr DWORD D3DVSDT_FLOAT4 = 3;
constexpr DWORD D3DVSDT_D3DCOLOR = 4;
constexpr DWORD D3DVSDT_UBYTE4 = 5;
constexpr DWORD D3DVSDT_SHORT2 = 6;
constexpr DWORD D3DVSDT_SHORT4 = 7;
constexpr DWORD D3DVSD_TOKEN_NOP = 0;
constexpr DWORD D3DVSD_TOKEN_STREAM = 1;
constexpr DWORD D3DVSD_TOKEN_STREAMDATA = 2;
constexpr DWORD D3DVSD_TOKEN_TESSELLATOR = 3;
constexpr DWORD D3DVSD_TOKEN_CONSTMEM = 4;
constexpr DWORD D3DVSD_TOKEN_EXT = 5;
constexpr DWORD D3DVSD_TOKEN_END = 7;
// A token's type sits in its top three bits, so token >> 29 yields one of the D3DVSD_TOKEN
// numbers. The builders below write 29 literally and must stay in step with this constant.
constexpr DWORD D3DVSD_TOKENTYPESHIFT = 29;
// Starts the elements of one stream; the register tokens that follow read from it. Stream 0 gives
// 0x20000000.
constexpr DWORD D3DVSD_STREAM(DWORD stream) { return (D3DVSD_TOKEN_STREAM << 29) | stream; }
// Places the data type at bit 16 and the input register in the low bits: register 5 with FLOAT2
// gives 0x40010005. Elements are read one after another, so the order of these tokens sets the
// offsets in the vertex.
constexpr DWORD D3DVSD_REG(DWORD reg, DWORD type) { return (D3DVSD_TOKEN_STREAMDATA << 29) | (type << 16) | reg; }
// Shares the stream-data type with D3DVSD_REG; bit 28 is what tells them apart, so a parser has to
// test it before reading a register. The count is in DWORDs: a skip of 2 gives 0x50020000 and
// passes over eight bytes.
constexpr DWORD D3DVSD_SKIP(DWORD count) { return (D3DVSD_TOKEN_STREAMDATA << 29) | 0x10000000u | (count << 16); }
// The count is in four-float registers, and the float values follow the token in the declaration,
// so a parser must step over count * 4 DWORDs. Register 4, count 1 gives 0x82000004. Four bits
// hold the count; 16 would run into the type bits.
constexpr DWORD D3DVSD_CONST(DWORD reg, DWORD count) { return (D3DVSD_TOKEN_CONSTMEM << 29) | (count << 25) | reg; }
// All bits are set, so the top three read as 7, which is D3DVSD_TOKEN_END. A scan for the end has
// to step over constant data correctly, since only a token in its proper place ends the
// declaration.
constexpr DWORD D3DVSD_END() { return 0xFFFFFFFFu; }

// The high half marks a vertex shader (0xFFFE) or, in the next function, a pixel shader (0xFFFF).
// Vertex version 1.1 is 0xFFFE0101. Within one kind, versions compare correctly as plain numbers.
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) { return 0xFFFF0000u | (major << 8) | minor; }
// The mask drops the shader-kind prefix: 0xFFFE0101 shifted by 8 is 0xFFFE01, and the low byte is
// 1. The result does not tell vertex from pixel shaders.
constexpr DWORD D3DSHADER_VERSION_MAJOR(DWORD version) { return (version >> 8) & 0xFF; }
constexpr DWORD D3DSHADER_VERSION_MINOR(DWORD version) { return version & 0xFF; }

// ---------------------------------------------------------------------------------------------------------
// Capability bits (those the device reports)
constexpr DWORD D3DCAPS2_CANRENDERWINDOWED = 0x00080000;
constexpr DWORD D3DCAPS2_DYNAMICTEXTURES = 0x20000000;
constexpr DWORD D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD = 0x00000020;
constexpr DWORD D3DPRESENT_INTERVAL_CAPS = 0x80000001u;  // IMMEDIATE | ONE
constexpr DWORD D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x00000010;
constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x00000040;
constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x00000100;
constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x00000400;
constexpr DWORD D3DDEVCAPS_CANRENDERAFTERFLIP = 0x00000800;
constexpr DWORD D3DDEVCAPS_DRAWPRIMITIVES2 = 0x00002000;
constexpr DWORD D3DDEVCAPS_DRAWPRIMITIVES2EX = 0x00008000;
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x00080000;
// Cull bits follow the cull values, 1 << (value + 3): D3DCULL_CCW is 3 and gives 0x40.
constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x00000010;
constexpr DWORD D3DPMISCCAPS_CULLCW = 0x00000020;
constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x00000040;
constexpr DWORD D3DPMISCCAPS_BLENDOP = 0x00000800;
constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x00000010;
// Comparison bits are 1 << (value - 1); D3DCMP_ALWAYS is 8, hence 0x80.
constexpr DWORD D3DPCMPCAPS_ALWAYS = 0x00000080;
// One bit per blend factor at position value - 1. The thirteen factors fill bits 0 to 12, which is
// 0x1FFF.
constexpr DWORD D3DPBLENDCAPS_ALL = 0x00001FFF;  // ZERO .. BOTHINVSRCALPHA
constexpr DWORD D3DPSHADECAPS_COLORGOURAUDRGB = 0x00000008;
constexpr DWORD D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x00004000;
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
// POW2 and SQUAREONLY are limits rather than abilities: when set, texture sizes must be powers of
// two, or width must equal height. Adding either narrows what callers may create.
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x00000004;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
constexpr DWORD D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE = 0x00000040;
constexpr DWORD D3DPTEXTURECAPS_PROJECTED = 0x00000400;
constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x00000100;
constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x00000200;
constexpr DWORD D3DPTFILTERCAPS_MAGFPOINT = 0x01000000;
constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000;
// Address bits are 1 << (mode - 1), so CLAMP, mode 3, is 4. INDEPENDENTUV is not a mode; it says
// that U and V may use different ones.
constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x00000001;
constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x00000004;
constexpr DWORD D3DPTADDRESSCAPS_INDEPENDENTUV = 0x00000010;
// Covers the low half of FVFCaps, which holds a number, the count of coordinate sets, not separate
// bits.
constexpr DWORD D3DFVFCAPS_TEXCOORDCOUNTMASK = 0x0000FFFF;
// Operation bits are 1 << (operation - 1): SUBTRACT is 10 and gives 0x200. Operations 9, 11, 14
// and 15 have no constant here, which explains the gaps.
constexpr DWORD D3DTEXOPCAPS_DISABLE = 0x00000001;
constexpr DWORD D3DTEXOPCAPS_SELECTARG1 = 0x00000002;
constexpr DWORD D3DTEXOPCAPS_SELECTARG2 = 0x00000004;
constexpr DWORD D3DTEXOPCAPS_MODULATE = 0x00000008;
constexpr DWORD D3DTEXOPCAPS_MODULATE2X = 0x00000010;
constexpr DWORD D3DTEXOPCAPS_MODULATE4X = 0x00000020;
constexpr DWORD D3DTEXOPCAPS_ADD = 0x00000040;
constexpr DWORD D3DTEXOPCAPS_ADDSIGNED = 0x00000080;
constexpr DWORD D3DTEXOPCAPS_SUBTRACT = 0x00000200;
constexpr DWORD D3DTEXOPCAPS_BLENDDIFFUSEALPHA = 0x00000800;
constexpr DWORD D3DTEXOPCAPS_BLENDTEXTUREALPHA = 0x00001000;
constexpr DWORD D3DTEXOPCAPS_BLENDCURRENTALPHA = 0x00008000;
constexpr DWORD D3DVTXPCAPS_TEXGEN = 0x00000001;

// ---------------------------------------------------------------------------------------------------------
// Records
struct D3DVECTOR {
  float x, y, z;
};
// Float channels in the order r, g, b, a, unlike the packed D3DCOLOR with alpha on top, so
// converting between them means reordering as well as scaling by 255.
struct D3DCOLORVALUE {
  float r, g, b, a;
};
struct D3DMATRIX {
  // Both views share the same 64 bytes, row by row: _43 is m[3][2]. Names count from one, indices
  // from zero. With the platform's row vectors a translation sits in the fourth row, _41 to _43.
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};
// Clip-space x from -1 to 1 maps to X through X + Width, and y is flipped, so 1 is the top. With X
// 0 and Width 640, x = 0 lands at 320. Depth 0 to 1 is stretched between MinZ and MaxZ.
struct D3DVIEWPORT8 {
  DWORD X, Y, Width, Height;
  float MinZ, MaxZ;
};
struct D3DMATERIAL8 {
  D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
  float Power;
};
struct D3DDISPLAYMODE {
  UINT Width, Height, RefreshRate;
  D3DFORMAT Format;
};
// CreateDevice and Reset take this by non-const pointer, since on the platform they may write back
// values that they chose, such as a zero size in windowed mode. Callers should not assume that it
// comes back unchanged.
struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth, BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  // Has meaning just when EnableAutoDepthStencil is set; otherwise the application supplies its
  // own depth surface through SetRenderTarget.
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT FullScreen_PresentationInterval;
};
struct D3DDEVICE_CREATION_PARAMETERS {
  UINT AdapterOrdinal;
  D3DDEVTYPE DeviceType;
  HWND hFocusWindow;
  DWORD BehaviorFlags;
};
struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Size;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  UINT Width, Height;
};
struct D3DVERTEXBUFFER_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Size;
  DWORD FVF;
};
struct D3DLOCKED_RECT {
  // Bytes from one row to the next, which may exceed width times pixel size. The pixel at x, y is
  // at pBits + y * Pitch + x * bytes per pixel, and with a locked rectangle pBits is already its
  // top-left corner.
  INT Pitch;
  void* pBits;
};
struct D3DRECT {
  // x2 and y2 lie just outside the rectangle, so the width is x2 - x1: 0 to 640 covers columns 0
  // to 639.
  LONG x1, y1, x2, y2;
};
struct D3DRASTER_STATUS {
  BOOL InVBlank;
  UINT ScanLine;
};

// The device capabilities: 53 fields in the platform's declaration order.
struct D3DCAPS8 {
  // The fields are four bytes each, 212 bytes in total without padding. Adding or moving one would
  // break code that relies on the platform's layout.
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  DWORD Caps, Caps2, Caps3, PresentationIntervals, CursorCaps, DevCaps, PrimitiveMiscCaps, RasterCaps,
      ZCmpCaps, SrcBlendCaps, DestBlendCaps, AlphaCmpCaps, ShadeCaps, TextureCaps, TextureFilterCaps,
      CubeTextureFilterCaps, VolumeTextureFilterCaps, TextureAddressCaps, VolumeTextureAddressCaps, LineCaps,
      MaxTextureWidth, MaxTextureHeight, MaxVolumeExtent, MaxTextureRepeat, MaxTextureAspectRatio, MaxAnisotropy;
  float MaxVertexW, GuardBandLeft, GuardBandTop, GuardBandRight, GuardBandBottom, ExtentsAdjust;
  DWORD StencilCaps, FVFCaps, TextureOpCaps, MaxTextureBlendStages, MaxSimultaneousTextures,
      VertexProcessingCaps, MaxActiveLights, MaxUserClipPlanes, MaxVertexBlendMatrices, MaxVertexBlendMatrixIndex;
  float MaxPointSize;
  // The two shader versions use the encoding of D3DVS_VERSION and D3DPS_VERSION, so they are
  // compared with those values and not with small numbers such as 1.
  DWORD MaxPrimitiveCount, MaxVertexIndex, MaxStreams, MaxStreamStride, VertexShaderVersion,
      MaxVertexShaderConst, PixelShaderVersion;
  float MaxPixelShaderValue;
};

// ---------------------------------------------------------------------------------------------------------
// Interfaces. Reference counted as on the platform: the creator holds one reference; Release at zero frees.
struct IDirect3D8;
// Declared ahead because the device hands out its IDirect3D8 and resources hand out their device,
// so the interfaces refer to each other before they are defined.
struct IDirect3DDevice8;

// Of the platform's IUnknown just AddRef and Release are declared; code that calls QueryInterface
// will not compile against these interfaces.
struct IDirect3DResource8 {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual DWORD SetPriority(DWORD priority) = 0;
  virtual DWORD GetPriority() = 0;
  virtual void PreLoad() = 0;
  virtual D3DRESOURCETYPE GetType() = 0;

 protected:
  // Protected, so delete through an interface pointer does not compile and callers have to give up
  // their reference with Release. The other interfaces with a destructor do the same.
  virtual ~IDirect3DResource8() = default;
};

// Not derived from IDirect3DResource8, so a surface has no priority or preload calls and cannot be
// passed where a resource is expected.
struct IDirect3DSurface8 {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  // rect null: the whole surface. Flags: D3DLOCK_*.
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  // Ends the access opened by LockRect; the pBits pointer must not be used afterwards.
  virtual HRESULT UnlockRect() = 0;

 protected:
  virtual ~IDirect3DSurface8() = default;
};

struct IDirect3DBaseTexture8 : IDirect3DResource8 {
  virtual DWORD SetLOD(DWORD lod) = 0;
  virtual DWORD GetLOD() = 0;
  virtual DWORD GetLevelCount() = 0;
};

struct IDirect3DTexture8 : IDirect3DBaseTexture8 {
  // Level 0 is the full size and each further level halves both sides, stopping at 1: level 3 of a
  // 256 by 64 texture is 32 by 8.
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // By the platform's counting rule the returned surface carries a reference that the caller must
  // release, even though it belongs to the texture.
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) = 0;
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
  virtual HRESULT AddDirtyRect(const RECT* rect) = 0;
};

struct IDirect3DVertexBuffer8 : IDirect3DResource8 {
  // offset and size 0 lock the whole buffer.
  virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

// A frame normally sets states, textures and a stream, draws between BeginScene and EndScene, and
// then calls Present. States persist between draws, so code that changes one affects later draws
// until it is set again.
struct IDirect3DDevice8 {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

  virtual HRESULT TestCooperativeLevel() = 0;
  virtual UINT GetAvailableTextureMem() = 0;
  virtual HRESULT ResourceManagerDiscardBytes(DWORD bytes) = 0;
  virtual HRESULT GetDirect3D(IDirect3D8** d3d) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
  virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) = 0;
  // On the platform this brings a lost device back but returns states to their defaults, so
  // matrices, textures and render states have to be set again afterwards.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
  // source and destination rectangles in back-buffer and window coordinates; null means the whole.
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const void* dirtyRegion) = 0;
  virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) = 0;
  virtual HRESULT GetRasterStatus(D3DRASTER_STATUS* status) = 0;

  // A level count of 0 asks for the full chain down to 1 by 1 on the platform; 256 by 256 then has
  // nine levels.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture8** texture) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** buffer) = 0;
  virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                     BOOL lockable, IDirect3DSurface8** surface) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) = 0;
  virtual HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) = 0;
  // Copies rectangles between surfaces of one format, without scaling. Null rects: the whole source;
  // null points: the same place.
  virtual HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                            IDirect3DSurface8* dest, const POINT* destPoints) = 0;
  // On the platform a null target keeps the current colour surface while a null depth surface
  // removes depth buffering, and the viewport is reset to the full target. A custom viewport must
  // therefore be set after this call.
  virtual HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) = 0;
  virtual HRESULT GetRenderTarget(IDirect3DSurface8** target) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) = 0;

  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // With count 0 and null rects the whole viewport is cleared, not the whole target, so a smaller
  // viewport leaves the rest untouched.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) = 0;
  // A null texture empties the stage. The base type is accepted, so a caller holding an
  // IDirect3DTexture8 needs no cast, while GetTexture returns just the base type.
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT ValidateDevice(DWORD* passes) = 0;

  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  // Reads the vertices straight from the caller's memory, stride bytes apart. On the platform it
  // leaves stream 0 unset, so a following DrawPrimitive needs SetStreamSource again.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                  UINT stride) = 0;

  // Vertex shaders: a handle is either an FVF code (bit 0 clear) or a created shader (odd handles).
  virtual HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                     DWORD usage) = 0;
  // The two kinds of handle cannot collide because bit 0 is the reserved format bit: 0x144 is even
  // and so a vertex format.
  virtual HRESULT SetVertexShader(DWORD handle) = 0;
  virtual HRESULT GetVertexShader(DWORD* handle) = 0;
  virtual HRESULT DeleteVertexShader(DWORD handle) = 0;
  // The count is in registers of four floats, so one 4 by 4 matrix is count 4 and reads 64 bytes
  // from data.
  virtual HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) = 0;
  virtual HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) = 0;
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) = 0;
  virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) = 0;
  virtual HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) = 0;
  // Handle 0 selects no pixel shader, which hands the pixel work back to the texture stage
  // operations.
  virtual HRESULT SetPixelShader(DWORD handle) = 0;
  virtual HRESULT GetPixelShader(DWORD* handle) = 0;
  virtual HRESULT DeletePixelShader(DWORD handle) = 0;
  virtual HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) = 0;
  virtual HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count) = 0;

 protected:
  virtual ~IDirect3DDevice8() = default;
};

struct IDirect3D8 {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual UINT GetAdapterCount() = 0;
  virtual UINT GetAdapterModeCount(UINT adapter) = 0;
  // Mode numbers run from 0 to GetAdapterModeCount minus one for the same adapter.
  virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) = 0;
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
  // On success the new device arrives with the caller's one reference. The Check calls and
  // GetDeviceCaps above need no device, so formats and abilities can be tested before this call.
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) = 0;

 protected:
  virtual ~IDirect3D8() = default;
};

// The Direct3D object; null only when a test makes Direct3D unavailable or the SDK version is not 220.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);
