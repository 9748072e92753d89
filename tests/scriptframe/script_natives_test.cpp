// The natives a scene script calls, driven from real scripts on a real machine: the picture families over the
// pools, the sound levels in hundredths with the category level, the key and game-key tables and the query
// modes, random numbers, the sine table, counters, message boxes, suspending, and arguments of the wrong type.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "../gamebase/gamebase_device.h"
#include "fake_input.h"
#include "platform/testing.h"
#include "platform/win32/window.h"
#include "scriptframe/script/game_script.h"
#include "squirrel/sqstd/sqstdaux.h"
#include "sound/directsound/direct_sound.h"
#include "support/debug_capture.h"
#include "support/eventually.h"
#include "support/temp_folder.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "test_audio.h"

namespace {

namespace Input = VaduZiriZOV4er::Base::Input;
using orvane_test::scriptframe::FakeKeyboard;
using orvane_test::scriptframe::FakeMouse;
using VaduZiriZOV4er::Base::Math::CRandom;
using VaduZiriZOV4er::GameBase::CTexturePool;
using VaduZiriZOV4er::GameFrameWithScript::CGameScript;
using VaduZiriZOV4er::GameLibrary::CConfigData;

// A file name as a script's string literal.
std::string Quote(const std::string& path) {
  // Backslashes are doubled because a script literal reads two as one: C:\a becomes "C:\\a".
  // Quotes are not escaped; a Windows file name cannot contain one.
  std::string out = "\"";
  for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out + "\"";
}

constexpr std::uint32_t kLooks[5] = {0x101010u, 0x202020u, 0x303030u, 0x404040u, 0x505050u};

// A counter that records the step counts it is set to.
class StepRecorder : public VaduZiriZOV4er::Base::Math::CLinearCounter {
 public:
  std::vector<int> steps;
  void Set(std::int32_t start, std::int32_t end, std::int32_t count) override {
    steps.push_back(count);
    CLinearCounter::Set(start, end, count);
  }
};

class ScriptNativesTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    red = WriteBmp("red.bmp", 40, 30, [](int, int) { return 0xC80000u; });
    looks = WriteBmp("looks.bmp", 100, 20, [](int x, int) { return kLooks[x / 20]; });
    // Logical keys 0 and 4 both sit on the mouse's code 1, the left button, so one press answers
    // for both; the other logical keys stay unbound.
    keys.Bind(0, &mouse, 1);
    keys.Bind(4, &mouse, 1);
    script = std::make_unique<CGameScript>();
    script->SetInput(&keyboard, &mouse, &keys);
    script->SetTexturePool(&pool);
    // The machine is given to the script before RegisterFunctions, which binds the natives into
    // it. The error handlers go in first, so they are in place for everything that runs on it.
    HSQUIRRELVM v = sq_open(1024);
    sqstd_seterrorhandlers(v);
    script->GetSquirrel().SetVM(v);
    script->RegisterFunctions();
  }
  void TearDown() override {
    // The script holds pictures from the pool, so it is released before the device bench comes
    // down; the pool, a member declared ahead of it, is still alive then.
    script.reset();
    DeviceBench::TearDown();
  }

  // Runs the statements as a script's top-level code; `r` is the root table's slot they may set.
  void Run(const std::string& code) {
    // Each text gets a file of its own, s0.txt, s1.txt and on, Eval's included, and all run on one
    // machine, so root slots and functions set by one call are there for the next. A failed ASSERT
    // ends only this helper, not the test that called it.
    const std::string name = "s" + std::to_string(runs++) + ".txt";
    tmp.WriteNative(name, code + "\n");
    ASSERT_TRUE(script->GetSquirrel().Load(tmp.Path(name)));
  }
  // The value of the expression as "kind:value" ("null" when the native pushed nothing).
  std::string Eval(const std::string& expr) {
    Run("r <- null; r = " + expr + ";");
    HSQUIRRELVM v = script->GetSquirrel().GetVM();
    sq_pushroottable(v);
    sq_pushstring(v, "r", -1);
    std::string out = "missing";
    // sq_get takes the key off the stack and pushes the value only when it succeeds, hence the
    // inner pop for the value and the outer one for the root table; the stack ends as deep as it
    // began.
    if (SQ_SUCCEEDED(sq_get(v, -2))) {
      SQInteger i = 0;
      SQFloat f = 0;
      SQBool b = SQFalse;
      // The kind is part of the answer, so a native that gives 40.0 where 40 is expected fails.
      // Floats come from std::to_string with six decimals: 0.5 reads "f:0.500000".
      switch (sq_gettype(v, -1)) {
        case OT_INTEGER: sq_getinteger(v, -1, &i); out = "i:" + std::to_string(i); break;
        case OT_FLOAT: sq_getfloat(v, -1, &f); out = "f:" + std::to_string(f); break;
        case OT_BOOL: sq_getbool(v, -1, &b); out = b ? "b:true" : "b:false"; break;
        case OT_NULL: out = "null"; break;
        default: out = "other"; break;
      }
      sq_pop(v, 1);
    }
    sq_pop(v, 1);
    return out;
  }
  // Calls the root function `name` (it may suspend).
  void Start(const std::string& name) {
    HSQUIRRELVM v = script->GetSquirrel().GetVM();
    sq_pushroottable(v);
    sq_pushstring(v, name.c_str(), -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    // The second root table is the call's `this`, the one parameter sq_call counts. Nothing is
    // popped afterwards: when the function suspends, sq_call returns with it halfway and the
    // script's frame updates carry it on.
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue)));
  }

  // The names of the root table's functions that the natives add to a bare machine's.
  std::set<std::string> NativeNames() {
    // Script functions and bound natives both have the typeof "function", so both are listed. The
    // names are joined with blanks, which none of them contains, and split again below.
    const std::string list =
        "fnames <- \"\"; foreach (k, v in getroottable()) if (typeof v == \"function\") fnames += k + \" \";";
    const auto names = [&](VaduZiriZOV4er::GameBase::CSquirrel& host) {
      const std::string file = "names" + std::to_string(runs++) + ".txt";
      tmp.WriteNative(file, list + "\n");
      std::set<std::string> out;
      if (!host.Load(tmp.Path(file))) return out;
      HSQUIRRELVM v = host.GetVM();
      sq_pushroottable(v);
      sq_pushstring(v, "fnames", -1);
      const SQChar* text = "";
      if (SQ_SUCCEEDED(sq_get(v, -2))) {
        sq_getstring(v, -1, &text);
        std::istringstream words(text);
        for (std::string w; words >> w;) out.insert(w);
        sq_pop(v, 1);
      }
      sq_pop(v, 1);
      return out;
    };
    VaduZiriZOV4er::GameBase::CSquirrel bare;
    bare.SetVM(sq_open(1024));
    // What a bare machine has as well is taken away. A function defined by a test script would
    // still pass for a native, so each one has to be erased by name, as steps is; a further helper
    // function in the rows would need the same.
    std::set<std::string> natives = names(script->GetSquirrel());
    for (const std::string& builtin : names(bare)) natives.erase(builtin);
    natives.erase("steps");  // defined by the test's own script
    return natives;
  }

  std::string red, looks;
  orvane_test::TempFolder tmp;
  int runs = 0;
  FakeMouse mouse;
  FakeKeyboard keyboard;
  Input::CVirtualKey keys;
  CTexturePool pool;
  std::unique_ptr<CGameScript> script;
};

