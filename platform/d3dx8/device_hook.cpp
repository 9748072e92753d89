// The bridge between the software device's shader hook and the interpreter.
//
// The device hands over token code with every run. Decoding is done once per program: each thread keeps its
// last programs (compared by their tokens) and the pixel runner of the last constants, so a draw that runs the
// same program over many spans decodes it and broadcasts its constants once.
#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/d3d8/shader_hook.h"
#include "platform/d3dx8/pixel_program.h"
#include "platform/d3dx8/shader_program.h"

namespace platform::d3dx {
namespace {

// Runs Direct3D 8 shader token code for the software device, through a table of callbacks that
// MakeShaderInterpreter fills and InstallShaderInterpreter hands to the device. Running, decoding
// and input queries go through Lookup, which finds or decodes the program in a per-thread list;
// validation decodes separately and leaves that list alone. A pixel run is cut into spans for a
// runner kept with the cached program, while a vertex run goes one vertex at a time. Since the
// list is thread-local, its entries are used without locking.
struct CachedProgram {
  std::vector<std::uint32_t> tokens;
  std::unique_ptr<ShaderProgram> program;
  // Pixel programs: the runner built for the last constants, and the program decoded for the last constants
  // it was asked for.
  float constants[kPixelConstants][4] = {};
  // Built from *program, so it is declared after it: members are destroyed in reverse order, and
  // the runner goes first.
  std::unique_ptr<PixelShaderRunner> runner;
  float decodedConstants[kPixelConstants][4] = {};
  // Shared ownership lets a caller go on using a decoded program after this entry is evicted or
  // rebuilt for other constants.
  std::shared_ptr<const d3d8::DecodedPixelProgram> decoded;
};

constexpr std::size_t kCachedPrograms = 8;

// Decoded program for the code, or null when it does not decode; most recently used first.
CachedProgram* Lookup(const DWORD* function, std::size_t tokens, bool pixel) {
  thread_local std::list<CachedProgram> cache;
  if (!function || tokens == 0) return nullptr;
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->tokens.size() == tokens && std::equal(it->tokens.begin(), it->tokens.end(), function)) {
      cache.splice(cache.begin(), cache, it);
      // A program that failed to decode is cached too, with a null program, so asking for it again
      // costs a comparison and not another decode. Code of the other kind also gives null but
      // keeps its entry.
      return cache.front().program && cache.front().program->pixel == pixel ? &cache.front() : nullptr;
    }
  }
  CachedProgram entry;
  // The tokens are copied because later calls compare against them, when the caller's array may
  // have changed or gone.
  entry.tokens.assign(function, function + tokens);
  entry.program = DecodeShader(entry.tokens.data(), entry.tokens.size());
  cache.push_front(std::move(entry));
  // Trimming after the insertion at the front drops the least recently used entry: a ninth program
  // pushes out the one unused for longest, not itself.
  if (cache.size() > kCachedPrograms) cache.pop_back();
  return cache.front().program && cache.front().program->pixel == pixel ? &cache.front() : nullptr;
}

bool Validate(const DWORD* function, std::size_t tokens, bool pixel) {
  if (!function || tokens == 0) return false;
  const auto program = DecodeShader(function, tokens);
  return program && program->pixel == pixel;
}

// Holds a reference to the run's sample callback, so it must not outlive the run. Only the first
// two coordinates are passed on; with no callback every texel reads as opaque white.
class HookSampler final : public ShaderSampler {
 public:
  explicit HookSampler(const d3d8::SampleStage& sample) : sample_(sample) {}
  void Sample(int stage, int count, const float* const coord[4], float* const rgba[4]) override {
    if (sample_) {
      sample_(static_cast<DWORD>(stage), static_cast<std::size_t>(count), coord[0], coord[1], rgba);
      return;
    }
    for (int c = 0; c < 4; ++c) std::fill(rgba[c], rgba[c] + count, 1.0f);
  }

 private:
  const d3d8::SampleStage& sample_;
};

