/*
 * Test double for the talk scene's picture layer manager: it logs interface calls as text and
 * keeps layers as plain data instead of animating them. Create calls describe a layer in m_Staged
 * through _Stage; a transition copies that whole set over m_Committed, which is what drawing,
 * FindLayer and GetData read. Setters go through _Change and alter a layer in both sets, so they
 * must follow the layer's creation, while getters ask _Current, where a staged layer hides the
 * committed one. Colour and image layers are the ones that reach the screen, images through a
 * texture cache filled from the pool.
 */
#include "cg_image_stand_in.h"

#include "gamebase/texture/texture_pool.h"
#include "graphics3d/quad/quad.h"
#include "graphics3d/texture/texture.h"
#include "platform/d3d8/d3d8.h"
#include "talk/record/config_data.h"

#include <algorithm>
#include <cstring>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

using Base::Graphics::Graphics3D::ITexture;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// The three stream operators must stay above _Record: a template body finds operators declared
// before it or in the argument's own namespace, and an unnamed namespace is not searched for the
// latter. Each file name is followed by a comma, so the last one is already separated from param1,
// as in {a,b,1,...}.
std::ostream& operator<<(std::ostream& out, const ParticleInitializeInfo& info) {
  out << "{";
  for (const std::string& f : info.file) out << f << ",";
  return out << info.param1 << "," << info.param2 << "," << info.param3 << "," << info.param4 << ","
             << info.param5 << "," << info.param6 << "," << info.param7 << "}";
}

std::ostream& operator<<(std::ostream& out, const D3DMATRIX& matrix) {
  out << "[";
  // Walks the matrix row by row: i = 6 gives m[1][2]. The space goes before all elements but the
  // first, so the text has no blank after the bracket.
  for (int i = 0; i < 16; ++i) out << (i ? " " : "") << matrix.m[i / 4][i % 4];
  return out << "]";
}

// Logs just the layer count, so two snapshots of equal size look the same in the call log; a test
// that cares about the contents has to look at the layers.
std::ostream& operator<<(std::ostream& out, const TalkCgImageManagerData& data) {
  return out << data.m_Layers.size() << " layers";
}

// The casts cut towards zero, so 10.9 becomes 10 and -0.5 becomes 0. Values outside the 32-bit
// range are undefined behaviour in C++, so callers must stay within it.
IntPair Pair(float x, float y) { return IntPair{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}; }

}  // namespace

// A null pool is allowed: _Texture then answers null, images are not drawn and their sizes come
// from SetPictureSize. A pool that is given must outlive this object, because the destructor hands
// the textures back to it.
CTalkCgImageStandIn::CTalkCgImageStandIn(CConfigData* config, GameBase::CTexturePool* pool)
    : m_pConfig(config), m_pPool(pool) {}

CTalkCgImageStandIn::~CTalkCgImageStandIn() { _ReleaseTextures(); }

// Builds one log line from the call name and its arguments: the first is preceded by a space, the
// others by a comma, and bools are spelled out, so ("SetWave", 3, true) gives "SetWave 3,true".
// CallsOf relies on that single space after the name.
template <class... Args>
void CTalkCgImageStandIn::_Record(const char* name, const Args&... args) {
  // SetData switches this off around its inner Clear, so that one outside call leaves one line.
  if (!m_Recording) return;
  std::ostringstream line;
  line << name;
  // With no arguments the fold below expands to nothing and the separator goes unused; the
  // attribute keeps that case free of warnings.
  [[maybe_unused]] const char* separator = " ";
  ((line << separator << std::boolalpha << args, separator = ","), ...);
  m_Calls.push_back(line.str());
}

// Returns the logged lines of one call, in the order they were made, with their arguments still
// attached.
std::vector<std::string> CTalkCgImageStandIn::CallsOf(const std::string& name) const {
  std::vector<std::string> out;
  for (const std::string& call : m_Calls) {
    // A matching prefix is not enough: "SetPos" must not pick up "SetPosData 1,2,3". The name has
    // to be followed by a space or by the end of the line, the latter for calls without arguments
    // such as "Clear".
    if (call.compare(0, name.size(), name) == 0 && (call.size() == name.size() || call[name.size()] == ' '))
      out.push_back(call);
  }
  return out;
}

// Lets a test decide what _Run reports for a layer. Call it after the layer is created, since
// _Stage and Clear both drop the mark.
void CTalkCgImageStandIn::SetLayerFinished(int layer, bool finished) { m_Finished[layer] = finished; }

// Takes effect when a layer is next staged with this name; layers that already exist keep their
// size. For CreateCgImage a texture that loads overrides it.
void CTalkCgImageStandIn::SetPictureSize(const std::string& file, int width, int height) {
  m_PictureSizes[file] = IntPair{width, height};
}

// CreateCgMovie and SetCgMovieData return false for a listed name. Adding a name twice changes
// nothing, as they just search for it.
void CTalkCgImageStandIn::SetMovieUnplayable(const std::string& file) { m_UnplayableMovies.push_back(file); }

// Uses find rather than indexing, so asking about an unknown layer answers false without adding an
// entry. Staging the layer anew also brings the answer back to false.
bool CTalkCgImageStandIn::IsSliderRunning(int layer) const {
  const auto it = m_SliderRunning.find(layer);
  return it != m_SliderRunning.end() && it->second;
}

// Sees the committed set alone, so a layer that was created but not yet carried over by a
// transition gives null. The pointer goes into m_Committed: do not keep it across a transition, a
// delete or SetData, which replace or remove the entries.
const GraphicsData* CTalkCgImageStandIn::FindLayer(int layer) const {
  const auto it = m_Committed.find(layer);
  return it == m_Committed.end() ? nullptr : &it->second;
}