TEST_F(ScriptNativesTest, AllNativesAreBoundAndTheSecondParticleBrightBindingReplacesTheFirst) {
  // The count is of bindings, not names: the name bound twice counts twice, so this is one more
  // than the distinct names the last test collects.
  EXPECT_EQ(script->GetSquirrel().GetFuncObjCount(), static_cast<std::size_t>(CGameScript::kNativeCount));
  EXPECT_EQ(Eval("SetParticleSpriteBright(1, 5)"), "null");
}

TEST_F(ScriptNativesTest, SpriteSettersClampAndStoreAndUnusedIdsAnswerEmpty) {
  Run("LoadSprite(1, " + Quote(red) + ", false);");
  EXPECT_EQ(Eval("IsEnableSprite(1)"), "b:true");
  EXPECT_EQ(Eval("GetSpriteWidth(1)"), "i:40");
  EXPECT_EQ(Eval("GetSpriteHeight(1)"), "i:30");
  Run("SetSpriteBright(1, -5);");
  EXPECT_EQ(Eval("GetSpriteBright(1)"), "i:0");
  // The values within a call differ from one another, so swapped arguments show up below; 300 is
  // cut to 255 as -5 was to 0.
  Run("SetSpriteBright(1, 300); SetSpriteScale(1, 2.0, 0.5, 3, 4); SetSpriteRotate(1, 1, 2, 3, 4, 5);"
      "SetSpritePos(1, 7, 8); SetSpriteLinear(1, false);");
  EXPECT_EQ(Eval("GetSpriteBright(1)"), "i:255");
  EXPECT_EQ(Eval("GetSpriteScaleX(1)"), "f:2.000000");
  EXPECT_EQ(Eval("GetSpriteScaleY(1)"), "f:0.500000");
  // One digit a query, in the queries' order: scale centre 3, 4; rotation 1, 2, 3; its centre 4,
  // 5; position 7, 8. A query added to the list needs its digit at the same place in the string.
  int digit = 0;
  for (const char* query : {"GetSpriteScaleCenterX", "GetSpriteScaleCenterY", "GetSpriteRotateX", "GetSpriteRotateY",
                            "GetSpriteRotateZ", "GetSpriteRotateCenterX", "GetSpriteRotateCenterY", "GetSpritePosX",
                            "GetSpritePosY"})
    EXPECT_EQ(Eval(std::string(query) + "(1)"), "i:" + std::to_string("341234578"[digit++] - '0')) << query;
  EXPECT_EQ(Eval("IsSpriteLinear(1)"), "b:false");
  // Nothing was loaded under id 9. The answer keeps the kind the native normally gives, 0, 0.0 or
  // false, rather than null, so a script can go on calculating with it.
  for (const char* query : {"GetSpritePosX(9)", "GetSpriteWidth(9)", "GetDivideSpriteNumX(9)", "GetButtonSpritePosY(9)"})
    EXPECT_EQ(Eval(query), "i:0") << query;
  for (const char* query : {"GetSpriteScaleX(9)", "GetButtonSpriteScaleY(9)"}) EXPECT_EQ(Eval(query), "f:0.000000");
  for (const char* query : {"IsEnableSprite(9)", "IsSpriteLinear(9)", "IsPushButtonSprite(9)", "IsPlaySound(9)"})
    EXPECT_EQ(Eval(query), "b:false") << query;

  // A file that cannot be loaded keeps the old holder.
  EXPECT_EQ(Eval("LoadSprite(1, \"nowhere.bmp\", false)"), "b:false");
  EXPECT_EQ(Eval("GetSpritePosX(1)"), "i:7");
}

TEST_F(ScriptNativesTest, DividedSpritesAndButtonsShareTheIdSpaceAndTheReleaseNative) {
  Run("LoadDivideSprite(2, " + Quote(looks) + ", false, 5, 1); SetDivideSpriteNum(2, 3, 0); SetDivideSpriteBright(2, 999);");
  // Three results packed in one number: column 3 * 100 + width 20 * 10 + height 20 = 520. The size
  // is that of one cell, 100 / 5 by 20 / 1, not of the picture.
  EXPECT_EQ(Eval("GetDivideSpriteNumX(2) * 100 + GetDivideSpriteWidth(2) * 10 + GetDivideSpriteHeight(2)"), "i:520");
  EXPECT_EQ(Eval("GetDivideSpriteBright(2)"), "i:255");
  Run("LoadButtonSprite(3, 0, " + Quote(looks) + ", false, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0);"
      "SetButtonSpritePos(3, 50, 60);");
  // 50 * 10000 + 60 * 100 + 20 = 506020. The 20 x 20 button starts at x 50, so (55, 65) hits it
  // and (45, 65) lies left of it.
  EXPECT_EQ(Eval("GetButtonSpritePosX(3) * 10000 + GetButtonSpritePosY(3) * 100 + GetButtonSpriteWidth(3)"),
            "i:506020");
  EXPECT_EQ(Eval("IsIntersectButtonSprite(3, 55, 65)"), "b:true");
  EXPECT_EQ(Eval("IsIntersectButtonSprite(3, 45, 65)"), "b:false");
  Run("ReleaseSprite(3);");  // the release natives are one function over one id space
  EXPECT_EQ(Eval("IsEnableButtonSprite(3)"), "b:false");
  // Id 2 still holds the divided sprite; loading a plain one there must put it out, or two
  // families would answer for one id.
  Run("LoadSprite(2, " + Quote(red) + ", false);");
  EXPECT_EQ(Eval("IsEnableDivideSprite(2)"), "b:false");
}

