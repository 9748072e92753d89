// CTalkCgImageStandIn: a recording picture manager for the talk's tests, injected through the talk manager's
// constructor where a test compares call sequences or reads layer descriptions. It keeps the layer descriptions and draws colour and picture layers plainly at their positions (the larger
// layer id over the smaller), without motions, transitions or effects:
// - layer creations and not-immediate deletions change the staged set; BeginTransition commits it (the
//   transition itself ends at once); immediate deletions and the setters change both sets;
// - a layer is drawn when it is committed and shown (Show, BeginShow, SetShownData);
// - the size, layer, name and data queries answer from the descriptions (a picture's size from its file);
// - every call is recorded as one line, "Name arg,arg,..." (tests read the record);
// - the run state of the watched layers (movie 104, strike 100001, divide sliders 800 and 801) is running
//   while the layer exists with its kind, until a test marks it finished.
// Game thread only.
#pragma once

#include "gamebase/task/task.h"
#include "talk/data/talk_data.h"
#include "talk/script/cg_image_manager_interface.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {
class ITexture;
}

namespace VaduZiriZOV4er::GameBase {
class CTexturePool;
}

namespace VaduZiriZOV4er::GameLibrary {

class CConfigData;

class CTalkCgImageStandIn : public ITalkCgImageManager {
 public:
  // Layer kinds of the descriptions.
  enum Kind : std::int32_t {
    kImage = 0,
    kAnime = 1,
    kAnime2 = 2,
    kColor = 3,
    kNoise = 4,
    kNoiseEx = 5,
    kScrollX = 6,
    kScrollY = 7,
    kSand = 8,
    kRain = 9,
    kRainEx = 10,
    kAura = 11,
    kZangeki = 12,
    kMovie = 13,
    kText = 14,
    kParticle = 15,
    kEye = 16,
    kSliderX = 19,
    kSliderY = 20,
  };
  static constexpr int kZangekiLayer = 100001;

  // config and pool are borrowed (either may be null: no screen size, no pictures).
  CTalkCgImageStandIn(CConfigData* config, GameBase::CTexturePool* pool);
  ~CTalkCgImageStandIn() override;
  CTalkCgImageStandIn(const CTalkCgImageStandIn&) = delete;
  CTalkCgImageStandIn& operator=(const CTalkCgImageStandIn&) = delete;

  // -- the record of calls

  const std::vector<std::string>& GetCalls() const { return m_Calls; }
  void ClearCalls() { m_Calls.clear(); }
  // Off: nothing is recorded (a benchmark's frames).
  void SetRecording(bool on) { m_Recording = on; }
  // The calls whose line starts with the name followed by a space or the end.
  std::vector<std::string> CallsOf(const std::string& name) const;

  // -- test controls and views

  // Marks the watched layer finished (or running again).
  void SetLayerFinished(int layer, bool finished);
  // The size the layers made from this file take (for runs without a texture pool).
  void SetPictureSize(const std::string& file, int width, int height);
  // Movie layers of this file cannot be made (CreateCgMovie and SetCgMovieData answer false).
  void SetMovieUnplayable(const std::string& file);
  // Whether a divide slider's reveal was last started (true) or stopped.
  bool IsSliderRunning(int layer) const;
  // The committed (drawn) layers and the staged ones, by id.
  const std::map<int, GraphicsData>& GetCommitted() const { return m_Committed; }
  const std::map<int, GraphicsData>& GetStaged() const { return m_Staged; }
  // A committed layer's description; null when there is none.
  const GraphicsData* FindLayer(int layer) const;
  int GetTransitionCount() const { return m_TransitionCount; }

  // -- ITalkCgImageManager

