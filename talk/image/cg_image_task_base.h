// ITalkCgImageTaskBase: the interface of every layer task of the talk's picture manager, and the keyframe
// motion tracks that the base plays for all of them.
//
// The manager drives layers only through this interface. Its 54 operations (the nine of ITask first) keep a
// fixed order; a class without use for one keeps the neutral form given here: a setter does nothing, a getter
// answers 0, (0, 0), false or the identity matrix.
//
// Motion tracks: a motion spec is a text in the cfg syntax, one track a line ("pos_x 100 0 30" moves x to 100
// from frame 0 over 30 frames). Reading it replaces the tracks; StartInfoAnime plays them from frame 0, and each
// UpdateInfoAnime (called by the layer classes from Update) applies one frame through the layer's own setters.
// Scale tracks carry the factor x 65535 in their counters.
//
// A spec never fails as a whole: unknown keys are skipped, missing fields read as 0, and numbers are kept in
// range (targets and changes saturate at the int32 limits), so garbage reads as far as it is valid.
// Finishing a play jumps straight to the final state (every track's end value in the order of its end frame,
// then of the list), so a start or step count near 2^31 neither spins nor overflows.
//
// Game thread only (a preloaded layer is built on the loader thread before any of this runs).
#pragma once

#include "base/math/counter.h"
#include "base/math/matrix.h"
#include "gamebase/task/task.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

class CConfigData;
class CTalkCgImageManager;

// What GetKind answers: the layer's class.
enum CG_TASK_KIND : std::int32_t {
  CG_TASK_IMAGE = 0,
  CG_TASK_ANIME = 1,
  CG_TASK_ANIME2 = 2,
  CG_TASK_COLOR = 3,
  CG_TASK_AURA = 4,
  CG_TASK_NOISE = 5,
  CG_TASK_NOISE_EX = 6,
  CG_TASK_RAIN = 7,
  CG_TASK_RAIN_EX = 8,
  CG_TASK_SCROLL_X = 9,
  CG_TASK_SCROLL_Y = 10,
  CG_TASK_SAND = 11,
  CG_TASK_ZANGEKI = 12,
  CG_TASK_MOVIE = 13,
  CG_TASK_TEXT = 14,
  CG_TASK_PARTICLE1 = 15,
  CG_TASK_EYE = 16,
  CG_TASK_GLASSES2 = 17,  // the body animation answers the same
  CG_TASK_DIVIDE_SLIDER_X = 18,
  CG_TASK_DIVIDE_SLIDER_Y = 19,
};

// What a layer's saved record and a preload request store: the creator that makes the layer.
enum CG_LAYER_KIND : std::int32_t {
  CG_LAYER_IMAGE = 0,
  CG_LAYER_ANIME = 1,
  CG_LAYER_ANIME2 = 2,
  CG_LAYER_COLOR = 3,
  CG_LAYER_NOISE = 4,
  CG_LAYER_NOISE_EX = 5,
  CG_LAYER_SCROLL_X = 6,
  CG_LAYER_SCROLL_Y = 7,
  CG_LAYER_SAND = 8,
  CG_LAYER_RAIN = 9,
  CG_LAYER_RAIN_EX = 10,
  CG_LAYER_AURA = 11,
  CG_LAYER_ZANGEKI = 12,
  CG_LAYER_MOVIE = 13,
  CG_LAYER_TEXT = 14,
  CG_LAYER_PARTICLE1 = 15,
  CG_LAYER_EYE = 16,
  CG_LAYER_GLASSES2 = 17,
  CG_LAYER_BODY_ANIME = 18,
  CG_LAYER_DIVIDE_SLIDER_X = 19,
  CG_LAYER_DIVIDE_SLIDER_Y = 20,
  CG_LAYER_KIND_COUNT = 21,
};

enum class MotionTrackKind : std::int32_t {
  kPosX = 0,
  kPosY = 1,
  kPosZ = 2,
  kScale = 3,
  kScaleX = 4,
  kScaleY = 5,
  kRotate = 6,
  kBright = 7,
  kBlur = 8,
};

// One line of a motion spec.
struct MotionTrack {
  MotionTrackKind kind = MotionTrackKind::kPosX;
  std::unique_ptr<Base::Math::ICounter> counter;
  std::int32_t centreX = 0;  // pivot of rotate and scale tracks
  std::int32_t centreY = 0;
  std::int32_t start = 0;  // the play frame the track begins at

  // The frame at which the track reaches its end value (start + step count, in 64 bits).
  std::int64_t EndFrame() const;
};

// The values the properties hold once every track has ended, as the Ex readings return them.
struct InfoAnimeResult {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::int32_t bright = 0;
  std::int32_t blur = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  std::int32_t scaleCentreX = 0;
  std::int32_t scaleCentreY = 0;
  std::int32_t rotate = 0;
  std::int32_t rotateCentreX = 0;
  std::int32_t rotateCentreY = 0;
};

