#include "talk/command/effect_commands.h"
#include "talk/command/picture_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "graphics2d/blit/fill.h"
#include "graphics2d/image/bitmap_fade.h"
#include "graphics2d/surface/dib.h"
#include "platform/d3d8/d3d8.h"
#include "support/debug_capture.h"
#include "support/temp_folder.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "cg_image_stand_in.h"
#include "talk/manager/talk_manager.h"
#include "tools/scenario/scenario_source.h"
#include "transitions/trans3d/trans3d_fade_zoom.h"

namespace {

using namespace VaduZiriZOV4er::GameLibrary;
using orvane_test::DebugCapture;
using Calls = std::vector<std::string>;

// One call as the recording picture manager writes it.
template <class... Args>
std::string C(const char* name, const Args&... args) {
  std::ostringstream line;
  line << name;
  // Starts as a space and turns into a comma after the first argument, so C("DeleteLayer", 400,
  // false) gives "DeleteLayer 400,false". With no arguments the fold below expands to nothing and
  // the variable goes unused, hence the attribute. Booleans must come out as words, because the
  // expected strings in the table spell them that way.
  [[maybe_unused]] const char* separator = " ";
  ((line << separator << std::boolalpha << args, separator = ","), ...);
  return line.str();
}

// Skipping and effects off are separate conditions with different results: skipping is the talk
// manager's skip mode with the effects setting still on, while effects off changes only the
// setting. A fade-in on LoadSprite shows the difference, as the table expects BeginShow and then
// Show when skipping, but Show alone with effects off.
enum class State { kPlaying, kSkipping, kEffectsOff };

// A talk as the picture and effect commands see it: 1280 x 720 at 60 frames a second, effects on at full
// speed, on the recording picture-manager stand-in. Its pictures "sp", "au", "an", "s2", "a2" and "hi" are
// 200 x 100 and "sc" is 400 x 600; the movie "mv.wmv" cannot be played; layer 800 holds a horizontal divide
// slider, 801 a vertical one and 1000 the picture "sp".
class Talk {
 public:
  CConfigData config;
  std::unique_ptr<CTalkManager> talk;
  CTalkCgImageStandIn* cg = nullptr;

  explicit Talk(State state = State::kPlaying) {
    config.SetScreenSize(1280, 720);
    config.SetFPS(60);
    config.SetSetting(Setting::kEffects, state == State::kEffectsOff ? 0 : 1);
    // At speed 100 script milliseconds turn into frames without further scaling: 500 ms at 60
    // frames a second is 30 frames. The frame counts in the table rest on this value and on the 60
    // set above.
    config.SetSetting(Setting::kEffectSpeed, 100);
    talk = std::make_unique<CTalkManager>(&config, nullptr, nullptr, nullptr, false, nullptr, nullptr, nullptr,
                                          std::make_unique<CTalkCgImageStandIn>(&config, nullptr));
    talk->SetSkipMode(state == State::kSkipping);
    // The cast is unchecked. It holds because the object handed to the manager just above is a
    // CTalkCgImageStandIn; passing another picture manager there would make this pointer wrong
    // without an error.
    cg = static_cast<CTalkCgImageStandIn*>(talk->GetCgImageManager());
    // Sizes are needed because placement depends on them. At standing place 1 the 400 wide "sc"
    // lands at x 168 and the 300 wide "a.txt" at 218, so both are centred on 368.
    for (const char* file : {"sp", "au", "an", "s2", "a2", "hi"}) cg->SetPictureSize(file, 200, 100);
    cg->SetPictureSize("sc", 400, 600);
    for (const char* file : {"a.txt", "a.bmp"}) cg->SetPictureSize(file, 300, 500);
    // Makes creation of this movie fail, which the table uses to see BeginMovie try "mv.wmv" first
    // and then "mv" with the same parameter.
    cg->SetMovieUnplayable("mv.wmv");
    ResetLayers();
  }

  // Back to the layers above and nothing else.
  void ResetLayers() {
    cg->Clear();
    cg->CreateCgDivideSliderX(800, false, "slx", 0, 0, 0, 0, 0, 0);
    cg->CreateCgDivideSliderY(801, false, "sly", 0, 0, 0, 0, 0, 0);
    cg->CreateCgImage(1000, false, "sp");
    // Commits the three layers with transition 0 over 0 frames, so that a record starts from
    // layers that are in place and not from changes still staged.
    cg->BeginTransition(0, 0);
  }

