// What the talk engine asks of the talk picture manager: its layers, motions, transitions, effects, preloads
// and layer descriptions. The picture manager of the talk images implements it; the commands and the common
// step reach it only through this interface. Layers are addressed by integer ids; times are in frames.
#pragma once

#include "talk/data/talk_data.h"

#include <cstdint>
#include <memory>
#include <string>

struct D3DMATRIX;

namespace VaduZiriZOV4er::GameBase {
class ITask;
}

namespace VaduZiriZOV4er::Base::Multimedia {
class CMovieTexture;
}

namespace VaduZiriZOV4er::GameLibrary {

class ITalkCgImageManager {
 public:
  virtual ~ITalkCgImageManager() = default;

  // Layer creation (a layer of the same id is replaced). atOnce: the layer joins the drawn set now; otherwise it
  // waits for the next BeginTransition, so that a whole new set appears through one transition.
  virtual void CreateCgImage(int layer, bool atOnce, const std::string& file) = 0;
  virtual void CreateCgAnime(int layer, bool atOnce, const std::string& file, int value1, int value2,
                             bool flag) = 0;
  virtual void CreateCgAnime2(int layer, const std::string& animeText, int value, bool flag) = 0;
  virtual void CreateCgColor(int layer, bool atOnce, std::uint32_t colour, int width, int height) = 0;
  virtual void CreateCgNoise(int layer, bool atOnce, int width, int height) = 0;
  virtual void CreateCgNoiseEx(int layer, bool atOnce, const std::string& file, int width, int height) = 0;
  virtual void CreateCgScrollX(int layer, bool atOnce, const std::string& file, float speed) = 0;
  virtual void CreateCgScrollY(int layer, bool atOnce, const std::string& file, float speed) = 0;
  virtual void CreateCgSand(int layer, bool atOnce, int value1, int value2, int value3) = 0;
  virtual void CreateCgRain(int layer, bool atOnce, int value1, int value2, int value3) = 0;
  virtual void CreateCgRainEx(int layer, bool atOnce, int value1, int value2, int value3, int value4,
                              int value5) = 0;
  virtual void CreateCgAura(int layer, bool atOnce, const std::string& file, int value) = 0;
  virtual void CreateCgZangeki(int value1, int value2, int value3) = 0;
  virtual bool CreateCgMovie(int layer, bool atOnce, const std::string& file, int value) = 0;
  virtual bool HasMovie(const std::string& file) = 0;
  virtual void CreateCgText(int layer, bool atOnce, const std::string& text, std::uint32_t colour,
                            std::uint32_t edgeColour, int drawStyle, int face, int fontWidth, int fontHeight) = 0;
  virtual void CreateCgParticle1(int layer, bool atOnce, int value, const ParticleInitializeInfo& info) = 0;
  virtual void CreateCgDivideSliderX(int layer, bool atOnce, const std::string& file, int v1, int v2, int v3,
                                     int v4, int v5, int v6) = 0;
  virtual void CreateCgDivideSliderY(int layer, bool atOnce, const std::string& file, int v1, int v2, int v3,
                                     int v4, int v5, int v6) = 0;
  // An eye-animation character (a base picture with blinking eyes) from its eye-animation text; always at once.
  virtual void CreateCgEye(int layer, const std::string& eyeText) = 0;
  virtual void DeleteLayer(int layer, bool immediate) = 0;
  virtual void DeleteAllLayers(bool immediate) = 0;
  virtual void Clear() = 0;
  virtual GameBase::ITask* GetLayer(int layer) = 0;

  // The divide sliders as their commands reach them: the class of a layer's slider (kNone for a missing layer
  // or a layer of another class), its reveal started or stopped, and its place and grid reveal changed (the
  // reveal is rebuilt for the new grid).
  enum class SliderKind { kNone, kHorizontal, kVertical };
  struct SliderChange {
    int x = 0;
    int y = 0;
    int columns = 0;
    int rows = 0;
    int thresholdStep = 0;
    int maxValue = 0;
    int stepCount = 0;
    int groupSize = 0;
  };
  virtual SliderKind GetSliderKind(int layer) { (void)layer; return SliderKind::kNone; }
  virtual void SetSliderRunning(int layer, bool running) { (void)layer, (void)running; }
  virtual void ChangeSlider(int layer, const SliderChange& change) { (void)layer, (void)change; }

