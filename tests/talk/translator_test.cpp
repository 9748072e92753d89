/*
 * Runs the talk translators and the script-tool helper on small compiled scripts and checks what
 * they request, log and mark as read. Host plays the talk manager: it compiles and loads a script,
 * and its picture and sound recorders append to one call list, so requests are compared in order.
 * Tests either execute the whole flow or step a single record, which marks its line as read and
 * may look ahead to preload. The script-tool tests map the shared block themselves and read the
 * helper's writes at fixed offsets. Debug mode and the command line are process-wide and are set
 * back after use.
 */
#include "talk/script/translator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file/file_pool.h"
#include "platform/testing.h"
#include "platform/win32/file.h"
#include "platform/win32/mapping.h"
#include "support/debug_capture.h"
#include "support/temp_folder.h"
#include "talk/record/config_data.h"
#include "talk/recording_cg_manager.h"
#include "talk/script/script_tool.h"
#include "talk/script_fixture.h"

namespace {

using namespace VaduZiriZOV4er::GameLibrary;
using orvane_test::CompileImage;
using orvane_test::DebugCapture;
using orvane_test::RecordingCgImageManager;
using orvane_test::TempFolder;
using orvane_test::WriteScript;
using Calls = std::vector<std::string>;

// This process's own script-tool block, so that parallel tests and a running game never meet.
const std::string kBlockName = "orvane-test-script-tool-" + std::to_string(getpid());
// The comma expression makes the call part of static initialization, so the name is set before a
// test runs. It has to stay below kBlockName, which is initialized first because it is defined
// first.
const bool kBlockNamed = (CScriptToolHelper::SetMappingName(kBlockName), true);

// Writes into a list it does not own. Host passes the picture recorder's list, which puts sound
// and picture requests in one sequence.
class RecordingSound : public ITalkSoundPreload {
 public:
  Calls* calls;
  explicit RecordingSound(Calls* out) : calls(out) {}
  void Preload(const std::string& file, int group, int slot) override {
    calls->push_back("Sound " + file + "," + std::to_string(group) + "," + std::to_string(slot));
  }
};

// A talk manager as far as the translators see it, with a script loaded through the real factory.
class Host : public ITalkTranslatorHost {
 public:
  TempFolder folder;
  CConfigData config;
  // Must be declared before sound, whose initializer takes the address of this member's call list;
  // the same holds for factory and control below.
  RecordingCgImageManager cg;
  RecordingSound sound{&cg.calls};
  CTalkTranslatorFactory factory{this};
  CScriptCommandControl control{&factory};
  bool skipping = false;
  // One byte above the limit, so look-ahead requests are on by default; a value equal to the limit
  // already turns them off.
  std::uint64_t textureMemory = CTalkTranslatorBase::kPreloadTextureMemory + 1;
  std::string path;

  // Forces debug mode to 0, which lets requests through. A test that needs another mode has to set
  // it after building its Host, or this constructor overwrites it.
  explicit Host(const std::string& source) {
    CTalkTranslatorBase::SetDebugModeForTest(0);
    path = WriteScript(folder, CompileImage(source));
    EXPECT_TRUE(control.Load(path));
  }
  ~Host() override { CTalkTranslatorBase::SetDebugModeForTest(-1); }
  CScriptCommandControl* GetCommandControl() override { return &control; }
  CConfigData* GetConfigData() override { return &config; }
  ITalkCgImageManager* GetCgImageManager() override { return &cg; }
  ITalkSoundPreload* GetSoundPreload() override { return &sound; }
  bool IsSkipping() override { return skipping; }
  std::uint64_t GetAvailableTextureMemory() override { return textureMemory; }

