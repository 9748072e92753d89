/*
 * Turns the text of a motion spec into keyframe tracks and plays them on a layer through the
 * layer's own virtual setters. _ReadSpec starts from the values the layer's getters report, lets
 * each line carry them further and gives each track a counter from the old value to the new one.
 * StartInfoAnime rewinds the play, UpdateInfoAnime applies one frame per call, and FinishInfoAnime
 * jumps to the end; both reach the layer through _Apply. The tracks, the current frame and the
 * playing and loop flags are the state these methods share, and a spec has to be read before a
 * play has anything to move.
 */
#include "talk/image/cg_image_task_base.h"

#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/util/utility.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace VaduZiriZOV4er::GameLibrary {

void LogPictureFailure(const std::string& file) { DebugPrintOnce(Base::FileSubject(file), "画像ロード失敗:%s", file.c_str()); }

namespace {

using Base::Math::ICounter;

constexpr double kScaleOne = 65535.0;  // scale tracks carry the factor x 65535
constexpr int kCgImageTaskBaseFields = 8;

// The sum comes in as 64 bits, so 2147483640 + 100 is held at 2147483647 instead of overflowing.
std::int32_t Saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Toward zero, saturating at the int32 limits; NaN reads as 0.
std::int32_t CgImageTaskBaseTruncate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// A decimal field; what is not a finite number reads as 0.
float Decimal(const std::string& field) {
  const float v = Base::StringToFloat(field);
  return std::isfinite(v) ? v : 0.0f;
}

// 1.5 becomes 98302 (98302.5 cut toward zero), which _Apply turns back into about 1.49999. Factors
// beyond roughly 32768 saturate.
std::int32_t Fixed(float factor) { return CgImageTaskBaseTruncate(static_cast<double>(factor) * kScaleOne); }

// A missing or unknown curve name gives the linear counter, so the result is never null and
// _ReadSpec can use it unchecked.
std::unique_ptr<ICounter> MakeCounter(const std::string& curve) {
  if (curve == "quadratic") return std::make_unique<Base::Math::CQuadraticCounter>();
  // "bezier" is reserved; it eases in and out along a quarter sine.
  if (curve == "bezier") return std::make_unique<Base::Math::CSinCounter>();
  return std::make_unique<Base::Math::CLinearCounter>();
}

// How the fields of a key are laid out after the target (field 2).
enum class CgImageTaskBaseLayout { kPlain, kPivotXY, kPivotX, kPivotY };

// depthOnly marks a key that is skipped unless the spec is read by one of the 3D methods.
struct KeyInfo {
  const char* key;
  MotionTrackKind kind;
  CgImageTaskBaseLayout layout;
  bool depthOnly;
};

constexpr KeyInfo kKeys[] = {
    {"pos_x", MotionTrackKind::kPosX, CgImageTaskBaseLayout::kPlain, false},
    {"pos_y", MotionTrackKind::kPosY, CgImageTaskBaseLayout::kPlain, false},
    {"pos_z", MotionTrackKind::kPosZ, CgImageTaskBaseLayout::kPlain, true},
    {"bright", MotionTrackKind::kBright, CgImageTaskBaseLayout::kPlain, false},
    {"blur", MotionTrackKind::kBlur, CgImageTaskBaseLayout::kPlain, false},
    {"rotate", MotionTrackKind::kRotate, CgImageTaskBaseLayout::kPivotXY, false},
    {"scale", MotionTrackKind::kScale, CgImageTaskBaseLayout::kPivotXY, false},
    {"scale_x", MotionTrackKind::kScaleX, CgImageTaskBaseLayout::kPivotX, false},
    {"scale_y", MotionTrackKind::kScaleY, CgImageTaskBaseLayout::kPivotY, false},
};

// sizeof counts the terminating null, hence the - 1 wherever this prefix is compared or erased.
constexpr char kRelative[] = "relative_";

}  // namespace