TEST_F(ScriptNativesTest, TheAlphaModeSetterMakesAButtonDeafLikeTheIntersectSetter) {
  for (const char* setter : {"SetButtonSpriteEnableIntersect", "SetButtonSpriteEnableIntersectModeAlpha"}) {
    // Each pass loads button 1 afresh, replacing the one made deaf by the pass before; otherwise
    // the second setter would pass without doing anything.
    Run("LoadButtonSprite(1, 0, " + Quote(looks) + ", false, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0);" + setter +
        "(1, false);");
    EXPECT_EQ(Eval("GetButtonSpriteEnableIntersect(1)"), "b:false") << setter;
    mouse.x = 5;
    mouse.y = 5;
    script->Update();
    EXPECT_EQ(Eval("IsIntersectMouseButtonSprite(1)"), "b:false") << setter;
  }
  Run("SetButtonSpriteEnableIntersect(1, true); DisableButtonSprite(1);");
  EXPECT_EQ(Eval("IsDisableButtonSprite(1)"), "b:true");
}

TEST_F(ScriptNativesTest, ParticlesLoadAlwaysSucceedAndTakeTheirBrightness) {
  // None of the five files was written, and still the load answers true and the id counts as
  // enabled: a script cannot learn of missing particle pictures from this result.
  EXPECT_EQ(Eval("LoadParticleSprite(4, \"a.bmp\", \"b.bmp\", \"c.bmp\", \"d.bmp\", \"e.bmp\", 0, 1, 5)"), "b:true");
  EXPECT_EQ(Eval("IsEnableParticleSprite(4)"), "b:true");
  Run("SetParticleSpriteBright(4, 400);");
  // No native reads a particle field's brightness back, so it is taken from the task itself; 400
  // is cut to 255.
  EXPECT_EQ(CGameScript::FindTask(script->GetParticlePool(), 4)->GetAlpha(), 255);
}

TEST_F(ScriptNativesTest, SoundVolumesAreHundredthsOfTheLevelWithTheCategoryLevel) {
  orvane_test::scriptframe::TestAudio audio(window.GetHwnd());
  CConfigData config;
  config.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::CategoryVolume(1), 30);
  config.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::CategoryVolume(0), 80);
  script->SetConfig(&config);
  // Loaded in the script's first frame, before any settings notification: the player's level already holds.
  EXPECT_EQ(Eval("LoadSound(1, " + Quote(audio.Tone()) + ", 1)"), "b:true");
  // The pool keys a sound by its script id plus an offset. Levels on this side are ten times the
  // script's hundredths: the category's 30 and the sound's own full volume give 300.
  EXPECT_EQ(CGameScript::FindTask(script->GetSoundPool(), 1 + CGameScript::kSoundIdOffset)->GetSound().GetVolumeLevel(),
            300);
  EXPECT_EQ(Eval("LoadSound(2, " + Quote(audio.Tone()) + ", 0)"), "b:true");
  // 50 hundredths of the category's 80 is 40, that is level 400. The getter reads the product, so
  // a script that sets 50 reads 40 back.
  EXPECT_EQ(Eval("SetVolumeSound(2, 50)"), "b:true");
  EXPECT_EQ(CGameScript::FindTask(script->GetSoundPool(), 2 + CGameScript::kSoundIdOffset)->GetSound().GetVolumeLevel(),
            400);
  EXPECT_EQ(Eval("GetVolumeSound(2)"), "i:40");
  EXPECT_EQ(Eval("SetPanSound(2, -30)"), "b:true");
  EXPECT_EQ(Eval("GetPanSound(2)"), "i:-30");
  // A category outside 0-2 plays at full level whatever the settings.
  EXPECT_EQ(Eval("LoadSound(3, " + Quote(audio.Tone()) + ", 7)"), "b:true");
  EXPECT_EQ(Eval("GetVolumeSound(3)"), "i:100");

  EXPECT_EQ(Eval("PlaySound(2, 0, 0.0)"), "b:true");
  EXPECT_EQ(Eval("IsPlaySound(2) && IsLoopSound(2)"), "b:true");
  EXPECT_EQ(Eval("FadeOutSound(2, 30)"), "b:true");
  // Waits in steps of 10 ms, with a frame run after each, for the fade to end and stop the looping
  // sound. The bound of 100 rounds keeps a fade that does not end from hanging the test, and the
  // check after the loop reports it.
  for (int i = 0; i < 100 && Eval("IsPlaySound(2)") == "b:true"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    script->Update();
  }
  EXPECT_EQ(Eval("IsPlaySound(2)"), "b:false");
  EXPECT_EQ(Eval("LoadSound(2, \"missing.wav\", 0)"), "b:false");
  EXPECT_EQ(Eval("GetPanSound(2)"), "i:-30");  // the old holder stays
  Run("ReleaseSound(2);");
  EXPECT_EQ(Eval("GetPanSound(2)"), "i:0");
  script.reset();  // the sounds go before the audio output
}