// The staged description wins. If picture "a" is committed on layer 5 and "b" has been staged
// there, the getters report "b" while "a" is still the one drawn.
const GraphicsData* CTalkCgImageStandIn::_Current(int layer) const {
  const auto staged = m_Staged.find(layer);
  if (staged != m_Staged.end()) return &staged->second;
  return FindLayer(layer);
}

// Common start of the create calls: replaces whatever was staged on the layer with a fresh
// description, so position, scale, motions and the shown flag fall back to their defaults. The
// committed layer is left alone. The returned reference points into m_Staged, and the caller fills
// in the fields of its kind through it.
GraphicsData& CTalkCgImageStandIn::_Stage(int layer, Kind kind, const std::string& file) {
  GraphicsData& data = m_Staged[layer];
  data = GraphicsData();
  data.valid = true;
  data.layer = layer;
  data.kind = kind;
  data.file = file;
  // Kinds without a file pass an empty name and must not pick up a registered size.
  if (const auto size = m_PictureSizes.find(file); !file.empty() && size != m_PictureSizes.end())
    data.size = size->second;
  // The finished mark and slider state belonged to the previous content; left in place, a new
  // movie on the same layer would report kFinished at once.
  m_Finished.erase(layer);
  m_SliderRunning.erase(layer);
  return data;
}

// Applies one change to the layer in both sets. Changing the staged copy alone would not show
// before the next transition; changing the committed copy alone would be undone by it. A layer
// found in neither set is skipped silently, though the caller has already logged the call.
template <class Change>
void CTalkCgImageStandIn::_Change(int layer, Change change) {
  for (auto* set : {&m_Staged, &m_Committed}) {
    const auto it = set->find(layer);
    if (it != set->end()) change(it->second);
  }
}

// -- creation

void CTalkCgImageStandIn::CreateCgImage(int layer, bool withTransition, const std::string& file) {
  // Here and in the other create calls withTransition goes to the log and has no other effect: the
  // layer waits in m_Staged either way.
  _Record("CreateCgImage", layer, withTransition, file);
  GraphicsData& data = _Stage(layer, kImage, file);
  // The real picture size replaces the one _Stage may have taken from SetPictureSize; that one
  // stays when no texture can be had. The texture is loaded here and remains in the cache for
  // drawing.
  if (ITexture* texture = _Texture(file)) {
    const SIZE size = texture->GetSize();
    data.size = IntPair{size.cx, size.cy};
  }
}

// Always at once: staged and drawn set both.
void CTalkCgImageStandIn::CreateCgEye(int layer, const std::string& eyeText) {
  _Record("CreateCgEye", layer, eyeText);
  m_Committed[layer] = _Stage(layer, kEye, eyeText);
}

void CTalkCgImageStandIn::CreateCgAnime(int layer, bool withTransition, const std::string& file, int value1,
                                        int value2, bool flag) {
  _Record("CreateCgAnime", layer, withTransition, file, value1, value2, flag);
  GraphicsData& data = _Stage(layer, kAnime, file);
  data.animeParam1 = value1;
  data.animeParam2 = value2;
  data.animeFlag = flag;
}

void CTalkCgImageStandIn::CreateCgAnime2(int layer, const std::string& animeText, int value, bool flag) {
  _Record("CreateCgAnime2", layer, animeText, value, flag);
  GraphicsData& data = _Stage(layer, kAnime2, animeText);
  data.animeParam1 = value;
  data.animeFlag = flag;
}

// There is no file to take a size from, so the arguments give it, and _DrawLayers uses it for the
// far corner of the rectangle.
void CTalkCgImageStandIn::CreateCgColor(int layer, bool withTransition, std::uint32_t colour, int width,
                                        int height) {
  _Record("CreateCgColor", layer, withTransition, colour, width, height);
  GraphicsData& data = _Stage(layer, kColor);
  data.color = colour;
  data.size = IntPair{width, height};
}

void CTalkCgImageStandIn::CreateCgNoise(int layer, bool withTransition, int width, int height) {
  _Record("CreateCgNoise", layer, withTransition, width, height);
  _Stage(layer, kNoise).size = IntPair{width, height};
}

void CTalkCgImageStandIn::CreateCgNoiseEx(int layer, bool withTransition, const std::string& file, int width,
                                          int height) {
  _Record("CreateCgNoiseEx", layer, withTransition, file, width, height);
  // The size passed in wins over one registered for the file, because it is assigned after _Stage
  // has run.
  _Stage(layer, kNoiseEx, file).size = IntPair{width, height};
}

void CTalkCgImageStandIn::CreateCgScrollX(int layer, bool withTransition, const std::string& file, float speed) {
  _Record("CreateCgScrollX", layer, withTransition, file, speed);
  _Stage(layer, kScrollX, file).scrollSpeedX = speed;
}

void CTalkCgImageStandIn::CreateCgScrollY(int layer, bool withTransition, const std::string& file, float speed) {
  _Record("CreateCgScrollY", layer, withTransition, file, speed);
  _Stage(layer, kScrollY, file).scrollSpeedY = speed;
}

void CTalkCgImageStandIn::CreateCgSand(int layer, bool withTransition, int value1, int value2, int value3) {
  _Record("CreateCgSand", layer, withTransition, value1, value2, value3);
  _Stage(layer, kSand).sand = {value1, value2, value3};
}

void CTalkCgImageStandIn::CreateCgRain(int layer, bool withTransition, int value1, int value2, int value3) {
  _Record("CreateCgRain", layer, withTransition, value1, value2, value3);
  _Stage(layer, kRain).rain = {value1, value2, value3};
}

