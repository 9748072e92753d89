// Keyframe motion tracks of the layer task base: a recording layer is driven through motion specs and its
// properties compared frame by frame, with the final values the Ex readings return.
#include "talk/image/cg_image_task_base.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace GL = VaduZiriZOV4er::GameLibrary;

namespace {

// A layer that keeps every property the tracks drive (120 x 80 picture).
class TrackLayer : public GL::ITalkCgImageTaskBase {
 public:
  // A new layer starts from these values, so they are the starting point of each track: a key the
  // spec leaves out keeps its value here, which is why most expected strings end in b255 or s1,1.
  // The setters store what they get without clamping, so a wrong value from the base shows up
  // unchanged.
  int x = 0, y = 0, z = 0, bright = 255, blur = 0, angle = 0, rcx = 0, rcy = 0, scx = 0, scy = 0;
  float sx = 1.0f, sy = 1.0f;

  int GetKind() override { return GL::CG_TASK_IMAGE; }
  // One call is one frame. The first Update after StartInfoAnime shows frame 0, so reaching frame
  // n takes n + 1 calls.
  void Update() override { UpdateInfoAnime(); }
  void SetPos(int px, int py) override { x = px, y = py; }
  void GetPos(int* px, int* py) override { *px = x, *py = y; }
  void SetPosZ(int pz) override { z = pz; }
  int GetPosZ() override { return z; }
  // Both factors and both pivot parts arrive in one call, so a track for a single axis has to pass
  // the others on as GetScale reports them.
  void SetScale(float fx, float fy, int cx, int cy) override { sx = fx, sy = fy, scx = cx, scy = cy; }
  void GetScale(float* fx, float* fy, int* cx, int* cy) override { *fx = sx, *fy = sy, *cx = scx, *cy = scy; }
  void SetRotate(int a, int cx, int cy) override { angle = a, rcx = cx, rcy = cy; }
  void GetRotate(int* a, int* cx, int* cy) override { *a = angle, *cx = rcx, *cy = rcy; }
  void SetBright(int v) override { bright = v; }
  int GetBright() override { return bright; }
  void SetBlur(int v) override { blur = v; }
  int GetBlur() override { return blur; }
  // The fixed size gives "center" a known meaning: 120 / 2 = 60 across and 80 / 2 = 40 down.
  void GetSize(int* w, int* h) override { *w = 120, *h = 80; }

  // Uses the same layout as Result, so both read alike in failure messages. The default stream
  // format prints 1.0f as "1" and 0.5f as "0.5", and the expected strings depend on that.
  std::string State() const {
    std::ostringstream s;
    s << "x" << x << " y" << y << " z" << z << " b" << bright << " u" << blur << " r" << angle << "@" << rcx << ","
      << rcy << " s" << sx << "," << sy << "@" << scx << "," << scy;
    return s.str();
  }
};

std::string Result(const GL::InfoAnimeResult& r) {
  std::ostringstream s;
  s << "x" << r.x << " y" << r.y << " z" << r.z << " b" << r.bright << " u" << r.blur << " r" << r.rotate << "@"
    << r.rotateCentreX << "," << r.rotateCentreY << " s" << r.scaleX << "," << r.scaleY << "@" << r.scaleCentreX
    << "," << r.scaleCentreY;
  return s.str();
}

// One spec with its expected course. The frames must be in ascending order, because the test plays
// each case once and never goes back.
struct TraceCase {
  const char* name;
  const char* spec;
  // Chooses the reading: true goes through AddInfoAnime3DEx, false through AddInfoAnimeEx.
  bool depth;
  bool loop;
  // frame -> the expected value of one property, read by probe
  std::vector<std::pair<int, int>> frames;
  // A plain function pointer, so a lambda used here must not capture.
  int (*probe)(const TrackLayer&);
  const char* final;  // the Ex outputs
};

int X(const TrackLayer& l) { return l.x; }
int Z(const TrackLayer& l) { return l.z; }
int Bright(const TrackLayer& l) { return l.bright; }
// Scales are compared as whole thousandths. Adding 0.5 before the cast rounds to nearest, which
// holds for non-negative scales only.
int ScaleX1000(const TrackLayer& l) { return static_cast<int>(l.sx * 1000.0f + 0.5f); }
int ScaleY1000(const TrackLayer& l) { return static_cast<int>(l.sy * 1000.0f + 0.5f); }

}  // namespace