TEST_F(ScriptNativesTest, KeyNamesReachTheKeyboardByCodeInTheirMode) {
  keyboard.down = {0x1B};
  EXPECT_EQ(Eval("IsPushKey(\"VK_ESCAPE\", 1)"), "b:true");
  EXPECT_EQ(Eval("IsPushKey(\"VK_ESCAPE\", 0)"), "b:false");
  keyboard.down.clear();
  EXPECT_EQ(Eval("IsPushKey(\"VK_ESCAPE\", 1)"), "b:false");
  keyboard.asked.clear();
  Run("foreach (k in [\"VK_LBUTTON\", \"VK_9\", \"VK_Z\", \"VK_NUMPAD7\", \"VK_F24\", \"VK_OEM_CLEAR\", \"VK_NOPE\","
      " \"vk_escape\"]) IsPushKey(k, 0);");
  // Names turn into the Windows key codes. The spelling has to match exactly: the unlisted VK_NOPE
  // and the lower-case vk_escape both ask for code 0.
  EXPECT_EQ(keyboard.asked, (std::vector<int>{0x01, 0x39, 0x5A, 0x67, 0x87, 0xFE, 0, 0}));
  keyboard.held = {0x41};
  EXPECT_EQ(Eval("IsPushKey(\"VK_A\", 5)"), "b:false");  // a mode outside 0-2 still gives a value

  mouse.leftDown = true;
  for (const char* query : {"IsPushLButton(0)", "IsPushLButton(1)"}) EXPECT_EQ(Eval(query), "b:true") << query;
  for (const char* query : {"IsPushRButton(0)", "IsPushMButton(1)", "IsPushLButton(2)", "IsPushLButton(3)"})
    EXPECT_EQ(Eval(query), "b:false") << query;
  mouse.x = 12;
  mouse.y = 34;
  EXPECT_EQ(Eval("GetMousePosX() * 100 + GetMousePosY()"), "i:1234");
  Run("SetGuardMouse(3);");
  EXPECT_EQ(mouse.lockedFrames, 3u);
  EXPECT_EQ(Eval("IsGuardMouse()"), "b:true");
}

TEST_F(ScriptNativesTest, GameKeyNamesAskTheirLogicalKeys) {
  mouse.leftDown = true;  // logical keys 0 and 4 (both on the left button) went down
  EXPECT_EQ(Eval("IsPushGameKey(\"GK_SKIP\", 0)"), "b:true");
  EXPECT_EQ(Eval("IsPushGameKey(\"GK_OK\", 1)"), "b:true");
  EXPECT_EQ(Eval("IsPushGameKey(\"GK_NO\", 0)"), "b:false");
  EXPECT_EQ(Eval("IsPushGameKey(\"GK_SKIP\", 5)"), "b:false");
  EXPECT_EQ(Eval("IsPushGameKey(\"GK_UNKNOWN\", 0)"), "b:true");  // logical key 0
}

TEST_F(ScriptNativesTest, RandomNumbersSineTableAndCounters) {
  // A range of 0 would divide by zero in a plain modulo; the native answers 0 instead. It is asked
  // before the seeding, so whether it draws a number does not matter to the sequence below.
  EXPECT_EQ(Eval("GetRandom(0)"), "i:0");
  CRandom reference;
  reference.SetSeed(1234);
  // Both generators start from one seed and the reference draws once a pass, so they stay in step
  // only if GetRandom also draws exactly one number a call.
  CGameScript::GetRandomGenerator().SetSeed(1234);
  for (int n : {10, 1000, -1}) {
    // -1 counts as the unsigned 0xFFFFFFFF, nearly the full range. The script gets the result as a
    // signed 32-bit number, so a remainder of 0x80000000 or more comes out negative: 0xFFFFFFFE as
    // -2.
    const std::uint32_t expected = reference.GenRand() % static_cast<std::uint32_t>(n == -1 ? 0xFFFFFFFFu : n);
    EXPECT_EQ(Eval("GetRandom(" + std::to_string(n) + ")"), "i:" + std::to_string(static_cast<std::int32_t>(expected)));
  }
  // The angle unit is 1/512 of a turn: 128 is a quarter, and 640 = 512 + 128 wraps round to the
  // same value.
  EXPECT_EQ(Eval("GetSin(128)"), "f:1.000000");
  EXPECT_EQ(Eval("GetCos(0)"), "f:1.000000");
  EXPECT_EQ(Eval("GetSin(640) == GetSin(128) && GetCos(128) == GetSin(0)"), "b:true");

  EXPECT_EQ(Eval("CreateCounter(1, 0)"), "b:true");
  EXPECT_EQ(Eval("CreateCounter(1, 4)"), "b:false");
  ASSERT_NE(script->FindCounter(1), nullptr);
  // Step counts: the values from start to end inclusive, so 11 values make 10 moves.
  auto* recorder = new StepRecorder();
  script->AddCounter(2, recorder);
  Run("foreach (n in [11, -11, 1, 0, -1]) SetCounter(2, 0, 100, n);");
  // Counts above 1 in size lose one towards 0 with the sign kept, so -11 gives -10; 1, 0 and -1
  // pass unchanged, so that 1 does not turn into no move at all.
  EXPECT_EQ(recorder->steps, (std::vector<int>{10, -10, 1, 0, -1}));
  // 11 values from 0 to 100 are ten moves of 10, so move 5 stands at 50 and move 10 at the end
  // value.
  Run("SetCounter(1, 0, 100, 11);");
  EXPECT_EQ(Eval("GetCounterValue(1, 5)"), "i:50");
  EXPECT_EQ(Eval("GetCounterValue(1, 10)"), "i:100");
  Run("ReleaseCounter(1);");
  EXPECT_EQ(Eval("GetCounterValue(1, 5)"), "i:0");
}