  // Read marks are looked up by script path and line number, so the path must be the one the
  // script was loaded from.
  bool IsRead(std::int32_t line) { return config.GetReadChecker().IsRead(path, static_cast<std::uint32_t>(line)); }
  // Runs the common step of the record with this id, as a wait or message translator does.
  void Step(std::int32_t id) { CTalkTranslatorBase::CommonStep(control.FindCommand(id), this); }
};

TEST(TalkTranslatorTable, EmptySlotsLogAndOutOfRangeCodesRunAsComments) {
  Host host("orvane-scenario 1\nComment\ncode=23\ncode=300\ncode=-1\ncode=1\n");
  DebugCapture log;
  EXPECT_TRUE(host.control.Execute(nullptr));
  EXPECT_EQ(host.control.GetCurrentId(), 0);
  EXPECT_EQ(log.Lines(),
            std::vector<std::string>{"CScriptCommandControl::Execute() IScriptTranslatorFactory::Create()に失敗"});
  // Every command but the empty slot ran the common step.
  for (std::int32_t line : {2, 4, 5, 6}) EXPECT_TRUE(host.IsRead(line)) << line;
  EXPECT_FALSE(host.IsRead(3));
  EXPECT_TRUE(host.cg.calls.empty());

  // The two comment slots are objects of their own, bound to the factory's talk manager.
  CTalkTranslatorCreator* table = CTalkTranslatorCreator::GetInstance();
  ASSERT_NE(table->Get(0), nullptr);
  EXPECT_NE(table->Get(0), table->Get(1));
  EXPECT_EQ(host.factory.Create(-5), table->Get(0));
  EXPECT_EQ(table->Get(0)->GetMediator(), &host);
  // The slots of no command stay empty.
  auto isEmptySlot = [](int code) {
    // Codes 0 and 1 are the comment slots checked above, so the loop starts at 2. An entry filled
    // or emptied in the table needs the same change in these ranges.
    return (code >= 23 && code <= 29) || code == 49 || (code >= 55 && code <= 59) || (code >= 62 && code <= 70) ||
           (code >= 76 && code <= 79) || code == 102 || (code >= 110 && code <= 114) || code >= 116;
  };
  // Every other slot holds its command's translator.
  for (int code = 2; code < kAdvCommandCount; ++code)
    EXPECT_EQ(table->Get(code) == nullptr, isEmptySlot(code)) << code;
}

// Every code the look-ahead preloads, up to the message; the wait on line 2 starts the walk.
const std::string kLookAhead =
    "orvane-scenario 1\n"
    "Wait time=100\n"
    "UpdateCg rule=\"rule\\\\r1.bmp\"\n"
    "UpdateCg rule=\"rule\\\\r2.bmp\"\n"
    "UpdateCg\n"
    "LoadBg file=\"bg1\"\n"
    "LoadCg file=\"cg1\"\n"
    "LoadSc place=2 file=\"eye\\\\e1.txt\"\n"
    "LoadSc place=5 file=\"sc1.png\"\n"
    "LoadSc place=6 file=\"not_a_place\"\n"
    "LoadSprite show=1 file=\"sp1\"\n"
    "LoadSprite show=2 file=\"not_shown\"\n"
    "LoadSpriteAnime show=0 value1=3 value2=4 flag=7 file=\"an1\"\n"
    "PlayBGM slot=2 file=\"bgm1\"\n"
    "PlaySE slot=3 group2=1 file=\"se1\"\n"
    "PlayVoice slot=4 group4=1 file=\"v1\"\n"
    "BeginNoise\n"
    "Zangeki p0=1 p1=2 p2=99 p4=3\n"
    "BeginSand p0=1 p1=2 p2=3\n"
    "BeginRain p0=4 p1=5 p2=6\n"
    "BeginRainEx p0=1 p1=2 p2=3 p3=4 p4=5\n"
    "LoadSpriteAura show=1 aura=9 file=\"au1\"\n"
    "LoadScrollX speed=1500 file=\"sx\"\n"
    "LoadScrollY speed=250 file=\"sy\"\n"
    "BeginNoise2 file=\"n2\"\n"
    "BeginParticle1 value=7 p2=500 p3=3 p4=4 p5=5 p7=250 p8=8 p9=9 s0=\"pa\" s1=\"pb\"\n"
    "LoadAnime2 value=6 flag=2 file=\"a2\"\n"
    "DeleteBg\n"
    "ShowMsg text=\"stop\"\n"
    "LoadBg file=\"after the message\"\n";

// The expected list pins how fields map to arguments: Sand's p0=1 p1=2 p2=3 arrives as 2,1,3,
// Zangeki skips p2=99 and takes p4, and a scroll speed of 1500 becomes 1.5. LoadSc with place=6,
// LoadSprite with show=2 and DeleteBg ask for nothing, and the background after the message is not
// reached.
TEST(TalkTranslatorLookAhead, RequestsFollowTheActionTableUpToTheNextMessage) {
  Host host(kLookAhead);
  VaduZiriZOV4er::Base::File::CFilePool* pool = VaduZiriZOV4er::Base::File::CFilePool::GetInstance();
  // The pool is a process-wide singleton, so it is emptied first; otherwise the entry count below
  // could include files from elsewhere.
  pool->Purge();
  host.Step(2);
  // The noise requests carry the screen size from the settings, so the expected text is built from
  // the same record.
  const std::string w = std::to_string(host.config.GetScreenWidth());
  const std::string h = std::to_string(host.config.GetScreenHeight());
  const Calls expected = {
      "PreloadCgImage bg1",
      "PreloadCgImage cg1",
      "PreloadCgEye eye\\e1.txt",
      "PreloadCgImage sc1.png",
      "PreloadCgImage sp1",
      "PreloadCgAnime an1,3,4,true",
      "Sound bgm1,0,2",
      "Sound se1,1,3",
      "Sound v1,3,5",
      "PreloadCgNoise " + w + "," + h,
      "PreloadCgZangeki 1,2,3",
      "PreloadCgSand 2,1,3",
      "PreloadCgRain 5,4,6",
      "PreloadCgRainEx 2,1,3,4,5",
      "PreloadCgAura au1,9",
      "PreloadCgScrollX sx,1.5",
      "PreloadCgScrollY sy,0.25",
      "PreloadCgNoiseEx n2," + w + "," + h,
      "PreloadCgParticle1 7,{pa,pb,,,,0.5,0.25,8,9,3,4,5}",
      "PreloadCgAnime2 a2,6,true",
  };
  EXPECT_EQ(host.cg.calls, expected);
  // The rule picture is asked for once a walk, from the first transition that names one.
  EXPECT_EQ(pool->GetEntryCount(), 1u);
  pool->Purge();

  // While skipping, the animation text is left out.
  host.cg.calls.clear();
  host.skipping = true;
  host.Step(2);
  // The full walk makes 20 requests and the animation text is the last, so 19 remain and the final
  // one is now the particle request at index 18.
  EXPECT_EQ(host.cg.calls.size(), expected.size() - 1);
  EXPECT_EQ(host.cg.calls.back(), expected[expected.size() - 2]);
  pool->Purge();
}

TEST(TalkTranslatorLookAhead, OnlyWaitsAndMessagesLookAheadAndTheNextOneEndsTheWalk) {
  Host host(
      "orvane-scenario 1\n"
      "Wait\n"                  // 2: meets the message first
      "ShowMsg text=\"a\"\n"    // 3
      "LoadBg file=\"b1\"\n"    // 4: not a wait or message itself
      "LoadBg file=\"b2\"\n"
      "Wait\n"                  // 6
      "LoadBg file=\"b3\"\n");
  host.Step(2);
  EXPECT_TRUE(host.cg.calls.empty());
  host.Step(4);
  EXPECT_TRUE(host.cg.calls.empty());
  host.Step(3);
  EXPECT_EQ(host.cg.calls, (Calls{"PreloadCgImage b1", "PreloadCgImage b2"}));
  host.cg.calls.clear();
  host.Step(6);  // the walk ends where the flow ends
  EXPECT_EQ(host.cg.calls, (Calls{"PreloadCgImage b3"}));
  EXPECT_TRUE(host.IsRead(2) && host.IsRead(3) && host.IsRead(4) && host.IsRead(6));
}

TEST(TalkTranslatorLookAhead, DebugModeOrTooLittleTextureMemoryStopsRequestsButNotReadMarks) {
  struct Case {
    int debugMode;
    std::uint64_t memory;
    bool requests;
  };
  constexpr std::uint64_t kLimit = CTalkTranslatorBase::kPreloadTextureMemory;
  // Requests need debug mode 0 and more memory than the limit: any other mode stops them, and so
  // does exactly the limit.
  const Case cases[] = {
      {0, kLimit + 1, true}, {1, kLimit + 1, false}, {7, kLimit + 1, false}, {0, kLimit, false}, {0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debugMode);
    SCOPED_TRACE(c.memory);
    Host host("orvane-scenario 1\nShowMsg text=\"a\"\nLoadBg file=\"b1\"\n");
    CTalkTranslatorBase::SetDebugModeForTest(c.debugMode);
    host.textureMemory = c.memory;
    host.Step(2);
    EXPECT_EQ(host.cg.calls.empty(), !c.requests);
    EXPECT_TRUE(host.IsRead(2));
  }
}

// The second LoadBg jumps back to label A, so the walk would go round forever. Both records in the
// loop make one request each, so the number of calls equals the number of steps allowed before the
// cut.
TEST(TalkTranslatorLookAhead, ACycleWithoutWaitsIsCutWithOneLogLine) {
  Host host("orvane-scenario 1\nWait\n*A\nLoadBg file=\"x\"\nLoadBg file=\"y\" next=*A\n");
  DebugCapture log;
  host.Step(2);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(host.cg.calls.size(), host.control.GetStepLimit());
}

// ---- the script-tool block ----

class Block {
 public:
  // Maps the block under the name given to the helper, so both sides see the same 544 bytes.
  Block() {
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 544, kBlockName.c_str());
    view_ = static_cast<std::uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 544));
  }
  ~Block() {
    UnmapViewOfFile(view_);
    CloseHandle(mapping_);
  }
  std::uint8_t* view_;

 private:
  HANDLE mapping_;
};