TEST(MotionTracks, TracesAndFinalValuesFollowTheSpec) {
  // A spec line gives key, target, first frame and number of steps, with pivots before the first
  // frame and an optional curve last. Halfway through 20 quadratic steps the scale is 1 + 1 x 0.5
  // x 0.5 = 1.25. With -20 steps the quadratic curve is fast first: bright has 255 x 0.25 = 63.75
  // left at frame 10, read as 63, while the linear one is at 128. Where two lines cover the same
  // frames the later one shows, and a relative line counts from the end of the one before it: 50,
  // then 50 + 50 = 100.
  const TraceCase cases[] = {
      {"linear x", "pos_x 100 0 30", false, false, {{0, 0}, {15, 50}, {30, 100}, {40, 100}}, X,
       "x100 y0 z0 b255 u0 r0@0,0 s1,1@0,0"},
      {"second track from the first's end", "pos_x 100 0 30\npos_x 200 60 30", false, false,
       {{31, 100}, {59, 100}, {75, 150}, {90, 200}}, X, "x200 y0 z0 b255 u0 r0@0,0 s1,1@0,0"},
      {"the later relative line wins", "relative_pos_x 50 0 10\nrelative_pos_x 50 0 10", false, false,
       {{0, 50}, {5, 75}, {10, 100}}, X, "x100 y0 z0 b255 u0 r0@0,0 s1,1@0,0"},
      {"quadratic scale about the centre", "scale 2.0 center center 0 20 quadratic", false, false,
       {{0, 1000}, {10, 1250}, {20, 2000}}, ScaleX1000, "x0 y0 z0 b255 u0 r0@0,0 s2,2@60,40"},
      {"scale_y keeps the pivot x", "scale_y 0.5 center 0 10", false, false, {{10, 500}}, ScaleY1000,
       "x0 y0 z0 b255 u0 r0@0,0 s1,0.5@0,40"},
      {"bright starts from the layer, not the blur", "blur 40 0 10\nbright 200 0 10", false, false,
       {{0, 255}, {10, 200}}, Bright, "x0 y0 z0 b200 u40 r0@0,0 s1,1@0,0"},
      {"negative quadratic steps ease out", "bright 0 0 -20 quadratic", false, false, {{10, 63}, {20, 0}},
       Bright, "x0 y0 z0 b0 u0 r0@0,0 s1,1@0,0"},
      {"negative linear steps run 20 linear steps", "bright 0 0 -20", false, false, {{10, 128}, {20, 0}}, Bright,
       "x0 y0 z0 b0 u0 r0@0,0 s1,1@0,0"},
      {"pos_z is ignored in the plain reading", "pos_z 90 0 10", false, false, {{10, 0}}, Z,
       "x0 y0 z0 b255 u0 r0@0,0 s1,1@0,0"},
      {"pos_z drives depth in the 3D reading", "pos_z 90 0 10", true, false, {{5, 45}, {10, 90}}, Z,
       "x0 y0 z90 b255 u0 r0@0,0 s1,1@0,0"},
      {"capital keys are ignored", "POS_X 100 0 10", false, false, {{10, 0}}, X,
       "x0 y0 z0 b255 u0 r0@0,0 s1,1@0,0"},
      {"rotate with pivots", "rotate 128 10 20 0 4", false, false, {{2, 64102}}, [](const TrackLayer& l) {
         // Packs angle and pivots into one number: halfway to 128 is 64, so 64 x 1000 + 10 x 10 +
         // 20 / 10 = 64102.
         return l.angle * 1000 + l.rcx * 10 + l.rcy / 10; }, "x0 y0 z0 b255 u0 r128@10,20 s1,1@0,0"},
      {"a loop shows frame 0 again after the last", "pos_x 30 0 3", false, true,
       {{0, 0}, {3, 30}, {4, 0}, {5, 10}, {7, 30}, {8, 0}}, X, "x30 y0 z0 b255 u0 r0@0,0 s1,1@0,0"},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TrackLayer layer;
    GL::InfoAnimeResult result;
    if (c.depth) {
      layer.AddInfoAnime3DEx(c.spec, &result);
    } else {
      layer.AddInfoAnimeEx(c.spec, &result);
    }
    // Checked before the play starts: the final values come from reading the spec, not from
    // running it.
    EXPECT_EQ(Result(result), c.final);
    layer.StartInfoAnime(c.loop);
    int frame = 0;
    for (const auto& [at, value] : c.frames) {
      // The frame counter carries over between entries, so only the missing frames are played.
      for (; frame <= at; ++frame) layer.Update();
      EXPECT_EQ(c.probe(layer), value) << "frame " << at;
    }
    if (!c.loop) {
      // The longest plain case ends at frame 90, so 100 more frames outlast them all and the play
      // must have stopped by itself, without FinishInfoAnime.
      for (int i = 0; i < 100; ++i) layer.Update();
      EXPECT_FALSE(layer.IsInfoAnimePlaying());
    } else {
      EXPECT_TRUE(layer.IsInfoAnimePlaying());
    }
  }
}