  // Runs one record written in scenario source through its translator; the picture manager's calls.
  Calls Run(const std::string& line, bool restore = false, int* result = nullptr) {
    std::vector<SCRIPT_COMMAND> records;
    VaduZiriZOV4er::Tools::ScenarioError error;
    // A non-fatal check, since the fatal assertions of GoogleTest can only be used in functions
    // that return void. The early returns below therefore hand back a marker text, which cannot
    // equal an expected call list and so shows up in the failure message.
    EXPECT_TRUE(VaduZiriZOV4er::Tools::CompileScenario("orvane-scenario 1\n" + line + "\n", "row.scn", &records,
                                                       &error))
        << error.Format();
    // The header line is a comment record of its own; the row's record follows it.
    if (records.empty()) return {"no record"};
    // A reference into the vector, so the vector has to stay alive and unchanged until the
    // translator has run.
    SCRIPT_COMMAND& record = records.back();
    CTalkTranslatorFactory factory(talk.get());
    IScriptTranslator* translator = factory.Create(record.code);
    if (translator == nullptr) return {"no translator"};
    // Cleared as late as possible, so that calls made while setting up the layers do not appear in
    // the returned list.
    cg->ClearCalls();
    // Translate is the path of normal play and Restore the path that rebuilds a state; the same
    // record usually gives different calls, such as SetPos in the first and SetPosData in the
    // second.
    const int r = restore ? translator->Restore(&record) : translator->Translate(&record);
    if (result != nullptr) *result = r;
    return cg->GetCalls();
  }
};

// One scenario record with what it must do in one state. The lists are compared as whole vectors,
// so a missing, extra or reordered call fails the row.
struct Row {
  const char* record;
  State state;
  // In the table this is 1 for FlushCmd and for UpdateCg outside skip mode, and 2 for the other
  // rows, including Zangeki, which begins a transition of its own and still gives 2.
  int result;
  Calls translate;
  // An empty list has two meanings. In a playing row it demands that Restore makes no calls, as
  // for LoadText; in a row of another state it is merely unused.
  Calls restore;  // checked only for rows in the playing state
  // The default of 2 fits nearly the whole table. The FlushCmd rows override it with 1, because
  // their Restore makes no calls but returns the same result as Translate.
  int restoreResult = 2;
};

const std::string kColour = std::to_string(0xFF102030u);
const std::string kShadow = std::to_string(0xFFFF0102u);
// The order differs from that of the record: the five names come first, with three left empty,
// then p2=500 and p7=250 as thousandths (0.5 and 0.25), then p8 and p9, and last p3, p4 and p5.
const std::string kParticle = "{pa,pb,,,,0.5,0.25,8,9,3,4,5}";

// Builds the expected calls for a run of removals in the given order, so {9998, 112} becomes
// "DeleteLayer 9998,false" followed by "DeleteLayer 112,false".
std::vector<std::string> DeleteAll(std::initializer_list<int> layers) {
  Calls out;
  for (int layer : layers) out.push_back(C("DeleteLayer", layer, false));
  return out;
}

// Script times appear as frames: intime=500 gives 30 and hold=200 gives 12. Script thousandths
// appear as fractions: speed=1500 gives 1.5. A centred LoadSprite with x=10 expects (1280 - 200) /
// 2 + 10 = 550. For a flush with fades, 6 + 12 + 18 gives the total of 36; with no fade-in its
// slot is -1 and the total is 30. The weather records pass p1 before p0. A record repeated with
// another state pins how skipping or disabled effects change its calls. A new translator code
// needs at least one playing row.
const Row kRows[] = {
    // ---- the commit of the staged changes
    {"UpdateCg trans=1 time=500", State::kPlaying, 1, {"BeginTransition 1,30"}, {"BeginTransition 0,0"}},
    {"UpdateCg trans=1 time=500", State::kSkipping, 2, {"BeginTransition 0,0"}, {}},
    // The picture manager itself makes the transition instant while the effects are off.
    {"UpdateCg trans=1 time=500", State::kEffectsOff, 1, {"BeginTransition 1,30"}, {}},
    // ---- background, event picture, background colour
    {"LoadBg file=\"bg\"", State::kPlaying, 2,
     {"DeleteLayer 100,false", "DeleteLayer 101,false", "DeleteLayer 102,false", "DeleteLayer 103,false",
      "CreateCgImage 100,false,bg", "SetPos 100,0,0", "SetBright 100,256", "Show 100"},
     {"DeleteLayer 102,false", "DeleteLayer 100,false", "SetCgImageData bg,100", "SetPosData 100,0,0",
      "SetBrightData 100,256", "SetShownData 100,true"}},
    {"LoadCg file=\"ev\"", State::kPlaying, 2,
     {"DeleteLayer 102,false", "DeleteLayer 100,false", "CreateCgImage 102,false,ev", "SetPos 102,0,0",
      "SetBright 102,256", "Show 102"},
     {"DeleteLayer 102,false", "DeleteLayer 100,false", "SetCgImageData ev,102", "SetPos 102,0,0",
      "SetBright 102,256", "Show 102"}},
    {"DeleteBg red=272 green=32 blue=48", State::kPlaying, 2,
     {"DeleteLayer 100,false", "CreateCgColor 100,false," + kColour + ",1280,720", "Show 100",
      "DeleteLayer 101,false", "DeleteLayer 102,false", "DeleteLayer 103,false"},
     {"DeleteLayer 100,false", "CreateCgColor 100,false," + kColour + ",1280,720", "Show 100",
      "DeleteLayer 102,false"}},
    // ---- standing places
    {"LoadSc place=1 x=0 y=700 file=\"sc\"", State::kPlaying, 2,
     {"CreateCgImage 400,false,sc", "GetSize 400", "SetPos 400,168,670", "SetBright 400,256", "Show 400"},
     {"CreateCgImage 400,false,sc", "GetSize 400", "SetPosData 400,168,670", "SetBrightData 400,256",
      "SetShownData 400,true"}},
    // An eye-animation text is an eye layer (made at once), placed by its base picture's width.
    {"LoadSc place=1 x=0 y=700 file=\"a.txt\"", State::kPlaying, 2,
     {"CreateCgEye 400,a.txt", "GetSize 400", "SetPos 400,218,670", "SetBright 400,256", "Show 400"},
     {"CreateCgEye 400,a.txt", "GetSize 400", "SetPosData 400,218,670", "SetBrightData 400,256",
      "SetShownData 400,true"}},
    {"LoadSc place=1 x=0 y=700 file=\"a.bmp\"", State::kPlaying, 2,
     {"CreateCgImage 400,false,a.bmp", "GetSize 400", "SetPos 400,218,670", "SetBright 400,256", "Show 400"},
     {"CreateCgImage 400,false,a.bmp", "GetSize 400", "SetPosData 400,218,670", "SetBrightData 400,256",
      "SetShownData 400,true"}},
    {"LoadSc place=6 file=\"sc\"", State::kPlaying, 2, {}, {}},
    {"LoadSc place=-1 file=\"sc\"", State::kPlaying, 2, {}, {}},
    {"DeleteSc place=2", State::kPlaying, 2, DeleteAll({300, 301, 302}), DeleteAll({300})},
    {"DeleteSc place=6", State::kPlaying, 2, {}, {}},
    {"DeleteScAll", State::kPlaying, 2,
     DeleteAll({200, 201, 202, 400, 401, 402, 300, 301, 302, 600, 601, 602, 500, 501, 502, 700, 701, 702}),
     DeleteAll({200, 400, 300, 600, 500, 700})},
    // ---- free layers
    {"LoadSprite mode=1 x=10 y=20 layer=1000 show=1 in=3 intime=500 file=\"sp\"", State::kPlaying, 2,
     {"CreateCgImage 1000,true,sp", "SetInMotion 1000,3,30", "BeginShow 1000", "GetSize 1000", "SetPos 1000,550,20",
      "SetBright 1000,256"},
     {"CreateCgImage 1000,false,sp", "SetShownData 1000,true", "GetSize 1000", "SetPosData 1000,550,20",
      "SetBrightData 1000,256"}},
    {"LoadSprite mode=1 x=10 y=20 layer=1000 show=1 in=3 intime=500 file=\"sp\"", State::kSkipping, 2,
     {"CreateCgImage 1000,true,sp", "SetInMotion 1000,3,30", "BeginShow 1000", "Show 1000", "GetSize 1000",
      "SetPos 1000,550,20", "SetBright 1000,256"},
     {}},
    {"LoadSprite mode=1 x=10 y=20 layer=1000 show=1 in=3 intime=500 file=\"sp\"", State::kEffectsOff, 2,
     {"CreateCgImage 1000,true,sp", "SetInMotion 1000,3,30", "Show 1000", "GetSize 1000", "SetPos 1000,550,20",
      "SetBright 1000,256"},
     {}},
    {"LoadSprite mode=7 x=10 y=20 layer=1000 show=0 file=\"sp\"", State::kPlaying, 2,
     {"CreateCgImage 1000,false,sp", "Show 1000", "GetSize 1000", "SetBright 1000,256"},
     {"CreateCgImage 1000,false,sp", "SetShownData 1000,true", "GetSize 1000", "SetBrightData 1000,256"}},
    {"LoadSpriteAura mode=2 layer=1000 show=0 aura=9 file=\"au\"", State::kPlaying, 2,
     {"CreateCgAura 1000,false,au,9", "Show 1000", "GetSize 1000", "SetPos 1000,370,620", "SetBright 1000,256"},
     {"CreateCgAura 1000,false,au,9", "Show 1000", "GetSize 1000", "SetPosData 1000,370,620",
      "SetBrightData 1000,256"}},
    {"LoadSpriteAnime mode=3 layer=1000 show=0 value1=4 value2=5 flag=2 file=\"an\"", State::kPlaying, 2,
     {"CreateCgAnime 1000,false,an,4,5,true", "Show 1000", "GetSize 1000", "SetPos 1000,710,620",
      "SetBright 1000,256"},
     {"CreateCgAnime 1000,false,an,4,5,true", "SetShownData 1000,true", "GetSize 1000", "SetPosData 1000,710,620"}},
    // Show mode 2 makes no layer but still places the one that is there.
    {"LoadSpriteAnime mode=0 x=1 y=2 layer=1000 show=2 file=\"an\"", State::kPlaying, 2,
     {"GetSize 1000", "SetPos 1000,1,2", "SetBright 1000,256"},
     {"CreateCgAnime 1000,false,an,0,0,false", "SetShownData 1000,true", "GetSize 1000", "SetPosData 1000,1,2"}},
    {"LoadSprite2 mode=0 x=5 y=6 layer=1000 drawmode=2 file=\"s2\"", State::kPlaying, 2,
     {"CreateCgImage 1000,false,s2", "SetDrawMode 1000,2", "Show 1000", "GetSize 1000", "SetPos 1000,5,6",
      "SetBright 1000,256"},
     {"CreateCgImage 1000,false,s2", "SetDrawModeData 1000,2", "Show 1000", "GetSize 1000", "SetPos 1000,5,6",
      "SetBrightData 1000,256"}},
    {"LoadSprite2 mode=1 layer=1000 drawmode=2 file=\"s2\"", State::kPlaying, 2,
     {"CreateCgImage 1000,false,s2", "SetDrawMode 1000,2", "Show 1000", "GetSize 1000", "SetPos 1000,540,620",
      "SetBright 1000,256"},
     {"CreateCgImage 1000,false,s2", "SetDrawModeData 1000,2", "Show 1000", "GetSize 1000",
      "SetPosData 1000,540,620", "SetBrightData 1000,256"}},
    {"LoadText mode=1 layer=1000 show=1 in=2 intime=100 red=16 green=32 blue=48 p10=255 p11=1 p12=2 style=0 "
     "p14=24 p15=3 text=\"hi\"",
     State::kPlaying, 2,
     {"CreateCgText 1000,true,hi," + kColour + "," + kShadow + ",24,3,0,3", "SetInMotion 1000,2,6",
      "BeginShow 1000", "GetSize 1000", "SetPos 1000,540,310", "SetBright 1000,256"},
     {}},
    {"LoadAnime2 mode=1 layer=1000 value=6 drawmode=1 flag=1 file=\"a2\"", State::kPlaying, 2,
     {"CreateCgAnime2 1000,a2,6,true", "SetDrawMode 1000,1", "Show 1000", "GetSize 1000", "SetPos 1000,540,620",
      "SetBright 1000,256"},
     {"DeleteLayer 1000,true"}},
    {"LoadAnime2 mode=1 layer=1000 value=6 drawmode=1 flag=1 file=\"a2\"", State::kSkipping, 2,
     {"DeleteLayer 1000,true"}, {}},
    // ---- removal and changes of a layer
    {"DeleteSprite layer=1000 mode=0", State::kPlaying, 2, {"DeleteLayer 1000,false"}, {"DeleteLayer 1000,false"}},
    {"DeleteSprite layer=1000 mode=1 out=2 outtime=100", State::kPlaying, 2,
     {"SetOutMotion 1000,2,6", "BeginHide 1000"}, {"DeleteLayer 1000,false"}},
    {"DeleteSprite layer=1000 mode=1 out=2 outtime=100", State::kSkipping, 2,
     {"SetOutMotion 1000,2,6", "BeginHide 1000", "Hide 1000"}, {}},
    {"DeleteSprite layer=1000 mode=1 out=2 outtime=100", State::kEffectsOff, 2,
     {"SetOutMotion 1000,2,6", "Hide 1000"}, {}},
    {"DeleteSprite layer=1000 mode=2", State::kPlaying, 2, {}, {"DeleteLayer 1000,false"}},
    {"ChangeSpriteInfo mode=0 x=1 y=2 layer=1000 sx=500 sy=2000 p6=7 p7=8 p9=1 p10=64 p11=3 p12=4 p13=1 "
     "bright=128 p16=1 p17=1 p18=1 p19=1 blur=5 p21=1",
     State::kPlaying, 2,
     {"GetSize 1000", "SetPos 1000,1,2", "SetScale 1000,0.5,2,7,50", "SetRotate 1000,64,100,4",
      "SetMatrix 1000,[1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]", "SetBright 1000,128", "SetBlur 1000,5"},
     {"GetSize 1000", "SetPosData 1000,1,2", "SetScaleData 1000,0.5,2,7,50", "SetRotateData 1000,64,100,4",
      "SetMatrixData 1000,[1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]", "SetBrightData 1000,128", "SetBlurData 1000,5"}},
    {"ChangeSpriteInfo mode=1 layer=1000 sx=500 sy=500 bright=128 blur=5 setpos=0 setscale=0 setbright=0 setblur=0",
     State::kPlaying, 2, {"GetSize 1000"}, {"GetSize 1000"}},
    {"BeginChangeSpriteInfoAnime layer=1000 loop=1 spec=\"x\"", State::kPlaying, 2,
     {"AddInfoAnime3D 1000,x", "StartInfoAnime 1000,true"}, {"AddInfoAnime3D 1000,x", "StartInfoAnime 1000,true"}},
    {"BeginChangeSpriteInfoAnime layer=1000 loop=0 spec=\"x\"", State::kEffectsOff, 2,
     {"AddInfoAnime3D 1000,x", "StartInfoAnime 1000,false", "FinishInfoAnime 1000"}, {}},
    {"EndChangeSpriteInfoAnime layer=1000", State::kPlaying, 2, {"FinishInfoAnime 1000"}, {"FinishInfoAnime 1000"}},
    {"DeleteCgAll", State::kPlaying, 2,
     {"DeleteAllLayers false", "CreateCgColor -999999,false,4278190080,1280,720", "Show -999999",
      "DeleteLayer 100,false", "DeleteLayer 102,false", "Show 100", "DeleteLayer 200,false", "DeleteLayer 400,false",
      "DeleteLayer 300,false", "DeleteLayer 600,false", "DeleteLayer 500,false", "DeleteLayer 700,false"},
     {"EndShake false", "DeleteAllLayers false", "CreateCgColor -999999,false,4278190080,1280,720", "Show -999999",
      "DeleteLayer 100,false", "DeleteLayer 102,false", "Show 100", "DeleteLayer 200,false", "DeleteLayer 400,false",
      "DeleteLayer 300,false", "DeleteLayer 600,false", "DeleteLayer 500,false", "DeleteLayer 700,false"}},
    // ---- flush
    {"FlushCmd hold=200 red=1 green=2 blue=3", State::kPlaying, 1, {"BeginTransition -1,12"}, {}, 1},
    {"FlushCmd hold=200 fadein=1 fadeintime=100 fadeout=1 fadeouttime=300 waitmode=3", State::kPlaying, 1,
     {"BeginTransitionEx 56,36,6,12,18"}, {}, 1},
    {"FlushCmd hold=200 fadeout=1 fadeouttime=300", State::kPlaying, 1, {"BeginTransitionEx 56,30,-1,12,18"}, {},
     1},
    // ---- noise, shakes, strike, motion blur
    {"BeginNoise", State::kPlaying, 2, {"CreateCgNoise 10000,false,1280,720"}, {"SetCgNoiseData 1280,720"}},
    {"BeginNoise2 file=\"n\"", State::kPlaying, 2, {"CreateCgNoiseEx 10000,false,n,1280,720"},
     {"SetCgNoiseExData n,1280,720"}},
    {"EndNoise", State::kPlaying, 2, {"DeleteLayer 10000,false"}, {"DeleteLayer 10000,false"}},
    {"BeginShake kind=5 power=3", State::kPlaying, 2, {"EndShake false", "BeginShakePower 5,3"}, {}},
    {"BeginShake kind=5 power=3", State::kSkipping, 2, {"EndShake false"}, {}},
    {"BeginShake kind=3 power=3", State::kSkipping, 2, {"EndShake false", "BeginShakePower 3,3"}, {}},
    {"BeginShakeEx p1=1 p2=2 p3=3 p4=4 p5=5 p6=6", State::kPlaying, 2, {"EndShake false", "BeginShakeEx 1,2,3,4,5,6"},
     {"EndShake false", "BeginShakeEx 1,2,3,4,5,6"}},
    {"EndShake", State::kPlaying, 2, {"EndShake true"}, {"EndShake true"}},
    {"Zangeki p0=1 p1=2 p2=99 p4=3", State::kPlaying, 2, {"CreateCgZangeki 1,2,3", "BeginTransition 1,20"},
     {"SetCgZangekiData 1,2,3"}},
    {"DelZangeki", State::kPlaying, 2, {"DeleteLayer 100001,false"}, {"DeleteLayer 100001,false"}},
    {"BeginMotionBlur value=7", State::kPlaying, 2, {"BeginMotionBlur 7"}, {"SetMotionBlurData 7"}},
    {"BeginMotionBlur value=7", State::kEffectsOff, 2, {}, {}},
    {"EndMotionBlur value=7", State::kPlaying, 2, {"EndMotionBlur 7"}, {"EndMotionBlurData 7"}},
    // ---- weather
    {"BeginFog", State::kPlaying, 2, {}, {}},
    {"EndFog", State::kPlaying, 2, DeleteAll({9999, 111}), DeleteAll({9999, 111})},
    {"BeginSand p0=1 p1=2 p2=3", State::kPlaying, 2, {"CreateCgSand 9998,false,2,1,3"}, {"SetCgSandData 2,1,3"}},
    {"EndSand", State::kPlaying, 2, DeleteAll({9998, 112}), DeleteAll({9998, 112})},
    {"BeginRain p0=1 p1=2 p2=3", State::kPlaying, 2, {"CreateCgRain 9997,false,2,1,3"}, {"SetCgRainData 2,1,3"}},
    {"EndRain", State::kPlaying, 2, DeleteAll({9997, 113}), DeleteAll({9997, 113})},
    {"BeginRainEx p0=1 p1=2 p2=3 p3=4 p4=5", State::kPlaying, 2, {"CreateCgRainEx 9996,false,2,1,3,4,5"},
     {"SetCgRainExData 2,1,3,4,5"}},
    {"EndRainEx", State::kPlaying, 2, DeleteAll({9996, 114}), DeleteAll({9996, 114})},
    // ---- scrolling pictures, particles, waves
    {"LoadScrollX layer=1000 y=30 speed=1500 drawmode=2 angle=16 p11=5 p12=6 file=\"sx\"", State::kPlaying, 2,
     {"CreateCgScrollX 1000,false,sx,1.5", "SetPos 1000,0,30", "SetBright 1000,255", "Show 1000",
      "SetRotate 1000,16,5,6", "SetDrawMode 1000,2"},
     {"SetCgScrollXData sx,1000,1.5", "SetPosData 1000,0,30", "SetBrightData 1000,255", "SetShownData 1000,true",
      "SetRotateData 1000,16,5,6", "SetDrawModeData 1000,2"}},
    {"LoadScrollY layer=1000 x=7 p2=30 speed=250 file=\"sy\"", State::kPlaying, 2,
     {"CreateCgScrollY 1000,false,sy,0.25", "SetPos 1000,7,0", "SetBright 1000,255", "Show 1000",
      "SetRotate 1000,0,0,0", "SetDrawMode 1000,0"},
     {"SetCgScrollYData sy,1000,0.25", "SetPosData 1000,7,0", "SetBrightData 1000,255", "SetShownData 1000,true",
      "SetRotateData 1000,0,0,0", "SetDrawModeData 1000,0"}},
    {"BeginParticle1 layer=1000 value=7 p2=500 p3=3 p4=4 p5=5 p7=250 p8=8 p9=9 s0=\"pa\" s1=\"pb\"",
     State::kPlaying, 2,
     {"CreateCgParticle1 1000,false,7," + kParticle, "SetBright 1000,255", "Show 1000"},
     {"SetCgParticle1Data " + kParticle + ",1000,7", "SetBrightData 1000,255", "Show 1000"}},
    {"EndParticle1 layer=1000", State::kPlaying, 2, {"DeleteLayer 1000,false"}, {"DeleteLayer 1000,false"}},
    {"BeginWave layer=1000 speed=1 frequency=2 amplitude=3", State::kPlaying, 2,
     {"SetWaveSpeed 1000,1", "SetWaveFrequency 1000,2", "SetWaveAmplitude 1000,3", "SetWave 1000,true"},
     {"SetWaveSpeedData 1000,1", "SetWaveFrequencyData 1000,2", "SetWaveAmplitudeData 1000,3",
      "SetWaveData 1000,true"}},
    {"EndWave layer=1000", State::kPlaying, 2, {"SetWave 1000,false"}, {"SetWaveData 1000,false"}},
    // ---- movies: only "mv" plays, so "mv.wmv" falls back to it
    {"BeginMovie file=\"mv.wmv\" p9=4", State::kPlaying, 2,
     {"HasMovie mv.wmv", "CreateCgMovie 104,false,mv.wmv,4", "CreateCgMovie 104,false,mv,4", "Show 104",
      "SetMovieLayer 104"},
     {"HasMovie mv.wmv", "SetCgMovieData mv.wmv,4", "SetCgMovieData mv,4", "SetShownData 104,true",
      "SetMovieLayer 104"}},
    {"BeginMovie file=\"mv\" p9=4", State::kPlaying, 2,
     {"HasMovie mv", "CreateCgMovie 104,false,mv,4", "Show 104", "SetMovieLayer 104"},
     {"HasMovie mv", "SetCgMovieData mv,4", "SetShownData 104,true", "SetMovieLayer 104"}},
    {"BeginMovie file=\"\"", State::kPlaying, 2, {}, {}},
    {"EndMovie", State::kPlaying, 2, {"DeleteLayer 104,false"}, {"DeleteLayer 104,false"}},
    // ---- divide sliders: layer 800 holds a horizontal slider, 801 a vertical one
    {"LoadDivideSliderX p0=10 p1=20 p2=2 p3=3 p4=4 p5=5 p6=6 p7=7 layer=800 show=1 in=3 intime=100 file=\"sl\"",
     State::kPlaying, 2,
     {"CreateCgDivideSliderX 800,true,sl,4,5,6,7,2,3", "SetPos 800,10,20", "SetInMotion 800,3,6", "BeginShow 800",
      "SetBright 800,256"},
     {}},
    {"LoadDivideSliderY p0=10 p1=20 p2=2 p3=3 p4=4 p5=5 p6=6 p7=7 layer=801 show=0 file=\"sl\"", State::kPlaying, 2,
     {"CreateCgDivideSliderY 801,false,sl,4,5,6,7,2,3", "SetPos 801,10,20", "Show 801", "SetBright 801,256"}, {}},
    {"LoadDivideSliderY layer=801 show=1 in=3 intime=100 file=\"sl\"", State::kSkipping, 2,
     {"CreateCgDivideSliderY 801,true,sl,0,0,0,0,0,0", "SetPos 801,0,0", "SetInMotion 801,3,6", "BeginShow 801",
      "Show 801", "SetBright 801,256"},
     {}},
    {"LoadDivideSliderX layer=800 show=2 file=\"sl\"", State::kPlaying, 2, {"SetBright 800,256"}, {}},
    {"LoadDivideSliderX layer=800 show=0 file=\"\"", State::kPlaying, 2, {}, {}},
    {"BeginDivideSliderX p0=800", State::kPlaying, 2, {"GetSliderKind 800", "SetSliderRunning 800,true"}, {}},
    {"BeginDivideSliderY p0=800", State::kPlaying, 2, {"GetSliderKind 800"}, {}},
    {"BeginDivideSliderY p0=801", State::kPlaying, 2, {"GetSliderKind 801", "SetSliderRunning 801,true"}, {}},
    {"EndDivideSliderX p0=800", State::kPlaying, 2, {"GetSliderKind 800", "SetSliderRunning 800,false"}, {}},
    {"EndDivideSliderY p0=801", State::kPlaying, 2, {"GetSliderKind 801", "SetSliderRunning 801,false"}, {}},
    {"EndDivideSliderY p0=5", State::kPlaying, 2, {"GetSliderKind 5"}, {}},
    {"ChangeSlideInfo p0=1 p1=2 p2=3 p3=4 p4=5 p5=6 p6=7 p7=8 layer=800", State::kPlaying, 2,
     {"GetSliderKind 800", "ChangeSlider 800,1,2,3,4,5,6,7,8"}, {}},
    {"ChangeSlideInfo p0=1 layer=801", State::kPlaying, 2, {"GetSliderKind 801", "ChangeSlider 801,1,0,0,0,0,0,0,0"},
     {}},
    {"ChangeSlideInfo p0=1 layer=802", State::kPlaying, 2, {}, {}},
};

TEST(TalkPictureCommands, EveryCodeMakesItsCallsInTranslateAndRestore) {
  std::set<int> codes;
  std::map<State, Talk> talks;
  // The first argument is the map key and the second goes to the Talk constructor. Building in
  // place matters because the manager is given the address of the config inside the same Talk, so
  // the object must not be moved afterwards; map nodes keep their address.
  for (State state : {State::kPlaying, State::kSkipping, State::kEffectsOff}) talks.try_emplace(state, state);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.record);
    Talk& talk = talks.at(row.state);
    // The talks are shared by all rows of a state, and records such as DeleteCgAll remove layers
    // that later rows need. The reset makes the order of the rows irrelevant to the layers they
    // start from.
    talk.ResetLayers();
    int result = 0;
    EXPECT_EQ(talk.Run(row.record, false, &result), row.translate);
    EXPECT_EQ(result, row.result);
    // Codes are collected below this line, so a code that had rows only in the skipping or
    // effects-off state would be missing from the final comparison.
    if (row.state != State::kPlaying) continue;
    // Translate has just changed the layers, so Restore gets its own fresh start and not the
    // result of the first run.
    talk.ResetLayers();
    EXPECT_EQ(talk.Run(row.record, true, &result), row.restore);
    EXPECT_EQ(result, row.restoreResult);
    // Run does not hand back the record it compiled, so the line is compiled once more just to
    // learn its numeric code.
    std::vector<SCRIPT_COMMAND> records;
    VaduZiriZOV4er::Tools::ScenarioError error;
    VaduZiriZOV4er::Tools::CompileScenario("orvane-scenario 1\n" + std::string(row.record) + "\n", "row.scn",
                                           &records, &error);
    codes.insert(records.back().code);
  }
  // Every code of the two families has a row.
  const std::set<int> expected = {9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 88, 92, 93, 97,
                                  50, 51, 52, 53, 54, 71, 72, 74, 75, 80, 81, 82, 83, 84, 85, 86, 87, 90,
                                  91, 94, 95, 96, 98, 99, 100, 101, 103, 104, 105, 106, 107, 108, 109, 115};
  // Set equality works in both directions: a code that loses its last playing row fails, and so
  // does a row whose code is not in the expected list. Both have to be changed together when a
  // code is added.
  EXPECT_EQ(codes, expected);
}