// A start of 10 with 30 steps ends at frame 40. The play applies steps 0 to 30, both included, so
// that track is applied in 31 frames.
std::int64_t MotionTrack::EndFrame() const {
  return static_cast<std::int64_t>(start) + (counter ? counter->GetStepCount() : 1);
}

ITalkCgImageTaskBase::~ITalkCgImageTaskBase() = default;

void ITalkCgImageTaskBase::GetPos(int* x, int* y) {
  if (x != nullptr) *x = 0;
  if (y != nullptr) *y = 0;
}

void ITalkCgImageTaskBase::GetMatrix(Matrix4x4* matrix) {
  if (matrix != nullptr) Base::Math::MatrixIdentity(*matrix);
}

void ITalkCgImageTaskBase::GetSize(int* width, int* height) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
}

void ITalkCgImageTaskBase::GetShakeOffset(int* x, int* y) {
  if (x != nullptr) *x = 0;
  if (y != nullptr) *y = 0;
}

bool ITalkCgImageTaskBase::DrawThumbnail() {
  Draw();
  return true;
}

// Finishing comes before the clear because it needs the tracks to find their end values. A looping
// play has no end state: the properties stay where they are, and m_bPlaying stays set.
void ITalkCgImageTaskBase::ClearInfoAnime() {
  if (m_bPlaying && !m_bLoop) FinishInfoAnime();
  m_Tracks.clear();
}

void ITalkCgImageTaskBase::AddInfoAnimeEx(const std::string& spec, InfoAnimeResult* result) {
  _ReadSpec(spec, false, result);
}

void ITalkCgImageTaskBase::AddInfoAnime(const std::string& spec) { _ReadSpec(spec, false, nullptr); }

void ITalkCgImageTaskBase::AddInfoAnime3DEx(const std::string& spec, InfoAnimeResult* result) {
  _ReadSpec(spec, true, result);
}

void ITalkCgImageTaskBase::AddInfoAnime3D(const std::string& spec) { _ReadSpec(spec, true, nullptr); }