void CTalkCgImageStandIn::CreateCgRainEx(int layer, bool withTransition, int value1, int value2, int value3,
                                         int value4, int value5) {
  _Record("CreateCgRainEx", layer, withTransition, value1, value2, value3, value4, value5);
  GraphicsData& data = _Stage(layer, kRainEx);
  data.rainEx = {value1, value2, value3};
  data.rainEx2 = IntPair{value4, value5};
}

void CTalkCgImageStandIn::CreateCgAura(int layer, bool withTransition, const std::string& file, int value) {
  _Record("CreateCgAura", layer, withTransition, file, value);
  _Stage(layer, kAura, file).auraParam = value;
}

// Takes no layer number: it works on the fixed kZangekiLayer, so a second call replaces the first,
// and GetZangekiRun looks at the same slot.
void CTalkCgImageStandIn::CreateCgZangeki(int value1, int value2, int value3) {
  _Record("CreateCgZangeki", value1, value2, value3);
  _Stage(kZangekiLayer, kZangeki).extra3 = {value1, value2, value3};
}

// On failure it returns before _Stage, so whatever the layer held before stays as it was,
// including its finished mark.
bool CTalkCgImageStandIn::CreateCgMovie(int layer, bool withTransition, const std::string& file, int value) {
  _Record("CreateCgMovie", layer, withTransition, file, value);
  if (std::find(m_UnplayableMovies.begin(), m_UnplayableMovies.end(), file) != m_UnplayableMovies.end())
    return false;
  _Stage(layer, kMovie, file).movieParam = value;
  return true;
}

// Searches both sets, so a movie counts while it is merely staged and also while it is still
// committed but about to be replaced.
bool CTalkCgImageStandIn::HasMovie(const std::string& file) {
  _Record("HasMovie", file);
  for (const auto* set : {&m_Staged, &m_Committed}) {
    for (const auto& [id, data] : *set) {
      if (data.kind == kMovie && data.file == file) return true;
    }
  }
  return false;
}

void CTalkCgImageStandIn::CreateCgText(int layer, bool withTransition, const std::string& text,
                                       std::uint32_t colour, std::uint32_t edgeColour, int drawStyle, int face,
                                       int fontWidth, int fontHeight) {
  _Record("CreateCgText", layer, withTransition, text, colour, edgeColour, drawStyle, face, fontWidth, fontHeight);
  // The text itself is kept in the file field, so SetPictureSize called with the same string gives
  // a text layer its size for GetSize.
  GraphicsData& data = _Stage(layer, kText, text);
  data.color = colour;
  data.textParam1 = edgeColour;
  data.textParam2 = drawStyle;
  data.textParam3 = face;
  data.extra1 = IntPair{fontWidth, fontHeight};
}

void CTalkCgImageStandIn::CreateCgParticle1(int layer, bool withTransition, int value,
                                            const ParticleInitializeInfo& info) {
  _Record("CreateCgParticle1", layer, withTransition, value, info);
  GraphicsData& data = _Stage(layer, kParticle);
  data.particleParam = value;
  data.particle = info;
}

// The description keeps v1 to v3; v4 to v6 can be checked through the log alone.
void CTalkCgImageStandIn::CreateCgDivideSliderX(int layer, bool withTransition, const std::string& file, int v1,
                                                int v2, int v3, int v4, int v5, int v6) {
  _Record("CreateCgDivideSliderX", layer, withTransition, file, v1, v2, v3, v4, v5, v6);
  _Stage(layer, kSliderX, file).extra3 = {v1, v2, v3};
}

void CTalkCgImageStandIn::CreateCgDivideSliderY(int layer, bool withTransition, const std::string& file, int v1,
                                                int v2, int v3, int v4, int v5, int v6) {
  _Record("CreateCgDivideSliderY", layer, withTransition, file, v1, v2, v3, v4, v5, v6);
  _Stage(layer, kSliderY, file).extra3 = {v1, v2, v3};
}

// Without immediate, the layer leaves the staged set but is still drawn and still found by
// _Current until the next transition copies the staged set. With immediate it is gone from both.
void CTalkCgImageStandIn::DeleteLayer(int layer, bool immediate) {
  _Record("DeleteLayer", layer, immediate);
  m_Staged.erase(layer);
  if (immediate) m_Committed.erase(layer);
}

// Same two steps as DeleteLayer for the whole set: without immediate the committed picture stays
// up until a transition replaces it with what has been staged since.
void CTalkCgImageStandIn::DeleteAllLayers(bool immediate) {
  _Record("DeleteAllLayers", immediate);
  m_Staged.clear();
  if (immediate) m_Committed.clear();
}

// Empties both sets at once and ends blur and shake. The call log, the transition count, the
// registered picture sizes, the unplayable movies and the texture cache survive.
void CTalkCgImageStandIn::Clear() {
  _Record("Clear");
  m_Staged.clear();
  m_Committed.clear();
  m_Finished.clear();
  m_MotionBlur = false;
  m_MotionBlurValue = 0;
  m_Shaking = false;
  m_ShakeKind = 0;
  m_ShakeParam = {};
}

// Null for a layer in neither set. Otherwise a LayerTask is made on the first request and kept in
// m_Tasks, which owns it, so later calls for that number return the same pointer even if the
// layer's content has changed.
GameBase::ITask* CTalkCgImageStandIn::GetLayer(int layer) {
  _Record("GetLayer", layer);
  if (_Current(layer) == nullptr) return nullptr;
  std::unique_ptr<LayerTask>& task = m_Tasks[layer];
  if (!task) task = std::make_unique<LayerTask>();
  return task.get();
}

// A missing layer and a layer of another kind both give kNone, so callers cannot tell the two
// apart here.
ITalkCgImageManager::SliderKind CTalkCgImageStandIn::GetSliderKind(int layer) {
  _Record("GetSliderKind", layer);
  const GraphicsData* data = _Current(layer);
  if (data == nullptr) return SliderKind::kNone;
  return data->kind == kSliderX ? SliderKind::kHorizontal
                                : data->kind == kSliderY ? SliderKind::kVertical : SliderKind::kNone;
}