TEST(TalkPictureCommands, StandingPlaceOutsideTheSixIsLoggedAndIgnored) {
  Talk talk;
  DebugCapture log;
  // The place is rejected before a picture is created, so the call list stays empty and the log
  // line is the only sign. Places 0 to 5 are accepted, which makes 6 the first one too high.
  EXPECT_TRUE(talk.Run("LoadSc place=6 file=\"sc\"").empty());
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"CTransLoadSc 立ち位置6は0～5の外のため無視"});
}

// Mode 0 takes x and y as they are, 1 centres horizontally, and 2 and 3 centre on a point that
// lies the offset to the left or right of the middle. With offset 272 and a 200 wide picture, mode
// 2 gives 640 - 272 - 100 = 268.
TEST(TalkPictureCommands, PlacementModes) {
  struct Case {
    int mode, x, y, offset;
    // Decides the reference area and the vertical rule. The design kinds count in 1280 x 720
    // whatever the screen is, so mode 1 with x=3 gives 640 - 100 + 3 = 543 even at 1024 x 576. The
    // screen kinds use the real size: centred at 1024 x 576 with y=5, the result is 512 - 100 =
    // 412 and 288 - 50 + 5 = 243.
    PlacementKind kind;
    int screenWidth, screenHeight;
    // False for modes outside 0 to 3. The output coordinates are then not compared, and in the
    // table LoadSprite with mode=7 accordingly makes no SetPos call but still sets the brightness.
    bool placed;
    int outX, outY;
  };
  // A 200 x 100 picture.
  const Case cases[] = {
      {0, -5, 7, 272, PlacementKind::kDesignBottom, 1024, 576, true, -5, 7},
      {1, 3, 0, 272, PlacementKind::kDesignBottom, 1024, 576, true, 543, 620},
      {2, 0, 10, 272, PlacementKind::kDesignBottom, 1024, 576, true, 268, 630},
      {3, 0, 0, 170, PlacementKind::kDesignBottom, 1024, 576, true, 710, 620},
      {2, 0, 10, 272, PlacementKind::kDesignTop, 1024, 576, true, 268, 10},
      {1, 0, 5, 170, PlacementKind::kScreenCentre, 1024, 576, true, 412, 243},
      {3, 0, 5, 170, PlacementKind::kScreenCentre, 801, 451, true, 470, 180},
      {2, 0, 5, 170, PlacementKind::kScreenBottom, 1024, 576, true, 242, 481},
      // Script values at the ends of the int range stay inside it.
      {1, INT_MAX, INT_MIN, 272, PlacementKind::kDesignBottom, 1280, 720, true, INT_MAX, INT_MIN + 620},
      {3, INT_MAX, INT_MIN, 170, PlacementKind::kScreenBottom, 1280, 720, true, INT_MAX, INT_MIN + 620},
      {2, INT_MIN, INT_MAX, 170, PlacementKind::kScreenCentre, 1280, 720, true, INT_MIN + 370, INT_MAX},
      {4, 1, 2, 272, PlacementKind::kDesignBottom, 1280, 720, false, 0, 0},
      {-1, 1, 2, 272, PlacementKind::kDesignBottom, 1280, 720, false, 0, 0},
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    // The sums have to be limited to the int range. INT_MAX + 540 is expected to stay at INT_MAX,
    // while INT_MIN + 620 fits and is expected exactly.
    EXPECT_EQ(PlaceLayer(c.mode, c.x, c.y, 200, 100, c.offset, c.kind, c.screenWidth, c.screenHeight, &x, &y),
              c.placed)
        << c.mode;
    if (c.placed) {
      EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.outX, c.outY)) << c.mode << " " << c.screenWidth;
    }
  }
}