  void CreateCgImage(int layer, bool withTransition, const std::string& file) override;
  void CreateCgAnime(int layer, bool withTransition, const std::string& file, int value1, int value2,
                     bool flag) override;
  void CreateCgAnime2(int layer, const std::string& animeText, int value, bool flag) override;
  void CreateCgColor(int layer, bool withTransition, std::uint32_t colour, int width, int height) override;
  void CreateCgNoise(int layer, bool withTransition, int width, int height) override;
  void CreateCgNoiseEx(int layer, bool withTransition, const std::string& file, int width, int height) override;
  void CreateCgScrollX(int layer, bool withTransition, const std::string& file, float speed) override;
  void CreateCgScrollY(int layer, bool withTransition, const std::string& file, float speed) override;
  void CreateCgSand(int layer, bool withTransition, int value1, int value2, int value3) override;
  void CreateCgRain(int layer, bool withTransition, int value1, int value2, int value3) override;
  void CreateCgRainEx(int layer, bool withTransition, int value1, int value2, int value3, int value4,
                      int value5) override;
  void CreateCgAura(int layer, bool withTransition, const std::string& file, int value) override;
  void CreateCgZangeki(int value1, int value2, int value3) override;
  bool CreateCgMovie(int layer, bool withTransition, const std::string& file, int value) override;
  bool HasMovie(const std::string& file) override;
  void CreateCgText(int layer, bool withTransition, const std::string& text, std::uint32_t colour,
                    std::uint32_t edgeColour, int drawStyle, int face, int fontWidth, int fontHeight) override;
  void CreateCgParticle1(int layer, bool withTransition, int value, const ParticleInitializeInfo& info) override;
  void CreateCgDivideSliderX(int layer, bool withTransition, const std::string& file, int v1, int v2, int v3, int v4,
                             int v5, int v6) override;
  void CreateCgDivideSliderY(int layer, bool withTransition, const std::string& file, int v1, int v2, int v3, int v4,
                             int v5, int v6) override;
  void CreateCgEye(int layer, const std::string& eyeText) override;
  void DeleteLayer(int layer, bool immediate) override;
  void DeleteAllLayers(bool immediate) override;
  void Clear() override;
  GameBase::ITask* GetLayer(int layer) override;
  SliderKind GetSliderKind(int layer) override;
  void SetSliderRunning(int layer, bool running) override;
  void ChangeSlider(int layer, const SliderChange& change) override;

  void SetPos(int layer, float x, float y) override;
  void SetScale(int layer, float sx, float sy, float centreX, float centreY) override;
  void SetRotate(int layer, int angle, float centreX, float centreY) override;
  void SetMatrix(int layer, const D3DMATRIX& matrix) override;
  void SetBright(int layer, int value) override;
  void SetBlur(int layer, int value) override;
  void SetDrawMode(int layer, int mode) override;
  void GetSize(int layer, int* width, int* height) override;
  void SetWave(int layer, bool on) override;
  void SetWaveSpeed(int layer, int value) override;
  void SetWaveFrequency(int layer, int value) override;
  void SetWaveAmplitude(int layer, int value) override;
  void GetScale(int layer, float* sx, float* sy, int* centreX, int* centreY) override;
  void GetRotate(int layer, int* angle, int* centreX, int* centreY) override;
  void GetMatrix(int layer, D3DMATRIX* matrix) override;
  int GetWaveSpeed(int layer) override;
  int GetWaveFrequency(int layer) override;
  int GetWaveAmplitude(int layer) override;

  void SetInMotion(int layer, int kind, int frames) override;
  void SetOutMotion(int layer, int kind, int frames) override;
  void BeginShow(int layer) override;
  void Show(int layer) override;
  void BeginHide(int layer) override;
  void Hide(int layer) override;

  void AddInfoAnime3D(int layer, const std::string& spec) override;
  void StartInfoAnime(int layer, bool loop) override;
  void FinishInfoAnime(int layer) override;
  void AddInfoAnime3DData(int layer, const std::string& spec) override;
  void FinishInfoAnimeData(int layer) override;

  bool BeginTransition(int transitionId, int frames) override;
  void EndTransition() override;
  bool BeginTransitionEx(int transitionId, int value1, int value2, int value3, int value4) override;
  bool BeginMotionBlur(int value) override;
  void EndMotionBlur(int value) override;
  bool BeginShakePower(int kind, int power) override;
  bool BeginShakeEx(int v1, int v2, int v3, int v4, int v5, int v6) override;
  void EndShake(bool atCycleEnd) override;

  void PreloadCgImage(const std::string& file) override;
  void PreloadCgAnime(const std::string& file, int value1, int value2, bool flag) override;
  void PreloadCgAnime2(const std::string& file, int value, bool flag) override;
  void PreloadCgNoise(int width, int height) override;
  void PreloadCgNoiseEx(const std::string& file, int width, int height) override;
  void PreloadCgScrollX(const std::string& file, float speed) override;
  void PreloadCgScrollY(const std::string& file, float speed) override;
  void PreloadCgSand(int value1, int value2, int value3) override;
  void PreloadCgRain(int value1, int value2, int value3) override;
  void PreloadCgRainEx(int value1, int value2, int value3, int value4, int value5) override;
  void PreloadCgAura(const std::string& file, int value) override;
  void PreloadCgZangeki(int value1, int value2, int value3) override;
  void PreloadCgParticle1(int value, const ParticleInitializeInfo& info) override;
  void PreloadCgEye(const std::string& eyeText) override;
  void ClearPreloads() override;