// Works through the lines in list order with r as the running state, so "pos_x 100 0 30" followed
// by "relative_pos_x 50 30 30" gives tracks to 100 and from 100 to 150. Start frames play no part
// in this chaining. Nothing new is applied to the layer here; r ends as the final values handed to
// the caller.
void ITalkCgImageTaskBase::_ReadSpec(const std::string& spec, bool depth, InfoAnimeResult* result) {
  // Must precede the getters below: it may move the layer to the end of its current play, and the
  // new tracks start from there.
  ClearInfoAnime();
  InfoAnimeResult r;
  GetPos(&r.x, &r.y);
  if (depth) r.z = GetPosZ();
  r.bright = GetBright();
  r.blur = GetBlur();
  GetScale(&r.scaleX, &r.scaleY, &r.scaleCentreX, &r.scaleCentreY);
  GetRotate(&r.rotate, &r.rotateCentreX, &r.rotateCentreY);

  int width = 0;
  int height = 0;
  GetSize(&width, &height);
  const int screenWidth = config != nullptr ? config->GetScreenWidth() : 1280;
  const int widthClass = config != nullptr ? config->GetSetting(Setting::kWidthClass) : 0;

  Base::File::CScriptReader reader;
  // An empty spec is never given to the reader; it only clears the tracks and reports the layer's
  // present values.
  if (!spec.empty()) reader.LoadMemory(static_cast<std::uint32_t>(spec.size()), spec.data());
  std::string f[kCgImageTaskBaseFields];
  while (!spec.empty() && reader.ReadLine(f, kCgImageTaskBaseFields)) {
    std::string key = f[0];
    const bool relative = key.compare(0, sizeof kRelative - 1, kRelative) == 0;
    if (relative) key.erase(0, sizeof kRelative - 1);
    const KeyInfo* info = nullptr;
    for (const KeyInfo& k : kKeys) {
      if (key == k.key) info = &k;
    }
    if (info == nullptr || (info->depthOnly && !depth)) continue;

    // Pivot fields: "center" is half the picture's side.
    const auto pivot = [&](const std::string& field, bool horizontal) {
      if (field != "center") return Base::StringToInt(field);
      if (!horizontal) return height / 2;
      // Only an absolute scale_x in the 3D reading narrows the width first: for a 1600-wide
      // picture the centre is 640 in class 1, 500 in class 2 and 800 otherwise.
      if (depth && !relative && info->kind == MotionTrackKind::kScaleX) {
        if (widthClass == 1) return CgImageTaskBaseTruncate(width * 0.8) / 2;
        if (widthClass == 2) return CgImageTaskBaseTruncate(width * 0.625) / 2;
      }
      return width / 2;
    };
    int next = 2;  // the field after the target and the pivots
    MotionTrack track;
    track.kind = info->kind;
    switch (info->layout) {
      case CgImageTaskBaseLayout::kPlain:
        break;
      case CgImageTaskBaseLayout::kPivotXY:
        track.centreX = pivot(f[2], true);
        track.centreY = pivot(f[3], false);
        next = 4;
        break;
      case CgImageTaskBaseLayout::kPivotX:
        track.centreX = pivot(f[2], true);
        next = 3;
        break;
      case CgImageTaskBaseLayout::kPivotY:
        track.centreY = pivot(f[2], false);
        next = 3;
        break;
    }
    // With two pivots next is 4 and the curve is f[6], still inside the eight fields read.
    track.start = Base::StringToInt(f[next]);
    const std::int32_t steps = Base::StringToInt(f[next + 1]);
    track.counter = MakeCounter(f[next + 2]);

    // The running value of an integer property moves to the target (or by the change).
    const auto integer = [&](std::int32_t& running, double scale = 1.0) {
      const std::int32_t from = running;
      const std::int32_t change = CgImageTaskBaseTruncate(Base::StringToInt(f[1]) * scale);
      // The scale touches only the change, never an absolute target: at screen width 1920 a
      // relative pos_z of 100 moves by 150.
      running = relative ? Saturate(static_cast<std::int64_t>(running) + change) : Base::StringToInt(f[1]);
      track.counter->Set(from, running, steps);
    };
    // The running factor moves likewise; the counter carries both ends x 65535.
    const auto factor = [&](float& running) {
      const float from = running;
      const float value = Decimal(f[1]);
      // A relative factor is added, not multiplied: 1.0 with a change of 0.5 gives 1.5.
      running = relative ? running + value : value;
      if (!std::isfinite(running)) running = 0.0f;
      track.counter->Set(Fixed(from), Fixed(running), steps);
    };
    switch (info->kind) {
      case MotionTrackKind::kPosX: integer(r.x); break;
      case MotionTrackKind::kPosY: integer(r.y); break;
      case MotionTrackKind::kPosZ: integer(r.z, relative ? screenWidth / 1280.0 : 1.0); break;
      case MotionTrackKind::kBright: integer(r.bright); break;
      case MotionTrackKind::kBlur: integer(r.blur); break;
      case MotionTrackKind::kRotate:
        integer(r.rotate);
        r.rotateCentreX = track.centreX;
        r.rotateCentreY = track.centreY;
        break;
      case MotionTrackKind::kScale:
        factor(r.scaleX);
        // One counter drives both axes, starting from scaleX, so scaleY has to follow it for later
        // lines to begin at the right value.
        r.scaleY = r.scaleX;
        r.scaleCentreX = track.centreX;
        r.scaleCentreY = track.centreY;
        break;
      case MotionTrackKind::kScaleX:
        factor(r.scaleX);
        r.scaleCentreX = track.centreX;
        break;
      case MotionTrackKind::kScaleY:
        factor(r.scaleY);
        r.scaleCentreY = track.centreY;
        break;
    }
    m_Tracks.push_back(std::move(track));
  }
  if (result != nullptr) *result = r;
}

// A non-looping play still running is first taken to its end state. The tracks stay, and frame 0
// is applied only by the next UpdateInfoAnime.
void ITalkCgImageTaskBase::StartInfoAnime(bool loop) {
  FinishInfoAnime();
  m_Time = 0;
  m_bPlaying = true;
  m_bLoop = loop;
}