// Stores the flag without checking that the layer exists. Set it after the slider is created,
// because _Stage erases it.
void CTalkCgImageStandIn::SetSliderRunning(int layer, bool running) {
  _Record("SetSliderRunning", layer, running);
  m_SliderRunning[layer] = running;
}

// The position is the part of the change that reaches the description; columns, rows and the rest
// go to the log.
void CTalkCgImageStandIn::ChangeSlider(int layer, const SliderChange& c) {
  _Record("ChangeSlider", layer, c.x, c.y, c.columns, c.rows, c.thresholdStep, c.maxValue, c.stepCount,
          c.groupSize);
  _Change(layer, [&](GraphicsData& d) { d.pos = d.finalPos = IntPair{c.x, c.y}; });
}

// -- setters (the layer and its description are one here)

void CTalkCgImageStandIn::SetPos(int layer, float x, float y) {
  _Record("SetPos", layer, x, y);
  // Current and final position are set together because nothing moves between them here. The log
  // keeps the floats while the description holds whole pixels: 10.75, 20 is logged as given and
  // stored as 10, 20.
  _Change(layer, [&](GraphicsData& d) { d.pos = d.finalPos = Pair(x, y); });
}

// The factors stay floats, but the centre is cut to whole numbers by Pair, which is why GetScale
// returns it as ints.
void CTalkCgImageStandIn::SetScale(int layer, float sx, float sy, float centreX, float centreY) {
  _Record("SetScale", layer, sx, sy, centreX, centreY);
  _Change(layer, [&](GraphicsData& d) {
    d.scaleX = d.finalScaleX = sx;
    d.scaleY = d.finalScaleY = sy;
    d.scaleCenter = d.finalScaleCenter = Pair(centreX, centreY);
  });
}

void CTalkCgImageStandIn::SetRotate(int layer, int angle, float centreX, float centreY) {
  _Record("SetRotate", layer, angle, centreX, centreY);
  _Change(layer, [&](GraphicsData& d) {
    d.rotate = d.finalRotate = angle;
    d.rotateCenter = d.finalRotateCenter = Pair(centreX, centreY);
  });
}

void CTalkCgImageStandIn::SetMatrix(int layer, const D3DMATRIX& matrix) {
  _Record("SetMatrix", layer, matrix);
  _Change(layer, [&](GraphicsData& d) { std::memcpy(d.matrix.m, matrix.m, sizeof d.matrix.m); });
}

void CTalkCgImageStandIn::SetBright(int layer, int value) {
  _Record("SetBright", layer, value);
  _Change(layer, [&](GraphicsData& d) { d.bright = d.finalBright = value; });
}

void CTalkCgImageStandIn::SetBlur(int layer, int value) {
  _Record("SetBlur", layer, value);
  _Change(layer, [&](GraphicsData& d) {
    // The switch follows from the value: 0 turns blur off, and a negative value counts as on.
    d.blurOn = value != 0;
    d.blur = d.finalBlur = value;
  });
}

void CTalkCgImageStandIn::SetDrawMode(int layer, int mode) {
  _Record("SetDrawMode", layer, mode);
  _Change(layer, [&](GraphicsData& d) { d.drawMode = mode; });
}

void CTalkCgImageStandIn::GetSize(int layer, int* width, int* height) {
  _Record("GetSize", layer);
  const GraphicsData* data = _Current(layer);
  // A missing layer yields 0 by 0. GetScale and GetRotate differ: they leave the caller's
  // variables untouched, so those need a starting value. Either output pointer may be null.
  if (width != nullptr) *width = data != nullptr ? data->size.first : 0;
  if (height != nullptr) *height = data != nullptr ? data->size.second : 0;
}

void CTalkCgImageStandIn::SetWave(int layer, bool on) {
  _Record("SetWave", layer, on);
  _Change(layer, [&](GraphicsData& d) { d.waveOn = on; });
}

void CTalkCgImageStandIn::SetWaveSpeed(int layer, int value) {
  _Record("SetWaveSpeed", layer, value);
  _Change(layer, [&](GraphicsData& d) { d.waveSpeed = value; });
}

void CTalkCgImageStandIn::SetWaveFrequency(int layer, int value) {
  _Record("SetWaveFrequency", layer, value);
  _Change(layer, [&](GraphicsData& d) { d.waveFrequency = value; });
}

void CTalkCgImageStandIn::SetWaveAmplitude(int layer, int value) {
  _Record("SetWaveAmplitude", layer, value);
  _Change(layer, [&](GraphicsData& d) { d.waveAmplitude = value; });
}

// -- getters (from the description)

void CTalkCgImageStandIn::GetScale(int layer, float* sx, float* sy, int* centreX, int* centreY) {
  _Record("GetScale", layer);
  const GraphicsData* data = _Current(layer);
  if (data == nullptr) return;
  if (sx != nullptr) *sx = data->scaleX;
  if (sy != nullptr) *sy = data->scaleY;
  if (centreX != nullptr) *centreX = data->scaleCenter.first;
  if (centreY != nullptr) *centreY = data->scaleCenter.second;
}

void CTalkCgImageStandIn::GetRotate(int layer, int* angle, int* centreX, int* centreY) {
  _Record("GetRotate", layer);
  const GraphicsData* data = _Current(layer);
  if (data == nullptr) return;
  if (angle != nullptr) *angle = data->rotate;
  if (centreX != nullptr) *centreX = data->rotateCenter.first;
  if (centreY != nullptr) *centreY = data->rotateCenter.second;
}