TEST(MotionTracks, ThreeDReadingScalesDepthAndPivotsBySettings) {
  GL::CConfigData config;
  // Width and width class disagree on purpose of the check: depth follows the width, 800 / 1280 =
  // 0.625, and the pivot follows the class, 0.8. Swapping them would give 102 and 37 instead of 80
  // and 48.
  config.SetScreenSize(800, 600);
  config.SetSetting(GL::Setting::kWidthClass, 1);
  TrackLayer layer;
  // The layer keeps a pointer, so config is declared first and outlives it.
  layer.config = &config;
  GL::InfoAnimeResult result;
  layer.AddInfoAnime3DEx("relative_pos_z 128 0 1\nscale_x 2 center 0 1", &result);
  EXPECT_EQ(result.z, 80);             // 128 x 800 / 1280
  EXPECT_EQ(result.scaleCentreX, 48);  // trunc(120 x 0.8) / 2
  // The plain reading ignores the settings: the centre is 120 / 2 = 60 even with config set.
  layer.AddInfoAnimeEx("scale_x 2 center 0 1", &result);
  EXPECT_EQ(result.scaleCentreX, 60);
}

TEST(MotionTracks, FinishAndEmptyPlays) {
  TrackLayer layer;
  // Finishing a running play leaves each property at its last track's end; a loop stays where it is.
  layer.AddInfoAnime("pos_x 100 0 30\nbright 10 5 5\nbright 90 0 50");
  layer.StartInfoAnime(false);
  layer.Update();
  layer.FinishInfoAnime();
  EXPECT_EQ(layer.State(), "x100 y0 z0 b90 u0 r0@0,0 s1,1@0,0");
  EXPECT_FALSE(layer.IsInfoAnimePlaying());

  layer.AddInfoAnime("pos_x 0 0 10");
  layer.StartInfoAnime(true);
  for (int i = 0; i < 5; ++i) layer.Update();
  layer.FinishInfoAnime();
  // Five updates show frames 0 to 4, and the track runs from 100 down to 0 in 10 steps: 100 - 4 x
  // 10 = 60.
  EXPECT_EQ(layer.x, 60);

  // Only comments: a plain play stops after one frame, a loop keeps playing without effect.
  layer.AddInfoAnime("// nothing\n\n   // here");
  // Zero also shows that a new spec replaces the earlier tracks, as the pos_x line above is gone.
  EXPECT_EQ(layer.GetTrackCount(), 0u);
  layer.StartInfoAnime(false);
  layer.Update();
  EXPECT_FALSE(layer.IsInfoAnimePlaying());
  layer.StartInfoAnime(true);
  for (int i = 0; i < 3; ++i) layer.Update();
  EXPECT_TRUE(layer.IsInfoAnimePlaying());
}

TEST(MotionTracks, HugeStartsAndStepsFinishAtOnce) {
  TrackLayer layer;
  const auto begin = std::chrono::steady_clock::now();
  // First frame plus steps is 4000000000 for pos_x, more than a 32-bit int holds, so the end frame
  // needs a wider type or a limit.
  layer.AddInfoAnime("pos_x 500 2000000000 2000000000\nbright 7 0 2147483647 quadratic\npos_y 9 -2147483648 5");
  layer.StartInfoAnime(false);
  layer.Update();
  layer.FinishInfoAnime();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
  EXPECT_FALSE(layer.IsInfoAnimePlaying());
  EXPECT_EQ(layer.x, 500);
  EXPECT_EQ(layer.bright, 7);
  EXPECT_EQ(layer.y, 0);  // ended before the play began
}

TEST(MotionTracks, GarbageSpecsReadAsFarAsValid) {
  const char* specs[] = {
      "pos_x",                                        // cut short
      "pos_x 99999999999999999999 0 10",              // huge target (low bits kept)
      "relative_pos_x 2147483647 0 1\nrelative_pos_x 2147483647 0 1",
      "scale 1e30 center center 0 5\nrelative_scale_x inf 0 0 1\nscale_y nan center 0 1",
      "\x81\x40\xff\xfe,,,,,,,,,,,,,,,,,,,,,,,,,\nbright 3 0 1",
      "rotate 1 2",
  };
  for (const char* spec : specs) {
    SCOPED_TRACE(spec);
    TrackLayer layer;
    GL::InfoAnimeResult result;
    layer.AddInfoAnimeEx(spec, &result);
    layer.StartInfoAnime(false);
    // Twelve updates show frames 0 to 11, past the last end frame of 10. Only the stop is checked
    // here, not the values.
    for (int i = 0; i < 12; ++i) layer.Update();
    layer.FinishInfoAnime();
    EXPECT_FALSE(layer.IsInfoAnimePlaying());
  }
  TrackLayer layer;
  GL::InfoAnimeResult result;
  // The second line starts from the first one's end, so the plain sum would be 4294967294.
  layer.AddInfoAnimeEx("relative_pos_x 2147483647 0 1\nrelative_pos_x 2147483647 0 1", &result);
  EXPECT_EQ(result.x, 2147483647);  // saturated, not wrapped
  // An unknown line is skipped and reading goes on with the next.
  layer.AddInfoAnimeEx("garbage\nbright 3 0 1", &result);
  EXPECT_EQ(result.bright, 3);
}