  // Layer setters and getters (each change is also recorded in the layer's description).
  virtual void SetPos(int layer, float x, float y) = 0;
  virtual void SetScale(int layer, float sx, float sy, float centreX, float centreY) = 0;
  virtual void SetRotate(int layer, int angle, float centreX, float centreY) = 0;
  virtual void SetMatrix(int layer, const D3DMATRIX& matrix) = 0;
  virtual void SetBright(int layer, int value) = 0;
  virtual void SetBlur(int layer, int value) = 0;
  virtual void SetDrawMode(int layer, int mode) = 0;
  virtual void GetSize(int layer, int* width, int* height) = 0;
  virtual void SetWave(int layer, bool on) = 0;
  virtual void SetWaveSpeed(int layer, int value) = 0;
  virtual void SetWaveFrequency(int layer, int value) = 0;
  virtual void SetWaveAmplitude(int layer, int value) = 0;
  // What a layer holds. Without the layer the scale and rotation outputs stay as they were, the matrix is the
  // identity and the wave values are 0.
  virtual void GetScale(int layer, float* sx, float* sy, int* centreX, int* centreY) = 0;
  virtual void GetRotate(int layer, int* angle, int* centreX, int* centreY) = 0;
  virtual void GetMatrix(int layer, D3DMATRIX* matrix) = 0;
  virtual int GetWaveSpeed(int layer) = 0;
  virtual int GetWaveFrequency(int layer) = 0;
  virtual int GetWaveAmplitude(int layer) = 0;

  // Motions of a layer.
  virtual void SetInMotion(int layer, int kind, int frames) = 0;
  virtual void SetOutMotion(int layer, int kind, int frames) = 0;
  virtual void BeginShow(int layer) = 0;
  virtual void Show(int layer) = 0;
  virtual void BeginHide(int layer) = 0;
  virtual void Hide(int layer) = 0;

  // Keyframe tracks.
  virtual void AddInfoAnime3D(int layer, const std::string& spec) = 0;
  virtual void StartInfoAnime(int layer, bool loop) = 0;
  virtual void FinishInfoAnime(int layer) = 0;
  // The replay of already executed commands: the same as AddInfoAnime3D and FinishInfoAnime.
  virtual void AddInfoAnime3DData(int layer, const std::string& spec) = 0;
  virtual void FinishInfoAnimeData(int layer) = 0;

  // Transitions and effects of the whole layer set. A transition that cannot be made answers false (the staged
  // set is live at once); a blur that cannot run answers false; a shake always starts.
  virtual bool BeginTransition(int transitionId, int frames) = 0;
  virtual void EndTransition() = 0;
  virtual bool BeginTransitionEx(int transitionId, int value1, int value2, int value3, int value4) = 0;
  virtual bool BeginMotionBlur(int value) = 0;
  virtual void EndMotionBlur(int value) = 0;
  virtual bool BeginShakePower(int kind, int power) = 0;
  virtual bool BeginShakeEx(int v1, int v2, int v3, int v4, int v5, int v6) = 0;
  virtual void EndShake(bool atCycleEnd) = 0;

  // Background loads for the loader thread (a request already queued is not queued again).
  virtual void PreloadCgImage(const std::string& file) = 0;
  virtual void PreloadCgAnime(const std::string& file, int value1, int value2, bool flag) = 0;
  virtual void PreloadCgAnime2(const std::string& file, int value, bool flag) = 0;
  virtual void PreloadCgNoise(int width, int height) = 0;
  virtual void PreloadCgNoiseEx(const std::string& file, int width, int height) = 0;
  virtual void PreloadCgScrollX(const std::string& file, float speed) = 0;
  virtual void PreloadCgScrollY(const std::string& file, float speed) = 0;
  virtual void PreloadCgSand(int value1, int value2, int value3) = 0;
  virtual void PreloadCgRain(int value1, int value2, int value3) = 0;
  virtual void PreloadCgRainEx(int value1, int value2, int value3, int value4, int value5) = 0;
  virtual void PreloadCgAura(const std::string& file, int value) = 0;
  virtual void PreloadCgZangeki(int value1, int value2, int value3) = 0;
  virtual void PreloadCgParticle1(int value, const ParticleInitializeInfo& info) = 0;
  virtual void PreloadCgEye(const std::string& eyeText) = 0;
  virtual void ClearPreloads() = 0;