void CTalkCgImageStandIn::GetMatrix(int layer, D3DMATRIX* matrix) {
  _Record("GetMatrix", layer);
  if (matrix == nullptr) return;
  const GraphicsData* data = _Current(layer);
  GraphicsData fresh;  // a fresh description holds the identity
  std::memcpy(matrix->m, (data != nullptr ? data : &fresh)->matrix.m, sizeof matrix->m);
}

// The three wave getters answer 0 for a missing layer, which looks the same as a layer whose value
// is 0.
int CTalkCgImageStandIn::GetWaveSpeed(int layer) {
  _Record("GetWaveSpeed", layer);
  const GraphicsData* data = _Current(layer);
  return data != nullptr ? data->waveSpeed : 0;
}

int CTalkCgImageStandIn::GetWaveFrequency(int layer) {
  _Record("GetWaveFrequency", layer);
  const GraphicsData* data = _Current(layer);
  return data != nullptr ? data->waveFrequency : 0;
}

int CTalkCgImageStandIn::GetWaveAmplitude(int layer) {
  _Record("GetWaveAmplitude", layer);
  const GraphicsData* data = _Current(layer);
  return data != nullptr ? data->waveAmplitude : 0;
}

// -- motions: no motion runs; showing and hiding are immediate

void CTalkCgImageStandIn::SetInMotion(int layer, int kind, int frames) {
  _Record("SetInMotion", layer, kind, frames);
  // The kind and length are stored for a test to read; nothing counts the frames down.
  _Change(layer, [&](GraphicsData& d) {
    d.inMotionKind = kind;
    d.inMotionTime = frames;
  });
}

void CTalkCgImageStandIn::SetOutMotion(int layer, int kind, int frames) {
  _Record("SetOutMotion", layer, kind, frames);
  _Change(layer, [&](GraphicsData& d) {
    d.outMotionKind = kind;
    d.outMotionTime = frames;
  });
}

// Has the same effect as Show; a test tells the two apart by the name in the log. As _Change
// reaches the committed copy, a layer already on screen appears without a transition.
void CTalkCgImageStandIn::BeginShow(int layer) {
  _Record("BeginShow", layer);
  _Change(layer, [](GraphicsData& d) { d.shown = true; });
}

void CTalkCgImageStandIn::Show(int layer) {
  _Record("Show", layer);
  _Change(layer, [](GraphicsData& d) { d.shown = true; });
}

// Clears the shown flag at once, like Hide. The layer stays in its sets with all its settings, so
// showing it again needs no new create call.
void CTalkCgImageStandIn::BeginHide(int layer) {
  _Record("BeginHide", layer);
  _Change(layer, [](GraphicsData& d) { d.shown = false; });
}

void CTalkCgImageStandIn::Hide(int layer) {
  _Record("Hide", layer);
  _Change(layer, [](GraphicsData& d) { d.shown = false; });
}

void CTalkCgImageStandIn::AddInfoAnime3D(int layer, const std::string& spec) {
  _Record("AddInfoAnime3D", layer, spec);
  _Change(layer, [&](GraphicsData& d) {
    d.animeSet = true;
    // Specs pile up in call order with no separator added: "a" followed by "b" leaves "ab".
    // Staging the layer again starts from an empty description.
    d.animeSpec += spec;
  });
}

// The loop flag goes to the log alone; the animation counts as playing until one of the finish
// calls.
void CTalkCgImageStandIn::StartInfoAnime(int layer, bool loop) {
  _Record("StartInfoAnime", layer, loop);
  _Change(layer, [](GraphicsData& d) { d.animePlaying = true; });
}

void CTalkCgImageStandIn::FinishInfoAnime(int layer) {
  _Record("FinishInfoAnime", layer);
  _Change(layer, [](GraphicsData& d) { d.animePlaying = false; });
}

void CTalkCgImageStandIn::AddInfoAnime3DData(int layer, const std::string& spec) {
  _Record("AddInfoAnime3DData", layer, spec);
  _Change(layer, [&](GraphicsData& d) {
    d.animeSet = true;
    d.animeSpec += spec;
  });
}

void CTalkCgImageStandIn::FinishInfoAnimeData(int layer) {
  _Record("FinishInfoAnimeData", layer);
  _Change(layer, [](GraphicsData& d) { d.animePlaying = false; });
}

// -- the layer set

bool CTalkCgImageStandIn::BeginTransition(int transitionId, int frames) {
  _Record("BeginTransition", transitionId, frames);
  // The whole set is replaced, not merged: with 1 and 2 committed and 1 and 3 staged, 1 and 3
  // remain. The staged set is not emptied, since it stands for the full scene; clearing it would
  // make the next transition wipe every layer not created again.
  m_Committed = m_Staged;
  ++m_TransitionCount;
  return true;
}

// Nothing is left to do at the end, as BeginTransition has already committed the layers.
void CTalkCgImageStandIn::EndTransition() { _Record("EndTransition"); }

// Commits and counts exactly as BeginTransition does; the four values are just logged.
bool CTalkCgImageStandIn::BeginTransitionEx(int transitionId, int value1, int value2, int value3, int value4) {
  _Record("BeginTransitionEx", transitionId, value1, value2, value3, value4);
  m_Committed = m_Staged;
  ++m_TransitionCount;
  return true;
}

bool CTalkCgImageStandIn::BeginMotionBlur(int value) {
  _Record("BeginMotionBlur", value);
  m_MotionBlur = true;
  m_MotionBlurValue = value;
  return true;
}

// Switches the blur off at once. The last strength stays in m_MotionBlurValue and still goes out
// through GetData.
void CTalkCgImageStandIn::EndMotionBlur(int value) {
  _Record("EndMotionBlur", value);
  m_MotionBlur = false;
}