TEST(TalkPictureCommands, TextCentresOnTheScreenAndMapsItsStyle) {
  struct Case {
    int style;
    int mapped;
  };
  // Style 0 becomes 3, 1 stays 1 and 2 becomes 0. The 7 stands for values outside the known ones,
  // which are treated like 2.
  for (const Case c : {Case{0, 3}, Case{1, 1}, Case{2, 0}, Case{7, 0}}) {
    Talk talk;
    // Text is placed by the real screen and not by the design size: for the 200 x 100 text this
    // gives x = 512 - 100 = 412 and y = 288 - 50 + 5 = 243.
    talk.config.SetScreenSize(1024, 576);
    const Calls calls = talk.Run("LoadText mode=1 y=5 layer=1000 show=0 style=" + std::to_string(c.style) +
                                 " text=\"hi\"");
    // Colour channels that the record leaves out count as zero while the alpha stays full, so text
    // and shadow are both opaque black.
    const std::string black = std::to_string(0xFF000000u);
    EXPECT_EQ(calls, (Calls{C("CreateCgText", 1000, false, "hi", black, black, 0, c.mapped, 0, 0), "Show 1000",
                            "GetSize 1000", "SetPos 1000,412,243", "SetBright 1000,256"}))
        << c.style;
  }
}

TEST(TalkPictureCommands, UpdateCgScalesByTheEffectSpeed) {
  Talk talk;
  talk.config.SetSetting(Setting::kEffectSpeed, 50);
  // 500 ms is 30 frames, and half speed gives 30 * 50 / 100 = 15.
  EXPECT_EQ(talk.Run("UpdateCg trans=1 time=500"), Calls{"BeginTransition 1,15"});
  // A script time whose frames times the speed leaves the int range still scales exactly.
  talk.config.SetSetting(Setting::kEffectSpeed, 100);
  // 2000000000 ms is 120000000 frames. Multiplied by 100 before the division, that is 12000000000,
  // well past the largest 32-bit int of 2147483647, so the intermediate product needs a wider
  // type.
  EXPECT_EQ(talk.Run("UpdateCg trans=1 time=2000000000"), Calls{"BeginTransition 1,120000000"});
}