TEST(ScriptTool, ToolModeWritesTheLineAtOffset264AndACutName) {
  Block block;
  ASSERT_NE(block.view_, nullptr);
  CScriptToolHelper* helper = CScriptToolHelper::GetInstance();
  EXPECT_EQ(block.view_[1], 1);

  // The switch is case-sensitive: in lower case it leaves tool mode off, and running a script then
  // leaves the line field at 0.
  platform::testing::SetCommandLine("orvane script_tool_execute a.txt");
  helper->CheckCommandLine();
  EXPECT_FALSE(helper->IsToolMode());
  Host off("orvane-scenario 1\n#\nComment\n");
  EXPECT_TRUE(off.control.Execute(nullptr));
  std::int32_t line = 0;
  std::memcpy(&line, block.view_ + 264, 4);
  EXPECT_EQ(line, 0);

  platform::testing::SetCommandLine("orvane SCRIPT_TOOL_EXECUTE a.txt b.txt \"\" c.txt");
  helper->CheckCommandLine();
  EXPECT_TRUE(helper->IsToolMode());
  EXPECT_EQ(block.view_[268], 1);
  EXPECT_TRUE(helper->HasScriptArguments());
  // The empty argument ends the list, so c.txt is not counted. Indexes start at 0, and one past
  // the end gives an empty string.
  EXPECT_EQ(helper->GetArgumentCount(), 2);
  EXPECT_EQ(helper->GetArgument(1), "b.txt");
  EXPECT_EQ(helper->GetArgument(9), "");

  Host on("orvane-scenario 1\n#\nComment\n");
  EXPECT_TRUE(on.control.Execute(nullptr));
  std::memcpy(&line, block.view_ + 264, 4);
  EXPECT_EQ(line, 3);
  EXPECT_TRUE(on.IsRead(3));

  // The name field holds at most 259 bytes and its terminator; the byte after it is the line.
  helper->NotifyScriptFile(std::string(300, 'n'));
  // The name starts at offset 4, and 259 bytes plus the terminator fill 260, ending right before
  // offset 264. The line is read again to show that the 300-byte name did not spill into it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.view_ + 4)), std::string(259, 'n'));
  std::memcpy(&line, block.view_ + 264, 4);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(helper->GetScriptFileName(), std::string(259, 'n'));
  // A name of double-byte characters is cut before the pair that would not fit whole.
  std::string kana;
  // 150 pairs make 300 bytes. A cut at 259 would split the 130th pair, so 129 whole pairs, 258
  // bytes, are kept.
  for (int i = 0; i < 150; ++i) kana += "\x82\xA0";
  helper->NotifyScriptFile(kana);
  EXPECT_EQ(helper->GetScriptFileName(), kana.substr(0, 258));
  helper->NotifyScriptFile("scr\\a.txt");
  EXPECT_EQ(helper->GetScriptFileName(), "scr\\a.txt");
  // Without a command line the next check leaves tool mode and clears the script name, so the
  // singleton carries neither into later tests.
  platform::testing::SetCommandLine(nullptr);
  helper->CheckCommandLine();
  EXPECT_FALSE(helper->IsToolMode());
  EXPECT_EQ(helper->GetScriptFileName(), "");
}

// Uses a helper and a block of its own, because the exit marks are written by the destructor. The
// inner scope ends the helper while the test's own view is still mapped, so the bytes can be read
// afterwards: byte 1 goes back to 0, and bytes 269 and 542 become 1.
TEST(ScriptTool, HelperMarksAttachAndExit) {
  const std::string name = kBlockName + "-exit";
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 544, name.c_str());
  auto* view = static_cast<std::uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 544));
  platform::testing::SetCommandLine("orvane SCRIPT_TOOL_EXECUTE");
  {
    CScriptToolHelper helper(name);
    EXPECT_EQ(view[1], 1);
    helper.CheckCommandLine();
    EXPECT_TRUE(helper.IsToolMode());
    // The switch alone is enough for tool mode; script arguments are optional.
    EXPECT_FALSE(helper.HasScriptArguments());
    EXPECT_EQ(helper.GetArgumentCount(), 0);
  }
  platform::testing::SetCommandLine(nullptr);
  EXPECT_EQ(view[1], 0);
  EXPECT_EQ(view[269], 1);
  EXPECT_EQ(view[542], 1);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
}

}  // namespace