bool CTalkCgImageStandIn::BeginShakePower(int kind, int power) {
  _Record("BeginShakePower", kind, power);
  m_Shaking = true;
  m_ShakeKind = kind;
  // The power takes the first slot and the other five are zeroed, so no values from an earlier
  // BeginShakeEx linger.
  m_ShakeParam = {power, 0, 0, 0, 0, 0};
  return true;
}

bool CTalkCgImageStandIn::BeginShakeEx(int v1, int v2, int v3, int v4, int v5, int v6) {
  _Record("BeginShakeEx", v1, v2, v3, v4, v5, v6);
  m_Shaking = true;
  m_ShakeParam = {v1, v2, v3, v4, v5, v6};
  return true;
}

// Stops the shake immediately whatever atCycleEnd says, as there is no cycle running to wait for.
void CTalkCgImageStandIn::EndShake(bool atCycleEnd) {
  _Record("EndShake", atCycleEnd);
  m_Shaking = false;
}

// -- preloads: recorded only

void CTalkCgImageStandIn::PreloadCgImage(const std::string& file) { _Record("PreloadCgImage", file); }
void CTalkCgImageStandIn::PreloadCgAnime(const std::string& file, int value1, int value2, bool flag) {
  _Record("PreloadCgAnime", file, value1, value2, flag);
}
void CTalkCgImageStandIn::PreloadCgAnime2(const std::string& file, int value, bool flag) {
  _Record("PreloadCgAnime2", file, value, flag);
}
void CTalkCgImageStandIn::PreloadCgNoise(int width, int height) { _Record("PreloadCgNoise", width, height); }
void CTalkCgImageStandIn::PreloadCgNoiseEx(const std::string& file, int width, int height) {
  _Record("PreloadCgNoiseEx", file, width, height);
}
void CTalkCgImageStandIn::PreloadCgScrollX(const std::string& file, float speed) {
  _Record("PreloadCgScrollX", file, speed);
}
void CTalkCgImageStandIn::PreloadCgScrollY(const std::string& file, float speed) {
  _Record("PreloadCgScrollY", file, speed);
}
void CTalkCgImageStandIn::PreloadCgSand(int value1, int value2, int value3) {
  _Record("PreloadCgSand", value1, value2, value3);
}
void CTalkCgImageStandIn::PreloadCgRain(int value1, int value2, int value3) {
  _Record("PreloadCgRain", value1, value2, value3);
}
void CTalkCgImageStandIn::PreloadCgRainEx(int value1, int value2, int value3, int value4, int value5) {
  _Record("PreloadCgRainEx", value1, value2, value3, value4, value5);
}
void CTalkCgImageStandIn::PreloadCgAura(const std::string& file, int value) { _Record("PreloadCgAura", file, value); }
void CTalkCgImageStandIn::PreloadCgZangeki(int value1, int value2, int value3) {
  _Record("PreloadCgZangeki", value1, value2, value3);
}
void CTalkCgImageStandIn::PreloadCgParticle1(int value, const ParticleInitializeInfo& info) {
  _Record("PreloadCgParticle1", value, info);
}
void CTalkCgImageStandIn::PreloadCgEye(const std::string& eyeText) { _Record("PreloadCgEye", eyeText); }
// No preload leaves anything behind but its log line, so there is nothing to drop, and the log
// itself is kept.
void CTalkCgImageStandIn::ClearPreloads() { _Record("ClearPreloads"); }

// -- descriptions only: the layers that carry an id are kept as descriptions (committed at once)