void ITalkCgImageTaskBase::FinishInfoAnime() {
  if (!m_bPlaying) return;
  if (!m_bLoop) {
    // The state the frame-by-frame play would end in: each track still to reach its end applies its end
    // value, in the order of the frame it does so (list order among equals), so the last one wins.
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    std::int64_t last = m_Time;
    for (std::size_t i = 0; i < m_Tracks.size(); ++i) {
      const std::int64_t end = m_Tracks[i].EndFrame();
      // The frame-by-frame play applies an end value at frame end and then moves on, so end <
      // m_Time means it was already applied, while end == m_Time is still due.
      if (end < m_Time) continue;
      order.emplace_back(end, i);
      last = std::max(last, end + 1);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [end, i] : order) _Apply(m_Tracks[i], m_Tracks[i].counter->GetStepCount());
    // Matches the frame a normal play stops at: a last end at 30 makes last 31 and m_Time 32,
    // since the play needs one more idle frame to notice that it is over.
    m_Time = Saturate(last + 1);
  }
  m_bPlaying = false;
}

// The step must lie between 0 and the counter's step count, which both callers ensure. Pivots are
// not interpolated; they take the track's value from its first applied step.
void ITalkCgImageTaskBase::_Apply(MotionTrack& track, std::int32_t step) {
  const std::int32_t v = track.counter->SetStep(step);
  const float f = static_cast<float>(v / kScaleOne);
  int x = 0;
  int y = 0;
  float sx = 1.0f;
  float sy = 1.0f;
  int cx = 0;
  int cy = 0;
  switch (track.kind) {
    case MotionTrackKind::kPosX:
      // The other coordinate is read back and passed on, so a pos_y track applied in the same
      // frame is not undone. The single-axis scale tracks do the same with the other factor and
      // pivot.
      GetPos(&x, &y);
      SetPos(v, y);
      break;
    case MotionTrackKind::kPosY:
      GetPos(&x, &y);
      SetPos(x, v);
      break;
    case MotionTrackKind::kPosZ: SetPosZ(v); break;
    case MotionTrackKind::kScale: SetScale(f, f, track.centreX, track.centreY); break;
    case MotionTrackKind::kScaleX:
      GetScale(&sx, &sy, &cx, &cy);
      SetScale(f, sy, track.centreX, cy);
      break;
    case MotionTrackKind::kScaleY:
      GetScale(&sx, &sy, &cx, &cy);
      SetScale(sx, f, cx, track.centreY);
      break;
    case MotionTrackKind::kRotate: SetRotate(v, track.centreX, track.centreY); break;
    case MotionTrackKind::kBright: SetBright(v); break;
    case MotionTrackKind::kBlur: SetBlur(v); break;
  }
}

void ITalkCgImageTaskBase::UpdateInfoAnime() {
  if (!m_bPlaying) return;
  const auto frame = [this] {
    bool running = false;  // a track waited or was applied
    for (MotionTrack& track : m_Tracks) {
      // A waiting track keeps the play alive, even when no other track has anything to apply.
      if (track.start > m_Time) {
        running = true;
        continue;
      }
      // A negative start enters the track partway: with start -10, frame 0 applies step 10.
      const std::int64_t step = static_cast<std::int64_t>(m_Time) - track.start;
      // A track past its end is left alone, so its property is free for later tracks or direct
      // setter calls.
      if (step > track.counter->GetStepCount()) continue;
      running = true;
      _Apply(track, static_cast<std::int32_t>(step));
    }
    if (m_Time < std::numeric_limits<std::int32_t>::max()) ++m_Time;
    return running;
  };
  if (frame()) return;
  if (!m_bLoop) {
    m_bPlaying = false;
    return;
  }
  const std::int32_t time = m_Time;
  StartInfoAnime(true);
  // The frame that found nothing to do is replaced by frame 0, so a loop has no idle update. A
  // time of 1 means frame 0 itself was empty, and then there is nothing to repeat.
  if (time > 1) frame();
}

}  // namespace VaduZiriZOV4er::GameLibrary