TEST_F(ScriptNativesTest, MessageBoxesAnswerThroughThePlatform) {
  std::vector<UINT> shown;
  int answer = IDNO;
  platform::testing::SetMessageBoxResponder([&](const std::string&, const std::string&, UINT type) {
    shown.push_back(type);
    return answer;
  });
  // The third argument picks the buttons: 0 gives a plain OK box, which answers true even though
  // the responder says No; 1 gives yes/no, true for Yes and false for No. The fourth picks the
  // icon.
  EXPECT_EQ(Eval("MessageBox(\"t\", \"c\", 0, 1)"), "b:true");
  EXPECT_EQ(Eval("MessageBox(\"t\", \"c\", 1, 2)"), "b:false");
  answer = IDYES;
  EXPECT_EQ(Eval("MessageBox(\"t\", \"c\", 1, 0)"), "b:true");
  EXPECT_EQ(Eval("MessageBox(\"t\", \"c\", 2, 0)"), "b:false");
  // The responder refers to this test's locals, so it has to be taken out before they go.
  platform::testing::SetMessageBoxResponder(nullptr);
  // Three entries for four calls: button kind 2 is answered false without a box being shown.
  EXPECT_EQ(shown, (std::vector<UINT>{MB_OK | MB_ICONINFORMATION, MB_YESNO | MB_ICONERROR, MB_YESNO}));
}

TEST_F(ScriptNativesTest, SuspendThreeCallsDeepMovesTheScriptOneStepPerFrame) {
  // The Suspend sits in c, called by b, called by a, called by main: the whole chain has to be
  // kept and go on where it stopped, with main's loop counter intact.
  Run("LoadSprite(1, " + Quote(red) + ", false);"
      "function c() { Suspend(); } function b() { c(); } function a() { b(); }"
      "function main() { for (local i = 1; i <= 3; i++) { SetSpritePos(1, i, 0); a(); } }");
  Start("main");
  // Start has already run main to its first Suspend, so x is 1 before any Update. The first two
  // Updates each run one more turn of the loop; the third finds the loop over and lets main
  // return.
  for (int frame = 1; frame <= 3; ++frame) {
    EXPECT_EQ(CGameScript::FindTask(script->GetSpritePool(), 1)->m_Transform.x, frame);
    EXPECT_TRUE(script->GetSquirrel().IsSuspended());
    script->Update();
  }
  EXPECT_FALSE(script->GetSquirrel().IsSuspended());
}