bool RunPixel(const d3d8::PixelProgramRun& run) {
  CachedProgram* cached = Lookup(run.function, run.functionTokens, true);
  if (!cached) return false;
  float constants[kPixelConstants][4] = {};
  if (run.constants) std::memcpy(constants, run.constants, sizeof constants);
  // The comparison is bytewise: 0.0 and -0.0 count as different and cause a rebuild, while a NaN
  // with the same bits matches, which a float comparison would never do.
  if (!cached->runner || std::memcmp(constants, cached->constants, sizeof constants) != 0) {
    std::memcpy(cached->constants, constants, sizeof constants);
    cached->runner = std::make_unique<PixelShaderRunner>(*cached->program, cached->constants);
  }
  HookSampler sampler(run.sample);
  // The last span may be short: a count of 2 * kPixelSpan + 5 gives two full spans and one of 5.
  for (std::size_t start = 0; start < run.count; start += kPixelSpan) {
    PixelSpanInput input;
    input.count = static_cast<int>(std::min<std::size_t>(kPixelSpan, run.count - start));
    // A null array must stay null, as adding start to it would make a missing input look present.
    auto at = [start](const float* p) { return p ? p + start : nullptr; };
    for (int s = 0; s < kTextureStages; ++s)
      for (int c = 0; c < 4; ++c) input.texcoord[s][c] = at(run.texcoord[s][c]);
    for (int c = 0; c < 4; ++c) {
      input.color[0][c] = at(run.diffuse[c]);
      input.color[1][c] = at(run.specular[c]);
    }
    float scratch[4][kPixelSpan];
    float* out[4];
    // Channels the device does not want are written to scratch, so the runner gets four usable
    // outputs.
    for (int c = 0; c < 4; ++c) out[c] = run.colour[c] ? run.colour[c] + start : scratch[c];
    cached->runner->RunFloat(input, sampler, out);
  }
  return true;
}

bool RunVertex(const d3d8::VertexProgramRun& run) {
  CachedProgram* cached = Lookup(run.function, run.functionTokens, false);
  if (!cached) return false;
  float constants[kVertexConstants][4] = {};
  if (run.constants) std::memcpy(constants, run.constants, sizeof constants);
  for (std::size_t i = 0; i < run.count; ++i) {
    // Missing components read as (0, 0, 0, 1); an input with only x and y supplied becomes (x, y,
    // 0, 1).
    float inputs[kVertexInputs][4];
    for (int r = 0; r < kVertexInputs; ++r)
      for (int c = 0; c < 4; ++c) inputs[r][c] = run.inputs[r][c] ? run.inputs[r][c][i] : (c == 3 ? 1.0f : 0.0f);
    // Start from the device's presets so that components the program leaves alone keep them.
    VertexShaderOutput out;
    auto load = [i](float* const* arrays, float* values) {
      for (int c = 0; c < 4; ++c)
        if (arrays[c]) values[c] = arrays[c][i];
    };
    auto store = [i](float* const* arrays, const float* values) {
      for (int c = 0; c < 4; ++c)
        if (arrays[c]) arrays[c][i] = values[c];
    };
    load(run.position, out.position);
    load(run.diffuse, out.color[0]);
    load(run.specular, out.color[1]);
    for (int t = 0; t < d3d8::kTexCoordSets; ++t) load(run.texcoord[t], out.texcoord[t]);
    RunVertexShader(*cached->program, inputs, constants, &out);
    store(run.position, out.position);
    store(run.diffuse, out.color[0]);
    store(run.specular, out.color[1]);
    for (int t = 0; t < d3d8::kTexCoordSets; ++t) store(run.texcoord[t], out.texcoord[t]);
  }
  return true;
}

}  // namespace

d3d8::ShaderInterpreter MakeShaderInterpreter() {
  d3d8::ShaderInterpreter interpreter;
  interpreter.validateVertex = [](const DWORD* f, std::size_t n) { return Validate(f, n, false); };
  interpreter.validatePixel = [](const DWORD* f, std::size_t n) { return Validate(f, n, true); };
  interpreter.runVertex = RunVertex;
  interpreter.runPixel = RunPixel;
  interpreter.decodePixel = [](const DWORD* f, std::size_t n,
                               const float (*constants)[4]) -> std::shared_ptr<const d3d8::DecodedPixelProgram> {
    CachedProgram* cached = Lookup(f, n, true);
    if (!cached) return nullptr;
    float values[kPixelConstants][4] = {};
    if (constants) std::memcpy(values, constants, sizeof values);
    // These constants are kept apart from those of RunPixel, so alternating between the two paths
    // with different constants does not rebuild either result each time.
    if (!cached->decoded || std::memcmp(values, cached->decodedConstants, sizeof values) != 0) {
      std::memcpy(cached->decodedConstants, values, sizeof values);
      cached->decoded = DecodePixelProgram(*cached->program, cached->decodedConstants);
    }
    return cached->decoded;
  };
  interpreter.pixelInputs = [](const DWORD* f, std::size_t n) -> std::uint64_t {
    const CachedProgram* cached = Lookup(f, n, true);
    // Code that gives no pixel program reports all bits set, so no input is taken to be unused.
    return cached ? PixelProgramInputs(*cached->program) : ~std::uint64_t{0};
  };
  return interpreter;
}

void InstallShaderInterpreter() { d3d8::SetShaderInterpreter(MakeShaderInterpreter()); }

}  // namespace platform::d3dx