// Width 1024 adds "_b" and width 800 adds "_c", while 1280 leaves the name alone. The position
// counts from the start of the whole name, folder included: "rule\" and "rule_" take ten
// characters and "01234" five more, so the suffix goes in before "56789". Names shorter than
// fifteen characters, the empty one included, come back unchanged.
TEST(TalkPictureCommands, RuleNameTakesTheWidthSuffixAtCharacterFifteen) {
  struct Case {
    const char* name;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {"rule\\rule_0123456789", 1024, "rule\\rule_01234_b56789"},
      {"rule\\rule_0123456789", 800, "rule\\rule_01234_c56789"},
      {"rule\\rule_0123456789", 1280, "rule\\rule_0123456789"},
      {"rule\\rule_01234", 1024, "rule\\rule_01234_b"},  // exactly 15 characters: the suffix goes at the end
      {"rule\\r0001", 1024, "rule\\r0001"},
      {"rule\\r0001", 800, "rule\\r0001"},
      {"", 800, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RuleNameForWidth(c.name, c.width), c.expected) << c.name << " " << c.width;
}

// The bitmap fade loads its rule picture and softness; any other transition, and any commit while skipping,
// clears the rule.
TEST(TalkPictureCommands, UpdateCgLoadsTheRuleOfABitmapFadeAndOtherwiseClearsIt) {
  namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
  // The fade information is a single shared instance, so this pointer sees what each Run below
  // changes, and its state outlives the talk.
  const G2D::CBitmapFadeInfo* rule = G2D::CBitmapFadeInfo::GetInstance();
  orvane_test::TempFolder folder;
  G2D::CDIB dib;
  ASSERT_TRUE(dib.Create(8, 8, false, false, D3DFMT_R8G8B8, false));
  ASSERT_TRUE(G2D::SaveSurfaceAsBMP(&dib, folder.Path("r.bmp").c_str()));
  std::string name;
  // The path is placed inside a quoted scenario string, where a backslash has to be written twice;
  // a folder "x\r.bmp" becomes "x\\r.bmp".
  for (char ch : folder.Path("r.bmp")) name += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
  // Ends at "soft=" on purpose, so that each use can append its own softness value.
  const std::string fade = "UpdateCg trans=2 time=100 rule=\"" + name + "\" soft=";
  Talk talk;
  int result = 0;
  EXPECT_EQ(talk.Run(fade + "300", false, &result), Calls{"BeginTransition 2,6"});
  EXPECT_EQ(result, 1);
  EXPECT_NE(rule->GetMask(), nullptr);
  // The softness is limited to 0 to 255: 300 becomes 255 here and -4 becomes 0 below.
  EXPECT_EQ(rule->GetFadeParam(), 255);
  talk.Run(fade + "-4");
  EXPECT_EQ(rule->GetFadeParam(), 0);
  // The record names a rule, but transition 1 is not the bitmap fade, so the name is ignored and
  // the mask from the previous run is dropped.
  EXPECT_EQ(talk.Run("UpdateCg trans=1 time=100 rule=\"r\""), Calls{"BeginTransition 1,6"});
  EXPECT_EQ(rule->GetMask(), nullptr);

  // Loads the mask again, because the step before left it null and the check after the skipped
  // commit would otherwise pass without proving anything.
  talk.Run(fade + "10");
  EXPECT_NE(rule->GetMask(), nullptr);
  talk.talk->SetSkipMode(true);
  // While skipping, the same record commits at once with transition 0 over 0 frames and returns 2,
  // and the rule is cleared although the record asks for a bitmap fade.
  EXPECT_EQ(talk.Run(fade + "10", false, &result), Calls{"BeginTransition 0,0"});
  EXPECT_EQ(result, 2);
  EXPECT_EQ(rule->GetMask(), nullptr);
}

TEST(TalkPictureCommands, SpriteAxisMatrixIsTheXRotationTimesTheYRotation) {
  struct Case {
    int ax, ay;
    float m[16];
  };
  // This is about 0.707092, slightly below the true 0.707107. EXPECT_FLOAT_EQ allows only four
  // units in the last place, so results from the exact sine function would fail; the table's
  // rounded value is part of what is tested.
  const float h = 46340.0f / 65536.0f;  // sin and cos of an eighth of a turn in the table
  const Case cases[] = {
      {128, 0, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
      {0, 128, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {64, 64, {h, 0, -h, 0, h * h, h, h * h, 0, h * h, -h, h * h, 0, 0, 0, 0, 1}},
      {0, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  // Angles count 512 to a full turn, so 128 is a quarter. The single-axis cases cannot tell the
  // order of multiplication. The 64, 64 case can: X times Y gives a first row of h, 0, -h, while Y
  // times X would give h, h * h, -h * h.
  for (const Case& c : cases) {
    const auto m = SpriteAxisMatrix(c.ax, c.ay);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], c.m[i]) << c.ax << "," << c.ay << " element " << i;
  }
}

// Each flag replaces one given centre coordinate by half the picture size of 200 x 100. Flags p8
// and p9 act on the scale centre, p13 and p14 on the rotation centre; with p8=1 the x centre
// becomes 100 and not the 7 from p6. Scales are thousandths, so sx=1000 is 1.
TEST(TalkPictureCommands, ChangeSpriteInfoCentresFromTheHalfSizeFlags) {
  struct Case {
    const char* flags;
    const char* scale;
    const char* rotate;
  };
  const Case cases[] = {
      {"p8=0 p9=0 p13=0 p14=0", "SetScale 1000,1,1,7,8", "SetRotate 1000,0,3,4"},
      {"p8=1 p9=0 p13=0 p14=1", "SetScale 1000,1,1,100,8", "SetRotate 1000,0,3,50"},
      {"p8=0 p9=1 p13=1 p14=0", "SetScale 1000,1,1,7,50", "SetRotate 1000,0,100,4"},
  };
  for (const Case& c : cases) {
    Talk talk;
    // Only p17 and p18 are switched on, which brings out the scale, the rotation and the matrix
    // and leaves position, brightness and blur untouched. No axis angles are given, so the matrix
    // is the identity.
    const Calls calls = talk.Run(std::string("ChangeSpriteInfo layer=1000 sx=1000 sy=1000 p6=7 p7=8 p11=3 p12=4 "
                                             "p17=1 p18=1 ") +
                                 c.flags);
    EXPECT_EQ(calls, (Calls{"GetSize 1000", c.scale, c.rotate, "SetMatrix 1000,[1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]"})) << c.flags;
  }
}

TEST(TalkPictureCommands, FlushSetsItsColours) {
  namespace G3 = VaduZiriZOV4er::Base::Graphics::Graphics3D;
  Talk talk;
  talk.Run("FlushCmd hold=200 red=257 green=2 blue=3");
  // Red 257 is 0x101, and only its low byte 01 reaches the colour. The alpha is full.
  EXPECT_EQ(G3::FlushColor, 0xFF010203u);
  talk.Run("FlushCmd hold=200 red=9 green=8 blue=7 fadein=1 fadeintime=100");
  // A flush with a fade puts its colour into the separate fade colour, which holds the channels
  // one by one and not packed into one number.
  EXPECT_EQ((std::vector<int>{G3::FlushFadeColor.r, G3::FlushFadeColor.g, G3::FlushFadeColor.b}),
            (std::vector<int>{9, 8, 7}));
  // Both colours are global and outlive the talk, so they are set to white here and not left at
  // test values for whatever runs next in the process.
  G3::SetFlushColor(255, 255, 255);
  G3::SetFlushFadeColor(255, 255, 255);
}

// Without fades the wait is the hold plus 7 frames, scaled by the speed: 12 + 7 = 19 at 100, and
// 19 * 50 / 100 = 9 at 50, rounded down. With fades, waitmode 0 waits for nothing, 1 for the
// fade-in (6), 2 for the fade-out (18), 3 for the total (6 + 12 + 18 = 36) and 4 for waittime. A
// fade that is not used counts as 0, so mode 3 without a fade-in gives 12 + 18 = 30.
TEST(TalkPictureCommands, FlushWaitsByItsWaitMode) {
  struct Case {
    const char* record;
    int speed;
    int wait;
  };
  const std::string fades = "FlushCmd hold=200 fadein=1 fadeintime=100 fadeout=1 fadeouttime=300 ";
  const Case cases[] = {
      {"FlushCmd hold=200", 100, 19},
      {"FlushCmd hold=200", 50, 9},
      {"FlushCmd hold=0", 100, 7},
      {"waitmode=0", 100, 0},
      {"waitmode=1", 100, 6},
      {"waitmode=2", 100, 18},
      {"waitmode=3", 100, 36},
      {"waitmode=3", 50, 18},
      {"waitmode=4 waittime=500", 100, 30},
      {"FlushCmd hold=200 fadeout=1 fadeouttime=300 waitmode=3", 100, 30},
      {"FlushCmd hold=200 fadeout=1 fadeouttime=300 waitmode=1", 100, 0},
  };
  for (const Case& c : cases) {
    Talk talk;
    talk.config.SetSetting(Setting::kEffectSpeed, c.speed);
    // An entry starting with 'F' is a complete record; the others are only a wait mode that is
    // appended to the common record with both fades.
    const std::string record = c.record[0] == 'F' ? c.record : fades + c.record;
    talk.Run(record);
    const TalkManagerData& data = talk.talk->GetTalkData();
    EXPECT_EQ(data.WaitFrames, c.wait) << record << " at " << c.speed;
    // The flush wait is a plain count of frames. None of the flags that would hold it or tie its
    // end to a click, a cancel, a movie or a slider may be set.
    EXPECT_FALSE(data.WaitFixed || data.WaitHold || data.WaitEndOnClick || data.WaitEndOnCancel ||
                 data.WaitEndOnMovie || data.WaitEndOnSlider)
        << record;
  }
}

TEST(TalkPictureCommands, SliderChangeNeedsTheRightClassOnItsLayer) {
  Talk talk;
  // Layer 800 now holds a vertical slider and 801 a picture.
  talk.cg->CreateCgDivideSliderY(800, false, "sly", 0, 0, 0, 0, 0, 0);
  // Replaces the vertical slider with a plain picture, which is no slider at all. Together with
  // layer 800 this covers both the wrong kind and no kind.
  talk.cg->CreateCgImage(801, false, "sp");
  talk.cg->BeginTransition(0, 0);
  // The kind is queried and, since it does not match, no ChangeSlider call follows. The table
  // shows the matching case for both layers, and also that layer 802 is not even queried.
  EXPECT_EQ(talk.Run("ChangeSlideInfo p0=1 layer=800"), Calls{"GetSliderKind 800"});
  EXPECT_EQ(talk.Run("ChangeSlideInfo p0=1 layer=801"), Calls{"GetSliderKind 801"});
  EXPECT_EQ(talk.Run("BeginDivideSliderX p0=800"), Calls{"GetSliderKind 800"});
  // The start command follows the kind found on the layer and not the layer number: the vertical
  // command now works on 800, where the table expects it to do nothing.
  EXPECT_EQ(talk.Run("BeginDivideSliderY p0=800"), (Calls{"GetSliderKind 800", "SetSliderRunning 800,true"}));
}

TEST(TalkPictureCommands, TheTableHoldsEveryPictureAndEffectTranslator) {
  CTalkTranslatorCreator* table = CTalkTranslatorCreator::GetInstance();
  // The cast gives null both for an empty entry and for a translator of another class, so one
  // check covers presence and type.
  EXPECT_NE(dynamic_cast<CTransUpdateCg*>(table->Get(9)), nullptr);
  EXPECT_NE(dynamic_cast<CTransLoadAnime2*>(table->Get(97)), nullptr);
  EXPECT_NE(dynamic_cast<CTransFlushCmd*>(table->Get(50)), nullptr);
  EXPECT_NE(dynamic_cast<CTransBeginShakeEx*>(table->Get(115)), nullptr);
  // These codes sit directly beside used ones, such as 23 after 22 or 102 between 101 and 103, so
  // an entry registered one place off would be noticed.
  for (int code : {23, 49, 55, 76, 102, 110, 116}) EXPECT_EQ(table->Get(code), nullptr) << code;
}

}  // namespace