void CTalkCgImageStandIn::SetCgImageData(const std::string& file, int layer) {
  _Record("SetCgImageData", file, layer);
  // Goes through the staged set as well; written to m_Committed alone, the layer would vanish at
  // the next transition. Unlike CreateCgImage it loads no texture, so the size can come from
  // SetPictureSize alone.
  m_Committed[layer] = _Stage(layer, kImage, file);
}
// Carries no layer number, so there is no description to store it under.
void CTalkCgImageStandIn::SetCgNoiseData(int width, int height) { _Record("SetCgNoiseData", width, height); }
void CTalkCgImageStandIn::SetCgNoiseExData(const std::string& file, int width, int height) {
  _Record("SetCgNoiseExData", file, width, height);
}
void CTalkCgImageStandIn::SetCgScrollXData(const std::string& file, int layer, float speed) {
  _Record("SetCgScrollXData", file, layer, speed);
  GraphicsData& data = _Stage(layer, kScrollX, file);
  data.scrollSpeedX = speed;
  // The copy has to come after the speed is set, since later writes through the reference reach
  // the staged description alone.
  m_Committed[layer] = data;
}
void CTalkCgImageStandIn::SetCgScrollYData(const std::string& file, int layer, float speed) {
  _Record("SetCgScrollYData", file, layer, speed);
  GraphicsData& data = _Stage(layer, kScrollY, file);
  data.scrollSpeedY = speed;
  m_Committed[layer] = data;
}
void CTalkCgImageStandIn::SetCgSandData(int value1, int value2, int value3) {
  _Record("SetCgSandData", value1, value2, value3);
}
void CTalkCgImageStandIn::SetCgRainData(int value1, int value2, int value3) {
  _Record("SetCgRainData", value1, value2, value3);
}
void CTalkCgImageStandIn::SetCgRainExData(int value1, int value2, int value3, int value4, int value5) {
  _Record("SetCgRainExData", value1, value2, value3, value4, value5);
}
void CTalkCgImageStandIn::SetCgZangekiData(int value1, int value2, int value3) {
  _Record("SetCgZangekiData", value1, value2, value3);
}
// Answers whether the movie may play, by the same list as CreateCgMovie, but creates no layer, so
// HasMovie does not find it afterwards.
bool CTalkCgImageStandIn::SetCgMovieData(const std::string& file, int value) {
  _Record("SetCgMovieData", file, value);
  return std::find(m_UnplayableMovies.begin(), m_UnplayableMovies.end(), file) == m_UnplayableMovies.end();
}
void CTalkCgImageStandIn::SetCgParticle1Data(const ParticleInitializeInfo& info, int layer, int value) {
  _Record("SetCgParticle1Data", info, layer, value);
  GraphicsData& data = _Stage(layer, kParticle);
  data.particle = info;
  data.particleParam = value;
  m_Committed[layer] = data;
}
// Same effect as SetPos; the separate log name lets a test see which of the two routes was taken.
void CTalkCgImageStandIn::SetPosData(int layer, float x, float y) {
  _Record("SetPosData", layer, x, y);
  _Change(layer, [&](GraphicsData& d) { d.pos = d.finalPos = Pair(x, y); });
}
void CTalkCgImageStandIn::SetScaleData(int layer, float sx, float sy, float centreX, float centreY) {
  _Record("SetScaleData", layer, sx, sy, centreX, centreY);
  _Change(layer, [&](GraphicsData& d) {
    d.scaleX = d.finalScaleX = sx;
    d.scaleY = d.finalScaleY = sy;
    d.scaleCenter = d.finalScaleCenter = Pair(centreX, centreY);
  });
}
void CTalkCgImageStandIn::SetRotateData(int layer, int angle, float centreX, float centreY) {
  _Record("SetRotateData", layer, angle, centreX, centreY);
  _Change(layer, [&](GraphicsData& d) {
    d.rotate = d.finalRotate = angle;
    d.rotateCenter = d.finalRotateCenter = Pair(centreX, centreY);
  });
}
void CTalkCgImageStandIn::SetMatrixData(int layer, const D3DMATRIX& matrix) {
  _Record("SetMatrixData", layer, matrix);
  _Change(layer, [&](GraphicsData& d) { std::memcpy(d.matrix.m, matrix.m, sizeof d.matrix.m); });
}
void CTalkCgImageStandIn::SetBrightData(int layer, int value) {
  _Record("SetBrightData", layer, value);
  _Change(layer, [&](GraphicsData& d) { d.bright = d.finalBright = value; });
}
void CTalkCgImageStandIn::SetBlurData(int layer, int value) {
  _Record("SetBlurData", layer, value);
  _Change(layer, [&](GraphicsData& d) { d.blur = d.finalBlur = value; });
}
void CTalkCgImageStandIn::SetDrawModeData(int layer, int mode) {
  _Record("SetDrawModeData", layer, mode);
  _Change(layer, [&](GraphicsData& d) { d.drawMode = mode; });
}
// Sets the flag that Show and Hide set, so it also takes effect on a committed layer at the next
// draw.
void CTalkCgImageStandIn::SetShownData(int layer, bool shown) {
  _Record("SetShownData", layer, shown);
  _Change(layer, [&](GraphicsData& d) { d.shown = shown; });
}
void CTalkCgImageStandIn::SetWaveData(int layer, bool on) {
  _Record("SetWaveData", layer, on);
  _Change(layer, [&](GraphicsData& d) { d.waveOn = on; });
}
void CTalkCgImageStandIn::SetWaveSpeedData(int layer, int value) {
  _Record("SetWaveSpeedData", layer, value);
  _Change(layer, [&](GraphicsData& d) { d.waveSpeed = value; });
}
void CTalkCgImageStandIn::SetWaveFrequencyData(int layer, int value) {
  _Record("SetWaveFrequencyData", layer, value);
  _Change(layer, [&](GraphicsData& d) { d.waveFrequency = value; });
}
void CTalkCgImageStandIn::SetWaveAmplitudeData(int layer, int value) {
  _Record("SetWaveAmplitudeData", layer, value);
  _Change(layer, [&](GraphicsData& d) { d.waveAmplitude = value; });
}
bool CTalkCgImageStandIn::SetMotionBlurData(int value) {
  _Record("SetMotionBlurData", value);
  m_MotionBlur = true;
  m_MotionBlurValue = value;
  return true;
}
// Ends the blur without waiting for the given frames, which are logged and not used.
void CTalkCgImageStandIn::EndMotionBlurData(int frames) {
  _Record("EndMotionBlurData", frames);
  m_MotionBlur = false;
}
void CTalkCgImageStandIn::StopMotionBlurData() {
  _Record("StopMotionBlurData");
  m_MotionBlur = false;
}

// -- queries and state

void CTalkCgImageStandIn::SetMovieLayer(int layer) {
  _Record("SetMovieLayer", layer);
  m_MovieLayer = layer;
}

std::string CTalkCgImageStandIn::GetCgName() {
  _Record("GetCgName");
  // Reads the fixed layer 102, staged first, so a newly created picture is named before it is on
  // screen. An empty string means there is no such layer or it has no file.
  const GraphicsData* data = _Current(102);
  return data != nullptr ? data->file : std::string();
}

// Takes a snapshot of what is on screen: layers that are merely staged are left out. Clearing the
// target first keeps layers from an earlier use from mixing in. A null target is logged and
// otherwise ignored.
void CTalkCgImageStandIn::GetData(TalkCgImageManagerData* data) {
  _Record("GetData");
  if (data == nullptr) return;
  data->Clear();
  for (const auto& [id, layer] : m_Committed) data->m_Layers.push_back(layer);
  data->m_Shaking = m_Shaking;
  data->m_ShakeKind = m_ShakeKind;
  data->m_MotionBlur = m_MotionBlur;
  data->m_MotionBlurValue = m_MotionBlurValue;
  data->m_ShakeParam = m_ShakeParam;
}