  // Descriptions only: the layer is recorded without building its task (the state restore builds it).
  virtual void SetCgImageData(const std::string& file, int layer) = 0;
  virtual void SetCgNoiseData(int width, int height) = 0;
  virtual void SetCgNoiseExData(const std::string& file, int width, int height) = 0;
  virtual void SetCgScrollXData(const std::string& file, int layer, float speed) = 0;
  virtual void SetCgScrollYData(const std::string& file, int layer, float speed) = 0;
  virtual void SetCgSandData(int value1, int value2, int value3) = 0;
  virtual void SetCgRainData(int value1, int value2, int value3) = 0;
  virtual void SetCgRainExData(int value1, int value2, int value3, int value4, int value5) = 0;
  virtual void SetCgZangekiData(int value1, int value2, int value3) = 0;
  virtual bool SetCgMovieData(const std::string& file, int value) = 0;
  virtual void SetCgParticle1Data(const ParticleInitializeInfo& info, int layer, int value) = 0;
  virtual void SetPosData(int layer, float x, float y) = 0;
  virtual void SetScaleData(int layer, float sx, float sy, float centreX, float centreY) = 0;
  virtual void SetRotateData(int layer, int angle, float centreX, float centreY) = 0;
  virtual void SetMatrixData(int layer, const D3DMATRIX& matrix) = 0;
  virtual void SetBrightData(int layer, int value) = 0;
  virtual void SetBlurData(int layer, int value) = 0;
  virtual void SetDrawModeData(int layer, int mode) = 0;
  virtual void SetShownData(int layer, bool shown) = 0;
  virtual void SetWaveData(int layer, bool on) = 0;
  virtual void SetWaveSpeedData(int layer, int value) = 0;
  virtual void SetWaveFrequencyData(int layer, int value) = 0;
  virtual void SetWaveAmplitudeData(int layer, int value) = 0;
  virtual bool SetMotionBlurData(int value) = 0;
  virtual void EndMotionBlurData(int frames) = 0;
  virtual void StopMotionBlurData() = 0;

  // The watched movie layer (the movie command sets it to 104).
  virtual void SetMovieLayer(int layer) = 0;
  // The file of the event-image layer 102; empty without that layer.
  virtual std::string GetCgName() = 0;
  // State capture and rebuild.
  virtual void GetData(TalkCgImageManagerData* data) = 0;
  virtual void SetData(const TalkCgImageManagerData& data) = 0;
  // The save thumbnail.
  virtual void DrawThumbnail() = 0;

  // The per-frame work the talk drives: layers, motions and transitions advanced; the layers drawn, the
  // larger layer id over the smaller; the device's resources made again after a reset.
  virtual void Update() {}
  virtual void Draw() {}
  virtual void OnResetDevice() {}

  // What the waits of the talk watch of a layer that runs by itself: the movie of layer 104, the strike effect
  // of layer 100001 and the reveal of a divide slider (800, 801). kNone when the layer is missing or not of
  // the kind that runs (a divide-slider query on a picture layer, a movie query on a layer without a movie).
  enum class LayerRun { kNone, kRunning, kFinished };
  virtual LayerRun GetMovieRun(int layer) { (void)layer; return LayerRun::kNone; }
  virtual LayerRun GetZangekiRun() { return LayerRun::kNone; }
  virtual LayerRun GetSliderRun(int layer) { (void)layer; return LayerRun::kNone; }

  // A movie carried from one talk's pictures to the next when the talk is made again over a new device (a change
  // of window type), so that it goes on where it was instead of starting again. TakeMovie gives away the loaded
  // movie of the layer's movie task (null without one; the layer keeps an empty movie and draws nothing).
  // CarryMovie hands one over for the movie layer of that number that the next SetData rebuilds, which takes it
  // as it is instead of loading its file; one that SetData does not take is released at its end. By default
  // nothing is carried (defined with the movie layer).
  virtual std::unique_ptr<Base::Multimedia::CMovieTexture> TakeMovie(int layer);
  virtual void CarryMovie(int layer, std::unique_ptr<Base::Multimedia::CMovieTexture> movie);
};

}  // namespace VaduZiriZOV4er::GameLibrary