TEST_F(ScriptNativesTest, AnArgumentOfTheWrongTypeReadsEmptyAndIsLoggedOncePerLine) {
  orvane_test::DebugCapture log;
  Run("LoadSprite(1, " + Quote(red) + ", false);\n"
      "for (local i = 0; i < 3; i++) SetSpritePos(1, \"12\", 5);\n"
      "SetSpritePos(1, \"12\", 6);");
  // The string "12" is not converted: x reads 0, and the call still goes through with its y, so 0
  // * 10 + 6.
  EXPECT_EQ(Eval("GetSpritePosX(1) * 10 + GetSpritePosY(1)"), "i:6");
  std::vector<std::string> lines;
  for (const std::string& line : log.Lines()) {
    if (line.find("SetSpritePos") != std::string::npos) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(tmp.Path("s0.txt") + ":2"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(":3"), std::string::npos) << lines[1];
}


// Every native through a scene script, one row a native in binding order (the particle bright setter, bound
// twice under one name, once): called with arguments of the right types, each shows one effect or result, so a
// misspelt name, a missing binding or arguments read in the wrong order fail here. The rows run in order and
// build on each other (sprite 1, divided sprite 2, button 3, particle field 4, sounds 1 and 2, counter 1).
TEST_F(ScriptNativesTest, EveryNativeShowsItsEffectFromAScript) {
  orvane_test::scriptframe::TestAudio audio(window.GetHwnd());
  // The game gives its sounds a playback rate of their own at start.
  auto* soundConfig = VaduZiriZOV4er::Base::Sound::CDirectSoundConfig::GetInnerConfig();
  // The configuration outlives this test, so the old value is kept and put back at the end. The
  // control is switched on before any sound is loaded, for the rows that change a sound's
  // frequency.
  const BYTE frequencyControl = soundConfig->CtrlFrequency;
  soundConfig->CtrlFrequency = 1;
  // A sheet of 5 x 2 cells; the second row is the first with 8 added to the blue, 0x101010 and
  // 0x101018, so rows can be told apart as well as columns.
  const std::string grid = WriteBmp("grid.bmp", 100, 40, [](int x, int y) { return kLooks[x / 20] + (y / 20) * 8; });
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(VaduZiriZOV4er::Tools::MakeSoundFile("tone 330 8", false, &bytes, &error)) << error;
  tmp.WriteNative("long.wav", std::string(bytes.begin(), bytes.end()));
  // The paths go into root slots so the rows can name pictures and sounds as plain words; the
  // slots last for the whole table, as the rows run on one machine.
  Run("red <- " + Quote(red) + "; grid <- " + Quote(grid) + "; tone <- " + Quote(audio.Tone()) + "; long <- " +
      Quote(tmp.Path("long.wav")) + ";");
  int answers = 0;
  platform::testing::SetMessageBoxResponder([&](const std::string&, const std::string&, UINT) {
    ++answers;
    return IDYES;
  });
  CRandom reference;
  reference.SetSeed(99);
  const std::string random = "i:" + std::to_string(static_cast<std::int32_t>(reference.GenRand() % 1000u));

  // A row runs in a fixed order: before, code, then probe or else expr. The name has to appear as
  // a call in code or expr, so a probed row carries its call in code.
  struct Row {
    std::string name;
    std::function<void()> before;  // input or frames the row needs first
    std::string code;              // statements run first
    std::string expr;              // the effect or result, evaluated as "kind:value"
    std::string expected;
    std::function<std::string()> probe = nullptr;  // in place of expr: what the game side shows
  };
  const auto frame = [&] { script->Update(); };
  // The getters of a picture family ("Sprite", "DivideSprite", "ButtonSprite") on an id, each read against the
  // value the family's setters above stored: width, height, position, bright, scale, rotation.
  const auto getters = [](const std::string& family, int id, const std::vector<const char*>& values) {
    // The order has to match the `values` a caller passes, fourteen of them; values[i] is read
    // without a check, so a part added here needs a value in each of the three lists below.
    static const char* const kParts[] = {"Width",   "Height",        "PosX",          "PosY",     "Bright",
                                         "ScaleX",  "ScaleY",        "ScaleCenterX",  "ScaleCenterY",
                                         "RotateX", "RotateY",       "RotateZ",       "RotateCenterX",
                                         "RotateCenterY"};
    std::vector<Row> out;
    for (std::size_t i = 0; i < std::size(kParts); ++i) {
      const std::string name = "Get" + family + kParts[i];
      out.push_back({name, nullptr, "", name + "(" + std::to_string(id) + ")", values[i]});
    }
    return out;
  };
  const auto pointerAt = [&](int x, int y, bool click) {
    // The click lasts one frame: the button is let go after the Update, so the next click is a new
    // press and not a held button. The position stays where it was put. The arguments are copied,
    // as the lambda runs only when its row's turn comes.
    return [this, x, y, click] {
      mouse.x = x;
      mouse.y = y;
      mouse.leftDown = click;
      script->Update();
      mouse.leftDown = false;
    };
  };
  const auto eventually = [&](const std::string& expr, const std::string& value) {
    return [this, expr, value] {
      orvane_test::Eventually([&] { return Eval(expr) == value; });
      // The last Eval is returned rather than the success of the wait, so a row that runs out of
      // time shows the value it got stuck at.
      return Eval(expr);
    };
  };
  // The table is built whole before a row runs, so whatever depends on the moment sits in a
  // lambda. Input set by one row stays for later ones: the left button pressed for IsPushLButton
  // is still down when IsPushGameKey asks for GK_OK.
  std::vector<Row> rows;
  const auto add = [&rows](std::vector<Row> more) {
    for (Row& row : more) rows.push_back(std::move(row));
  };
  add({
      // Suspended after its start and after one frame, finished after the second: "ss-", then its last step.
      {"Suspend", nullptr, "function steps() { step <- 1; Suspend(); step <- 2; Suspend(); step <- 3; }", "", "ss-i:3",
       [&] {
         std::string out;
         Start("steps");
         for (int i = 0; i < 3; ++i) {
           out += script->GetSquirrel().IsSuspended() ? "s" : "-";
           if (i < 2) frame();
         }
         return out + Eval("step");
       }},
      {"MessageBox", nullptr, "", "MessageBox(\"text\", \"caption\", 1, 0)", "b:true"},
      // sprites
      {"LoadSprite", nullptr, "", "LoadSprite(1, red, true)", "b:true"},
      {"ReleaseSprite", nullptr, "LoadSprite(9, red, false); ReleaseSprite(9);", "IsEnableSprite(9)", "b:false"},
      {"IsEnableSprite", nullptr, "", "IsEnableSprite(1)", "b:true"},
      {"SetSpriteLinear", nullptr, "SetSpriteLinear(1, false);", "IsSpriteLinear(1)", "b:false"},
      {"SetSpritePos", nullptr, "SetSpritePos(1, 7, 8);", "GetSpritePosX(1) * 1000 + GetSpritePosY(1)", "i:7008"},
      {"SetSpriteBright", nullptr, "SetSpriteBright(1, 300);", "GetSpriteBright(1)", "i:255"},
      {"SetSpriteScale", nullptr, "SetSpriteScale(1, 2.0, 0.5, 3, 4);", "GetSpriteScaleX(1) * 10 + GetSpriteScaleY(1)",
       "f:20.500000"},
      {"SetSpriteRotate", nullptr, "SetSpriteRotate(1, 1, 2, 3, 4, 5);", "GetSpriteRotateCenterY(1)", "i:5"},
      {"IsSpriteLinear", nullptr, "SetSpriteLinear(1, true);", "IsSpriteLinear(1)", "b:true"},
  });
  // The bright 255 is the cut 300; the scale centre is (3, 4) and the rotation 1, 2, 3 about (4,
  // 5). Width and height stay 40 and 30 although the sprite is scaled, as the getters give the
  // picture's own size.
  add(getters("Sprite", 1,
              {"i:40", "i:30", "i:7", "i:8", "i:255", "f:2.000000", "f:0.500000",
               "i:3", "i:4", "i:1", "i:2", "i:3", "i:4", "i:5"}));
  // The combined checks weigh the two values differently so that a swap shows: scales 1.5 and 3.0
  // make 18, where 3.0 and 1.5 would make 31.5. Id 9 is a throwaway, loaded and released in one
  // row, so that sprite 2 stays for the rows that follow.
  add({
      // divided sprites (a grid of 5 x 2 cells of 20 x 20)
      {"LoadDivideSprite", nullptr, "", "LoadDivideSprite(2, grid, false, 5, 2)", "b:true"},
      {"ReleaseDivideSprite", nullptr, "LoadDivideSprite(9, grid, false, 1, 1); ReleaseDivideSprite(9);",
       "IsEnableDivideSprite(9)", "b:false"},
      {"IsEnableDivideSprite", nullptr, "", "IsEnableDivideSprite(2)", "b:true"},
      {"SetDivideSpriteNum", nullptr, "SetDivideSpriteNum(2, 3, 1);",
       "GetDivideSpriteNumX(2) * 10 + GetDivideSpriteNumY(2)", "i:31"},
      {"SetDivideSpriteLinear", nullptr, "SetDivideSpriteLinear(2, false);", "IsDivideSpriteLinear(2)", "b:false"},
      {"SetDivideSpritePos", nullptr, "SetDivideSpritePos(2, 9, 10);",
       "GetDivideSpritePosX(2) * 1000 + GetDivideSpritePosY(2)", "i:9010"},
      {"SetDivideSpriteBright", nullptr, "SetDivideSpriteBright(2, -5);", "GetDivideSpriteBright(2)", "i:0"},
      {"SetDivideSpriteScale", nullptr, "SetDivideSpriteScale(2, 1.5, 3.0, 6, 7);",
       "GetDivideSpriteScaleX(2) * 10 + GetDivideSpriteScaleY(2)", "f:18.000000"},
      {"SetDivideSpriteRotate", nullptr, "SetDivideSpriteRotate(2, 6, 7, 8, 9, 1);",
       "GetDivideSpriteRotateCenterY(2)", "i:1"},
      {"GetDivideSpriteNumX", nullptr, "", "GetDivideSpriteNumX(2)", "i:3"},
      {"GetDivideSpriteNumY", nullptr, "", "GetDivideSpriteNumY(2)", "i:1"},
      {"IsDivideSpriteLinear", nullptr, "SetDivideSpriteLinear(2, true);", "IsDivideSpriteLinear(2)", "b:true"},
  });
  add(getters("DivideSprite", 2,
              {"i:20", "i:20", "i:9", "i:10", "i:0", "f:1.500000", "f:3.000000",
               "i:6", "i:7", "i:6", "i:7", "i:8", "i:9", "i:1"}));
  // Button 3 keeps its state between rows, so their order matters: the first clicking row pushes
  // it down, the second pushes it up. The IsIntersectButtonSprite row also pushes it up, because
  // the row before left it disabled and the pointer rows start from an up button. The "First"
  // query follows the pointer row with no frame between, as it asks about the frame in which the
  // pointer arrived.
  add({
      // buttons (kind 2: a click pushes down and up; cells of 20 x 20 at 50, 60)
      {"LoadButtonSprite", nullptr, "",
       "LoadButtonSprite(3, 2, grid, false, 5, 2, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0)", "b:true"},
      {"ReleaseButtonSprite", nullptr,
       "LoadButtonSprite(9, 0, grid, false, 5, 2, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0); ReleaseButtonSprite(9);",
       "IsEnableButtonSprite(9)", "b:false"},
      {"IsEnableButtonSprite", nullptr, "", "IsEnableButtonSprite(3)", "b:true"},
      {"SetButtonSpriteEnableIntersect", nullptr, "SetButtonSpriteEnableIntersect(3, false);",
       "GetButtonSpriteEnableIntersect(3)", "b:false"},
      {"GetButtonSpriteEnableIntersect", nullptr, "SetButtonSpriteEnableIntersect(3, true);",
       "GetButtonSpriteEnableIntersect(3)", "b:true"},
      {"SetButtonSpriteEnableIntersectModeAlpha", nullptr,
       "SetButtonSpriteEnableIntersect(3, false); SetButtonSpriteEnableIntersectModeAlpha(3, true);",
       "GetButtonSpriteEnableIntersect(3)", "b:true"},
      {"PushDownButtonSprite", nullptr, "PushDownButtonSprite(3);", "IsPushButtonSprite(3)", "b:true"},
      {"PushUpButtonSprite", nullptr, "PushUpButtonSprite(3);", "IsPushButtonSprite(3)", "b:false"},
      {"DisableButtonSprite", nullptr, "DisableButtonSprite(3);", "IsDisableButtonSprite(3)", "b:true"},
      {"IsIntersectButtonSprite", nullptr, "SetButtonSpritePos(3, 50, 60); PushUpButtonSprite(3);",
       "IsIntersectButtonSprite(3, 55, 65) && !IsIntersectButtonSprite(3, 45, 65)", "b:true"},
      {"IsIntersectMouseButtonSprite", pointerAt(55, 65, false), "", "IsIntersectMouseButtonSprite(3)", "b:true"},
      {"IsIntersectMouseButtonSpriteFirst", nullptr, "", "IsIntersectMouseButtonSpriteFirst(3)", "b:true"},
      {"IsPushButtonSprite", pointerAt(55, 65, true), "", "IsPushButtonSprite(3)", "b:true"},
      {"IsPushDownButtonSprite", nullptr, "", "IsPushDownButtonSprite(3)", "b:true"},
      {"IsPushUpButtonSprite", pointerAt(55, 65, true), "", "IsPushUpButtonSprite(3) && !IsPushButtonSprite(3)",
       "b:true"},
      {"IsDisableButtonSprite", nullptr, "DisableButtonSprite(3);", "IsDisableButtonSprite(3)", "b:true"},
      {"SetButtonSpritePos", nullptr, "SetButtonSpritePos(3, 52, 61);",
       "GetButtonSpritePosX(3) * 100 + GetButtonSpritePosY(3)", "i:5261"},
      {"SetButtonSpriteBright", nullptr, "SetButtonSpriteBright(3, 128);", "GetButtonSpriteBright(3)", "i:128"},
      {"SetButtonSpriteScale", nullptr, "SetButtonSpriteScale(3, 0.25, 4.0, 2, 3);",
       "GetButtonSpriteScaleX(3) * 100 + GetButtonSpriteScaleY(3)", "f:29.000000"},
      {"SetButtonSpriteRotate", nullptr, "SetButtonSpriteRotate(3, 9, 8, 7, 6, 5);",
       "GetButtonSpriteRotateCenterY(3)", "i:5"},
  });
  add(getters("ButtonSprite", 3,
              {"i:20", "i:20", "i:52", "i:61", "i:128", "f:0.250000", "f:4.000000",
               "i:2", "i:3", "i:9", "i:8", "i:7", "i:6", "i:5"}));
  // Sound 2 loops, so it is still playing when it is paused, replayed and moved to second 5; sound
  // 1 is faded in and out, then to volume 30 and pan 40, before the setters write 50 and -30. No
  // config is set in this test, so no category level scales the volume and 50 reads back as 50.
  // The position check leaves a sixtieth of a second above 5.0, since the sound runs on between
  // the calls.
  add({
      // particles (one picture; the empty slots are unused)
      {"LoadParticleSprite", nullptr, "", "LoadParticleSprite(4, \"\", red, \"\", \"\", \"\", 0, 2, 50)", "b:true"},
      {"ReleaseParticleSprite", nullptr,
       "LoadParticleSprite(9, red, \"\", \"\", \"\", \"\", 0, 2, 50); ReleaseParticleSprite(9);",
       "IsEnableParticleSprite(9)", "b:false"},
      {"IsEnableParticleSprite", nullptr, "", "IsEnableParticleSprite(4)", "b:true"},
      {"SetParticleSpriteBright", nullptr, "SetParticleSpriteBright(4, 77);", "", "77",
       [this] { return std::to_string(CGameScript::FindTask(script->GetParticlePool(), 4)->GetAlpha()); }},
      // sounds: 1 a short tone (whole), 2 an 8-second one (streamed)
      {"LoadSound", nullptr, "", "LoadSound(1, tone, 1) && LoadSound(2, long, 0)", "b:true"},
      {"ReleaseSound", nullptr, "LoadSound(9, tone, 0); ReleaseSound(9);", "GetVolumeSound(9)", "i:0"},
      {"PlaySound", nullptr, "", "PlaySound(2, 0, 0.0)", "b:true"},
      {"StopSound", nullptr, "", "StopSound(2) && !IsPlaySound(2)", "b:true"},
      {"PauseSound", nullptr, "PlaySound(2, 0, 0.0);", "PauseSound(2) && !IsPlaySound(2)", "b:true"},
      {"ReplaySound", nullptr, "", "ReplaySound(2) && IsPlaySound(2)", "b:true"},
      {"FadeInSound", nullptr, "", "FadeInSound(1, 0, 100, 0.0) && IsPlaySound(1)", "b:true"},
      {"FadeOutSound", nullptr, "FadeOutSound(1, 10);", "", "b:false", eventually("IsPlaySound(1)", "b:false")},
      {"FadeVolumeSound", nullptr, "FadeVolumeSound(1, 30, 0);", "", "i:30", eventually("GetVolumeSound(1)", "i:30")},
      {"FadePanSound", nullptr, "FadePanSound(1, 40, 0);", "", "i:40", eventually("GetPanSound(1)", "i:40")},
      {"SetCurrentPosSound", nullptr, "", "SetCurrentPosSound(2, 5.0) && IsPlaySound(2)", "b:true"},
      {"GetCurrentPosSound", nullptr, "",
       "SetCurrentPosSound(2, 5.0) && GetCurrentPosSound(2) > 4.999 && GetCurrentPosSound(2) < 5.0 + 1.0 / 60",
       "b:true"},
      {"SetVolumeSound", nullptr, "", "SetVolumeSound(1, 50)", "b:true"},
      {"GetVolumeSound", nullptr, "", "GetVolumeSound(1)", "i:50"},
      {"SetPanSound", nullptr, "", "SetPanSound(1, -30)", "b:true"},
      {"GetPanSound", nullptr, "", "GetPanSound(1)", "i:-30"},
      {"SetFrequencySound", nullptr, "", "SetFrequencySound(1, 22050) && SetFrequencySound(2, 11025)", "b:true"},
      {"GetFrequencySound", nullptr, "", "GetFrequencySound(1) == 22050 && GetFrequencySound(2) == 11025", "b:true"},
      {"IsPlaySound", nullptr, "", "IsPlaySound(2)", "b:true"},
      {"IsPauseSound", nullptr, "PauseSound(2);", "IsPauseSound(2)", "b:true"},
      {"IsLoopSound", nullptr, "", "IsLoopSound(2)", "b:true"},
      // input
      {"IsPushKey", [this] { keyboard.down = {0x1B}; }, "",
       "IsPushKey(\"VK_ESCAPE\", 1) && !IsPushKey(\"VK_ESCAPE\", 0)", "b:true"},
      {"IsPushLButton", [this] { mouse.leftDown = true; }, "", "IsPushLButton(1)", "b:true"},
      {"IsPushRButton", nullptr, "", "IsPushRButton(0)", "b:false"},
      {"IsPushMButton", nullptr, "", "IsPushMButton(0)", "b:false"},
      {"GetMousePosX", [this] { mouse.x = 12; }, "", "GetMousePosX()", "i:12"},
      {"GetMousePosY", [this] { mouse.y = 34; }, "", "GetMousePosY()", "i:34"},
      {"IsPushGameKey", nullptr, "", "IsPushGameKey(\"GK_OK\", 1) && !IsPushGameKey(\"GK_NO\", 0)", "b:true"},
      {"SetGuardMouse", nullptr, "SetGuardMouse(3); guarded <- IsGuardMouse(); SetGuardMouse(-1);",
       "guarded && !IsGuardMouse()", "b:true"},
      {"IsGuardMouse", nullptr, "SetGuardMouse(2);", "IsGuardMouse()", "b:true"},
      // numbers and counters
      {"GetRandom", [] { CGameScript::GetRandomGenerator().SetSeed(99); }, "", "GetRandom(1000)", random},
      {"GetSin", nullptr, "", "GetSin(128)", "f:1.000000"},
      {"GetCos", nullptr, "", "GetCos(256)", "f:-1.000000"},
      {"CreateCounter", nullptr, "", "CreateCounter(1, 0)", "b:true"},
      {"SetCounter", nullptr, "SetCounter(1, 0, 100, 11);", "GetCounterValue(1, 5)", "i:50"},
      {"GetCounterValue", nullptr, "", "GetCounterValue(1, 10)", "i:100"},
      {"ReleaseCounter", nullptr, "ReleaseCounter(1);", "GetCounterValue(1, 10)", "i:0"},
  });
  std::set<std::string> covered;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    covered.insert(row.name);
    // Ties the row's name to what it runs: a row that named one native and called another would
    // otherwise count the name as covered.
    EXPECT_NE((row.code + row.expr).find(row.name + "("), std::string::npos) << "the row calls it";
    if (row.before) row.before();
    if (!row.code.empty()) Run(row.code);
    EXPECT_EQ(row.probe ? row.probe() : Eval(row.expr), row.expected);
  }
  EXPECT_EQ(answers, 1);
  platform::testing::SetMessageBoxResponder(nullptr);

  // The rows are exactly the bound names: 126, one of them bound twice.
  EXPECT_EQ(covered, NativeNames());
  // A set, so the twice-bound brightness setter counts once here and twice in kNativeCount. The
  // comparison above works both ways: a native without a row fails, and so does a row whose name
  // is not bound.
  EXPECT_EQ(covered.size(), static_cast<std::size_t>(CGameScript::kNativeCount - 1));
  script.reset();  // the sounds go before the audio output
  soundConfig->CtrlFrequency = frequencyControl;
}

}  // namespace