// The layers' line about a picture, or a layer's definition text, that could not be loaded: "画像ロード失敗:<file>",
// unless a line about that file was said already in this run (the picture reader names a picture it refuses and
// says why), so that each file is named once.
void LogPictureFailure(const std::string& file);

class ITalkCgImageTaskBase : public GameBase::ITask {
 public:
  using Matrix4x4 = Base::Math::Matrix4x4;

  ITalkCgImageTaskBase() = default;
  ITalkCgImageTaskBase(const ITalkCgImageTaskBase&) = delete;
  ITalkCgImageTaskBase& operator=(const ITalkCgImageTaskBase&) = delete;

  // ITask (DrawCapture draws as Draw does).
  void Initialize() override {}
  void Update() override {}
  void Draw() override {}
  void OnResetDevice() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}
  ~ITalkCgImageTaskBase() override;

  virtual int GetKind() = 0;
  virtual void SetPos(int /*x*/, int /*y*/) {}
  virtual void SetPosZ(int /*z*/) {}
  virtual void SetScale(float /*sx*/, float /*sy*/, int /*cx*/, int /*cy*/) {}
  virtual void SetRotate(int /*angle*/, int /*cx*/, int /*cy*/) {}
  virtual void SetMatrix(const Matrix4x4& /*matrix*/) {}
  virtual void SetBright(int /*value*/) {}
  virtual void SetBlur(int /*value*/) {}
  virtual void SetDrawMode(int /*mode*/) {}
  virtual void GetPos(int* x, int* y);
  virtual int GetPosZ() { return 0; }
  // Neutral: the outputs are left as they are.
  virtual void GetScale(float* /*sx*/, float* /*sy*/, int* /*cx*/, int* /*cy*/) {}
  virtual void GetRotate(int* /*angle*/, int* /*cx*/, int* /*cy*/) {}
  virtual void GetMatrix(Matrix4x4* matrix);
  virtual int GetBright() { return 0; }
  virtual int GetBlur() { return 0; }
  virtual int GetDrawMode() { return 0; }
  virtual void GetSize(int* width, int* height);
  virtual void SetWave(bool /*on*/) {}
  virtual void SetWaveSpeed(int /*value*/) {}
  virtual void SetWaveFrequency(int /*value*/) {}
  virtual void SetWaveAmplitude(int /*value*/) {}
  virtual bool IsWave() { return false; }
  virtual int GetWaveSpeed() { return 0; }
  virtual int GetWaveFrequency() { return 0; }
  virtual int GetWaveAmplitude() { return 0; }
  virtual void SetShakeOffset(int /*x*/, int /*y*/) {}
  virtual void GetShakeOffset(int* x, int* y);
  virtual void SetInMotion(int /*kind*/, int /*time*/) {}
  virtual void SetOutMotion(int /*kind*/, int /*time*/) {}
  virtual void BeginShow() {}
  virtual void Show() {}
  virtual void BeginHide() {}
  virtual void Hide() {}
  // Base: a running non-looping play is finished first, then every track goes.
  virtual void ClearInfoAnime();
  // Base: the tracks replaced by those of the motion spec (plain reading); result gets the final values.
  virtual void AddInfoAnimeEx(const std::string& spec, InfoAnimeResult* result);
  virtual void AddInfoAnime(const std::string& spec);
  // Base: the 3D reading (depth keys, the screen width scaling relative depth).
  virtual void AddInfoAnime3DEx(const std::string& spec, InfoAnimeResult* result);
  virtual void AddInfoAnime3D(const std::string& spec);
  virtual void StartInfoAnime(bool loop);
  virtual void FinishInfoAnime();
  virtual bool IsInfoAnimePlaying() { return m_bPlaying; }
  virtual void SetInfoAnimeTime(int time) { m_Time = time; }
  virtual int GetInfoAnimeTime() { return m_Time; }
  // Draws the layer into a save thumbnail.
  virtual bool DrawThumbnail();

  // One frame of the tracks (the layer classes that play them call it from Update).
  void UpdateInfoAnime();

  bool IsInfoAnimeLoop() const { return m_bLoop; }
  // The loop flag of a play set directly (a saved play resumed at its frame).
  void SetInfoAnimePlayState(bool playing, bool loop) {
    m_bPlaying = playing;
    m_bLoop = loop;
  }
  std::size_t GetTrackCount() const { return m_Tracks.size(); }
  const MotionTrack& GetTrack(std::size_t index) const { return m_Tracks[index]; }

  CConfigData* config = nullptr;                // the talk's settings, borrowed
  CTalkCgImageManager* manager = nullptr;       // the owning manager, borrowed
  std::int32_t opacity = 255;                   // multiplied with bright by the image layers

 protected:
  void _ReadSpec(const std::string& spec, bool depth, InfoAnimeResult* result);
  // Applies the track's counter at the step.
  void _Apply(MotionTrack& track, std::int32_t step);

  std::vector<MotionTrack> m_Tracks;
  bool m_bPlaying = false;
  bool m_bLoop = false;
  std::int32_t m_Time = 0;
};

}  // namespace VaduZiriZOV4er::GameLibrary