// Restores a snapshot such as GetData fills: clears the old state, rebuilds the staged set,
// commits it without counting a transition, then takes over shake and blur. Those come last
// because Clear resets them.
void CTalkCgImageStandIn::SetData(const TalkCgImageManagerData& data) {
  _Record("SetData", data);
  // Clear logs itself, which would add a line the caller never asked for. The earlier setting is
  // saved rather than assumed on, so a caller that had recording off keeps it off.
  const bool recording = m_Recording;
  m_Recording = false;
  Clear();
  m_Recording = recording;
  for (const GraphicsData& layer : data.m_Layers) {
    if (!layer.valid) continue;
    // Layers go in under their own number, not their place in the list; if two share a number, the
    // later one wins.
    m_Staged[layer.layer] = layer;
    if (layer.kind == kImage) {
      // The size is read again from the picture, so the size in the snapshot counts just when the
      // texture cannot be loaded.
      if (ITexture* texture = _Texture(layer.file)) {
        const SIZE size = texture->GetSize();
        m_Staged[layer.layer].size = IntPair{size.cx, size.cy};
      }
    }
  }
  // Both sets must match after a restore, otherwise the next transition would bring back an
  // incomplete scene.
  m_Committed = m_Staged;
  m_Shaking = data.m_Shaking;
  m_ShakeKind = data.m_ShakeKind;
  m_MotionBlur = data.m_MotionBlur;
  m_MotionBlurValue = data.m_MotionBlurValue;
  m_ShakeParam = data.m_ShakeParam;
}

void CTalkCgImageStandIn::DrawThumbnail() {
  _Record("DrawThumbnail");
  _DrawLayers();
}

void CTalkCgImageStandIn::Update() { _Record("Update"); }

void CTalkCgImageStandIn::Draw() {
  _Record("Draw");
  _DrawLayers();
}

// Drops the null entries and no others; textures that did load stay in the cache until
// _ReleaseTextures. The loop continues from the iterator that erase returns, since the erased one
// is no longer valid.
void CTalkCgImageStandIn::OnResetDevice() {
  _Record("OnResetDevice");
  // A picture that failed while the device was lost may load now: failures are tried once more.
  for (auto it = m_Textures.begin(); it != m_Textures.end();) it = it->second == nullptr ? m_Textures.erase(it) : std::next(it);
}

// Takes two kinds because a slider may be either of two; callers with one kind pass it twice. A
// missing layer or one of another kind gives kNone. A matching layer counts as running until
// SetLayerFinished marks it, so code that waits for the end needs that call.
CTalkCgImageStandIn::LayerRun CTalkCgImageStandIn::_Run(int layer, Kind kind, Kind kind2) {
  const GraphicsData* data = _Current(layer);
  if (data == nullptr || (data->kind != kind && data->kind != kind2)) return LayerRun::kNone;
  const auto finished = m_Finished.find(layer);
  return finished != m_Finished.end() && finished->second ? LayerRun::kFinished : LayerRun::kRunning;
}

CTalkCgImageStandIn::LayerRun CTalkCgImageStandIn::GetMovieRun(int layer) {
  _Record("GetMovieRun", layer);
  return _Run(layer, kMovie, kMovie);
}

CTalkCgImageStandIn::LayerRun CTalkCgImageStandIn::GetZangekiRun() {
  _Record("GetZangekiRun");
  return _Run(kZangekiLayer, kZangeki, kZangeki);
}

CTalkCgImageStandIn::LayerRun CTalkCgImageStandIn::GetSliderRun(int layer) {
  _Record("GetSliderRun", layer);
  return _Run(layer, kSliderX, kSliderY);
}

// -- drawing

ITexture* CTalkCgImageStandIn::_Texture(const std::string& file) {
  // Tested before the cache, so neither case leaves an entry behind.
  if (m_pPool == nullptr || file.empty()) return nullptr;
  const auto it = m_Textures.find(file);
  if (it != m_Textures.end()) return it->second;
  // A picture that cannot be loaded is remembered as such (until the device is reset): it is logged once, not
  // again every frame.
  ITexture* texture = m_pPool->CreateTexture(file, false);
  // Stores null as well, which is how a failed load is remembered; the lookup above therefore
  // compares iterators and not the pointer.
  m_Textures[file] = texture;
  return texture;
}

// Hands back each loaded texture once, as the cache holds one entry per file name, and skips the
// remembered failures. Emptying the map afterwards leaves no pointers to released textures.
void CTalkCgImageStandIn::_ReleaseTextures() {
  if (m_pPool != nullptr) {
    for (auto& [file, texture] : m_Textures)
      if (texture != nullptr) m_pPool->ReleaseTexture(texture);
  }
  m_Textures.clear();
}

// Draws the committed layers that are shown, in the order the set yields them. Scale, rotation,
// matrix, brightness and blur remain data for tests to read and do not alter the picture; kinds
// other than colour and image draw nothing.
void CTalkCgImageStandIn::_DrawLayers() {
  for (const auto& [id, layer] : m_Committed) {
    if (!layer.shown) continue;
    const float x = static_cast<float>(layer.pos.first);
    const float y = static_cast<float>(layer.pos.second);
    if (layer.kind == kColor) {
      // The call takes two corners, not a size: a layer at 10, 20 of 100 by 50 is drawn from 10,
      // 20 to 110, 70.
      Base::Graphics::Graphics3D::DrawColorRect(Base::Graphics::Graphics3D::CD3DDeviceReference::GetDevice(),
                                                layer.color, x, y, x + static_cast<float>(layer.size.first),
                                                y + static_cast<float>(layer.size.second));
    } else if (layer.kind == kImage) {
      // Loads on first use, which happens for layers that came in through SetCgImageData; a
      // picture that failed is skipped without another attempt.
      if (ITexture* texture = _Texture(layer.file)) texture->Draw(x, y, kWhite);
    }
  }
}

}  // namespace VaduZiriZOV4er::GameLibrary