  void SetCgImageData(const std::string& file, int layer) override;
  void SetCgNoiseData(int width, int height) override;
  void SetCgNoiseExData(const std::string& file, int width, int height) override;
  void SetCgScrollXData(const std::string& file, int layer, float speed) override;
  void SetCgScrollYData(const std::string& file, int layer, float speed) override;
  void SetCgSandData(int value1, int value2, int value3) override;
  void SetCgRainData(int value1, int value2, int value3) override;
  void SetCgRainExData(int value1, int value2, int value3, int value4, int value5) override;
  void SetCgZangekiData(int value1, int value2, int value3) override;
  bool SetCgMovieData(const std::string& file, int value) override;
  void SetCgParticle1Data(const ParticleInitializeInfo& info, int layer, int value) override;
  void SetPosData(int layer, float x, float y) override;
  void SetScaleData(int layer, float sx, float sy, float centreX, float centreY) override;
  void SetRotateData(int layer, int angle, float centreX, float centreY) override;
  void SetMatrixData(int layer, const D3DMATRIX& matrix) override;
  void SetBrightData(int layer, int value) override;
  void SetBlurData(int layer, int value) override;
  void SetDrawModeData(int layer, int mode) override;
  void SetShownData(int layer, bool shown) override;
  void SetWaveData(int layer, bool on) override;
  void SetWaveSpeedData(int layer, int value) override;
  void SetWaveFrequencyData(int layer, int value) override;
  void SetWaveAmplitudeData(int layer, int value) override;
  bool SetMotionBlurData(int value) override;
  void EndMotionBlurData(int frames) override;
  void StopMotionBlurData() override;

  void SetMovieLayer(int layer) override;
  std::string GetCgName() override;
  void GetData(TalkCgImageManagerData* data) override;
  void SetData(const TalkCgImageManagerData& data) override;
  void DrawThumbnail() override;

  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  LayerRun GetMovieRun(int layer) override;
  LayerRun GetZangekiRun() override;
  LayerRun GetSliderRun(int layer) override;

 private:
  // The per-layer object GetLayer hands out: a task that does nothing.
  class LayerTask : public GameBase::CTaskBase {
   public:
    void Update() override {}
    void Draw() override {}
  };

  template <class... Args>
  void _Record(const char* name, const Args&... args);
  // A new description in the staged set (replacing one of the same id).
  GraphicsData& _Stage(int layer, Kind kind, const std::string& file = std::string());
  // Applies the change to the layer's description in both sets.
  template <class Change>
  void _Change(int layer, Change change);
  LayerRun _Run(int layer, Kind kind, Kind kind2);
  const GraphicsData* _Current(int layer) const;
  Base::Graphics::Graphics3D::ITexture* _Texture(const std::string& file);
  void _ReleaseTextures();
  void _DrawLayers();

  [[maybe_unused]] CConfigData* m_pConfig;
  GameBase::CTexturePool* m_pPool;
  std::vector<std::string> m_Calls;
  bool m_Recording = true;
  std::map<int, GraphicsData> m_Staged;
  std::map<int, GraphicsData> m_Committed;
  std::map<int, bool> m_Finished;
  std::map<std::string, IntPair> m_PictureSizes;
  std::vector<std::string> m_UnplayableMovies;
  std::map<int, bool> m_SliderRunning;
  std::map<int, std::unique_ptr<LayerTask>> m_Tasks;
  std::map<std::string, Base::Graphics::Graphics3D::ITexture*> m_Textures;  // pooled, by file
  int m_MovieLayer = 0;
  int m_TransitionCount = 0;
  bool m_MotionBlur = false;
  std::int32_t m_MotionBlurValue = 0;
  bool m_Shaking = false;
  std::int32_t m_ShakeKind = 0;
  std::array<std::int32_t, 6> m_ShakeParam{};
};

}  // namespace VaduZiriZOV4er::GameLibrary
