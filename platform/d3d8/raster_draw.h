// One draw within one band of rows (Draw): the span routines it picks once from its state, and what the stages
// pass between them. The members are defined in the file of their stage: setup and edge walking in
// raster_setup.cpp, a stage's texels in raster_sample.cpp, the stages and pixel programs in raster_combine.cpp,
// the stores in raster_blend.cpp, and the span routines and stretch lists in raster_spans.cpp.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/d3d8/raster_blend.h"
#include "platform/d3d8/raster_combine.h"
#include "platform/d3d8/tap_sum.h"

namespace platform::d3d8::raster {

// A draw of axis-aligned rectangles, each two triangles (a stretch list: columns or rows of a picture, cells of a
// grid), that Draw::QuadRows draws row by row: on each row the spans of every rectangle in list order, spans that
// meet gathered into one block for the stages and the store. Each rectangle's texel columns and rows are fixed
// per pixel column and row (POINT sampling, the exact mapping keeping 0.2 texels from every texel edge, so every
// span routine reads the same texels whatever block its pixel falls in); the gathered pixels are the ones
// drawing the triangles one after another gives, since every pixel's result depends on that pixel alone and
// the rectangles' order is kept where they overlap.
struct QuadPlan {
  // The texel index along one axis of a rectangle's pixel i: first + i, or indices[table + i].
  struct Axis {
    int first = 0;
    int table = -1;
  };
  struct Quad {
    int x0, x1, y0, y1;  // pixels covered: x0..x1−1, y0..y1−1 (within the draw's clip)
    Axis u, v;
  };
  std::vector<Quad> quads;
  std::vector<int> indices;
  std::uint32_t diffuse = 0xFFFFFFFFu, specular = 0xFF000000u;
};

// What a draw's NarrowSpan passes on to the blend: the target's fill, whether the texel is modulated, the diffuse
// colour's constant bits and the channels that vary (r g b a) with their float steps, set once a triangle; then of
// the span, those channels' float bases, its texels, its pixels in the target and its length.
struct NarrowRun {
  std::uint32_t fill = 0, diffuse = 0;
  bool modulate = false;
  unsigned varying = 0;
  float cStep[4] = {}, cBase[4] = {};
  const std::uint32_t* texels = nullptr;
  std::uint32_t* to = nullptr;
  int n = 0;
};

class Draw {
 public:
  explicit Draw(const RasterState& s) : s_(s), target_(*s.target) {
    const DWORD* rs = s.renderStates;
    blend_ = {rs[D3DRS_ALPHABLENDENABLE] != 0, rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND],
              rs[D3DRS_BLENDOP] ? rs[D3DRS_BLENDOP] : D3DBLENDOP_ADD, rs[D3DRS_COLORWRITEENABLE] & 0xF};
    alphaTest_ = rs[D3DRS_ALPHATESTENABLE] != 0;
    alphaFunc_ = rs[D3DRS_ALPHAFUNC];
    alphaRef_ = rs[D3DRS_ALPHAREF] & 0xFF;
    tfactor_ = rs[D3DRS_TEXTUREFACTOR];
    flat_ = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    cull_ = rs[D3DRS_CULLMODE];
    shader_ = s.pixelShader != nullptr && s.interpreter != nullptr;
    decoded_ = shader_ ? s.decodedPixel : nullptr;
    if (decoded_)
      shaderInputs_ = decoded_->Inputs();
    else if (shader_ && s.interpreter->pixelInputs)
      shaderInputs_ = s.interpreter->pixelInputs(s.pixelShader, s.pixelShaderTokens);
    if (decoded_ && decoded_->TapSum()) {
      tapSum_ = decoded_->TapSum();
      tapKernel_.emplace(*tapSum_);
    }
    for (int i = 0; i < kStages; ++i) {
      const DWORD* t = s.stageStates[i];
      StageInfo& st = stages_[i];
      st.colourOp = t[D3DTSS_COLOROP];
      st.colourArg1 = t[D3DTSS_COLORARG1];
      st.colourArg2 = t[D3DTSS_COLORARG2];
      st.alphaOp = t[D3DTSS_ALPHAOP];
      st.alphaArg1 = t[D3DTSS_ALPHAARG1];
      st.alphaArg2 = t[D3DTSS_ALPHAARG2];
      st.texCoordIndex = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
      if (st.texCoordIndex >= kTexCoordSets) st.texCoordIndex = 0;
      const Image* img = s.textures[i];
      if (img && !img->bits.empty()) {
        st.sampler.image = img;
        st.sampler.width = static_cast<int>(img->width);
        st.sampler.height = static_cast<int>(img->height);
      }
      st.sampler.wrapU = t[D3DTSS_ADDRESSU] == D3DTADDRESS_WRAP;
      st.sampler.wrapV = t[D3DTSS_ADDRESSV] == D3DTADDRESS_WRAP;
      st.magLinear = t[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
      st.minLinear = t[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    }
    activeStages_ = 0;
    if (!shader_)
      while (activeStages_ < kStages && stages_[activeStages_].colourOp != D3DTOP_DISABLE) ++activeStages_;
    ChooseFastPath();
    ChooseClearPieces();
    ChooseNarrowSpans();
    ChooseMagnifiedSpans();
  }

  bool Triangle(const RasterVertex* verts, const RasterTriangle& tri);
  // Two triangles that cover no pixel in common (DisjointPair): the same pixels as drawing one after the other,
  // with a row's two texel-for-pixel spans stored as one run where they meet.
  void TrianglePair(const RasterVertex* verts, const RasterTriangle& first, const RasterTriangle& second);
  bool ok() const { return ok_; }
  // Whether the triangles are a stretch list QuadRows draws with the same pixels; fills the plan if so.
  bool PlanQuads(const RasterVertex* verts, std::size_t vertexCount, const RasterTriangle* triangles,
                 std::size_t triangleCount, QuadPlan* plan) const;
  // The planned rectangles within this draw's rows.
  void QuadRows(const QuadPlan& plan);

 private:
  void ChooseFastPath();
  void ChooseStore();
  void ChooseClearPieces();
  void ChooseNarrowSpans();
  void Span(int y, int x0, int x1);
  void NarrowSpan(int y, int x0, int x1);
  bool ClearPiece(int y, int x0, int x1);
  void LinearTexelSpan(int y, int x0, int x1);
  void StoreTexelSpan(int y, int x0, int x1, const std::uint32_t* texels);
  template <class BlockTexels>
  void TexelBlocks(int y, int x0, int x1, BlockTexels blockTexels);
  void GenericBlock(int y, int x, int n);
  void ConstantBlock(int y, int x, int n);
  void ShaderBlock(int y, int x, int n);
  void DecodedShaderBlock(int y, int x, int n);
  void TapSumBlock(int y, int x, int n);
  bool TapSumSpan(int y, int x0, int x1);
  // The texture columns a POINT tap reads, the same on every row of an affine triangle whose u has no y
  // gradient and whose v no x gradient: one column for every pixel (u without an x gradient), or texel for
  // pixel the run from `column` on for the pixels x0..x1 − 1 (each block's from its first pixel's on).
  // `rowOf`: the first tap that finds the same texture row on every row of the triangle (the same texture, height
  // and address mode along v, and the same plane of v), whose row this one takes.
  struct TapColumns {
    enum class Kind { Other, One, Run } kind = Kind::Other;
    int column = 0, x0 = 0, x1 = 0;
    int rowOf = 0;
  };
  void PrepareTapColumns(std::int64_t xlo, std::int64_t xhi);
  const std::uint32_t* TapRow(const PixelTapSum::Tap& tap, int x, int y) const;
  const std::uint32_t* ColumnTexels(const PixelTapSum::Tap& tap, const TapColumns& columns, const std::uint32_t* row,
                                    int x, int n, std::uint32_t* storage, bool* one) const;
  const std::uint32_t* TapTexels(const PixelTapSum::Tap& tap, double px, double py, int n, const float* invQ,
                                 std::uint32_t* storage, bool* one) const;
  void ShaderColours(double px, double py, int n, const float* invQ, float (*col)[4][kBlock], const float** diffuse,
                     const float** specular) const;
  template <typename Sample>
  void CombineStages(int n, const std::uint32_t* diffuse, const std::uint32_t* specular, std::uint32_t* current,
                     Sample sample) const;
  void CombineConstant();
  void SpanBlock(int y, int x, int n);
  bool ClearMarginsBlock(int y, int x, int n);
  void GatheredBlock(int y, int x, int n, const std::uint32_t* texels);
  const std::uint32_t* SampleStage(const StageInfo& st, double px, double py, int n, const float* invQ,
                                   std::uint32_t* storage) const;
  void CombineFast(int n, const std::uint32_t* diffuse, const std::uint32_t* specular, std::uint32_t* current,
                   const std::uint32_t* const* tex) const;
  void Colours(bool isConst, std::uint32_t argb, const Plane* planes, unsigned fixedMask, std::uint32_t fixed,
               double px, double py, int n, const float* invQ, std::uint32_t* out) const;
  void FixChannels(const Plane* planes, unsigned* mask, std::uint32_t* bits) const;
  void Store(int y, int x, int n, const std::uint32_t* colour);
  const std::uint32_t* TexelRow(int y);
  void StoreRun(int y, int x, int n, const std::uint32_t* texels);
  void AlphaTest(const std::uint32_t* colour, int n, bool* pass) const;
  template <D3DFORMAT kFormat, class Blender>
  void StoreFast(int y, int x, int n, const std::uint32_t* colour);

  const RasterState& s_;
  Image& target_;
  BlendInfo blend_;
  bool alphaTest_, flat_, shader_;
  DWORD alphaFunc_, alphaRef_, tfactor_, cull_;
  StageInfo stages_[kStages];
  int activeStages_ = 0;
  bool ok_ = true;

  // Chosen per draw: whether the specialised routine serves the draw (its stage operations have byte forms),
  // the store for the target format and blend, and the one-stage draws that give the texel as it is when the
  // diffuse colour is white.
  using StoreFn = void (Draw::*)(int, int, int, const std::uint32_t*);
  bool fast_ = false;
  StoreFn store_ = &Draw::Store;
  bool texelOnWhite_ = false;
  bool texelRows_ = false;  // the triangle: texelOnWhite_ with white diffuse, POINT, texel for pixel along rows
  // The triangle: texelOnWhite_ with white diffuse, LINEAR, one texel a pixel in exact float steps along rows of
  // an A8R8G8B8 texture 2^k texels wide (LinearTexelSpan).
  bool texelLinear_ = false;
  // texelRows_ or texelLinear_ with u the same on every row: the pixel at texelRunX_ (≥ 0) and every later one
  // of the triangle
  // read consecutive texels from texelRunFirst_ on.
  int texelRunX_ = -1, texelRunFirst_ = 0;
  // The texture rows of rows texelRowY_.. of a texelRows_ triangle.
  static constexpr int kTexelRowBatch = 16;
  int texelRowY_ = 0;
  std::array<const std::uint32_t*, kTexelRowBatch> texelRowCache_ = {};
  bool longStores_ = false;  // store_ takes runs longer than a block (32-bit targets, no alpha test)
  // The draw: one stage whose alpha is 0 wherever its texels' alpha is (the texel's alpha selected or
  // modulated), SRCALPHA/INVSRCALPHA into a 32-bit target, a texture under CLAMP with an up-to-date table of the
  // texels that show. A pixel whose texels all have alpha 0 then leaves its target pixel as it was (with
  // X8R8G8B8, its unused byte set to ones, as the store does). clearPieces_: the same for the triangle (affine,
  // and not drawn texel for pixel, whose own routines are quicker), whose row pieces over texels of alpha 0
  // alone are passed over (ClearPiece).
  bool clearPiecesDraw_ = false;
  bool clearPieces_ = false;
  // The draw: SpanBlock's work for a span of a few pixels (a thin turned sprite, such as a streak of rain), made in
  // one pass of vectors (NarrowSpan): one stage giving the texel or the texel times the diffuse colour (colour and
  // alpha alike), LINEAR under CLAMP from a 32-bit texture, SRCALPHA/INVSRCALPHA into a 32-bit target, without
  // the specular colour. narrowSpans_: the same for the triangle (affine, v varying along its rows, not drawn
  // texel for pixel), whose spans of at most kNarrowSpan pixels go that way.
  static constexpr int kNarrowSpan = 16;
  enum class NarrowColour { Texel, TexelTimesDiffuse };
  bool narrowDraw_ = false;
  bool narrowSpans_ = false;
  NarrowColour narrowColour_ = NarrowColour::Texel;
  NarrowRun narrow_;
  void PrepareNarrowSpans();
  // The draw: SpanBlock's texel-on-white draws under SRCALPHA/INVSRCALPHA into a 32-bit target from an A8R8G8B8
  // texture 2..65536 texels wide under CLAMP (u). magnifiedSpans_: the same for the triangle (affine, white diffuse,
  // LINEAR, v one value along its rows, a pixel less than 3/4 of a texel along them: an enlarged sprite, whose
  // blocks go through ClearMarginsBlock), whose spans are sampled and blended in one pass (MagnifiedSpan), their
  // pieces over clear texels passed over within it rather than by ClearPiece.
  bool magnifiedDraw_ = false;
  bool magnifiedSpans_ = false;
  // The texture's up-to-date first and last columns that show of each row (Image::shownColumns), or null.
  const std::int32_t* magnifiedColumns_ = nullptr;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  MagnifiedRows magnified_;  // a magnifiedSpans_ triangle's
#endif
  void ChooseMagnifiedSpans();
  void MagnifiedSpan(int y, int x0, int x1);
  bool overStore_ = false;   // store_ is SRCALPHA/INVSRCALPHA without the alpha test: alpha 0 keeps the target
  bool readsSpecular_ = false;  // some active stage's argument is the specular colour
  std::uint64_t shaderInputs_ = ~std::uint64_t{0};  // what the pixel program reads (see ShaderInterpreter)
  const DecodedPixelProgram* decoded_ = nullptr;     // the program as span operations, when the draw has one
  const PixelTapSum* tapSum_ = nullptr;              // the decoded program as a sum of taps, when it is one
  std::optional<TapSumKernel> tapKernel_;
  TapColumns tapColumns_[PixelTapSum::kMaxTaps];  // the triangle's, tap by tap
  OperateBytesFn colourOps_[kStages] = {}, alphaOps_[kStages] = {};

  // Within TrianglePair: the first triangle's texel-for-pixel runs are held (in row order), then stored with
  // the second's on the same rows.
  struct HeldRun {
    int y, x, n;
    const std::uint32_t* texels;
  };
  enum class Pairing { None, Hold, Join } pairing_ = Pairing::None;
  // One list a thread, kept from draw to draw: a draw is made for every band of every kept draw, and allocating
  // there would queue the row workers on the process's allocator lock. A thread draws one pair at a time.
  static std::vector<HeldRun>& HeldRuns() {
    thread_local std::vector<HeldRun> runs;
    return runs;
  }
  std::vector<HeldRun>& held_ = HeldRuns();
  std::size_t heldNext_ = 0;

  // The triangle being drawn, and its one colour when no stage reads a texture and its colours are constant.
  Interp in_;
  bool constant_ = false;
  std::uint32_t constantColour_ = 0;
};

}  // namespace platform::d3d8::raster
