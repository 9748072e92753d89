// The message manager: the button declaration file, the layout read from the settings (scaled to the screen and
// moved down in the alternative layout), the show and hide requests frame by frame, the voice and the saved
// record, and the order in which both layouts draw, on the software device.
#include "talk/message/message_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/app/initializer.h"
#include "graphics2d/blit/blend_table.h"
#include "graphics3d/texture/texture_text_pool.h"
#include "message_window_fixture.h"
#include "support/debug_capture.h"
#include "support/unusable_texts.h"

namespace {

using namespace VaduZiriZOV4er;
using Base::AppFrame::CInitializerScript;
using GameLibrary::CTalkMessageManager;
using GameLibrary::CTalkMsgWinTask;
using GameLibrary::MSG_INFO;
using GameLibrary::TalkMessageManagerData;
namespace Setting = GameLibrary::Setting;

// The five looks of the test button sheet, one 20 x 20 column each.
constexpr std::uint32_t kLookRgb[5] = {0x200000u, 0x400000u, 0x600000u, 0x800000u, 0xA00000u};

// A declaration block: opener, kind, picture, mode, position, a 5 x 1 grid, the five looks in column order.
std::string Block(const std::string& opener, const std::string& kind, int mode = 1, int x = 10, int y = 10) {
  // The cell lines pick the columns 0 to 4 in turn, so look i of the button is drawn in
  // kLookRgb[i]. The closing ## lets blocks be joined into one declaration.
  return opener + " " + kind + "\nsys\\btn.bmp\n" + std::to_string(mode) + "\n" + std::to_string(x) + "," +
         std::to_string(y) + "\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\n##\n";
}

MSG_INFO Message(const std::string& text, const std::string& voice = "") {
  MSG_INFO m;
  m.name = "Name";
  m.text = text;
  m.voice = voice;
  m.volume = 100;
  return m;
}

// Gives each test a manager built from settings text written to real files. The manager gets a
// plain pointer to keys, so keys has to outlive it: it is declared first, and both TearDown and
// Make drop the manager before it.
class MessageManagerTest : public orvane_test::talk::MessageWindowBench {
 protected:
  void SetUp() override {
    MessageWindowBench::SetUp();
    Base::Graphics::Graphics2D::BuildBlendTables();
    std::filesystem::create_directories(dataHome_ / "cfg");
    // Integer division turns the column of a pixel into its look: x 0 to 19 is look 0 and x 80 to
    // 99 is look 4.
    Picture("sys/btn.bmp", 100, 20, [](int x, int) { return kLookRgb[x / 20]; });
    Picture("sys/cap.bmp", 40, 10, 0xF0F0F0u);
    Picture("sys/mark.bmp", 20, 20, 0x00C000u);
  }
  void TearDown() override {
    manager.reset();
    keys.reset();
    // The textures are released once the manager that draws with them is gone, and before the base
    // fixture is torn down.
    Base::Graphics::Graphics3D::CTextureTextPool::GetInstance()->_ReleaseAllTexture();
    MessageWindowBench::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps the bytes as given, so line ends and the damaged texts of the unusable
    // files reach the parser unchanged.
    std::ofstream((dataHome_ / name).string(), std::ios::binary) << text;
  }
  // Replaces the manager, so a reference from an earlier call is dead afterwards. Screen width,
  // layout and other settings the layout depends on have to be set before the call, because
  // Initialize reads them.
  CTalkMessageManager& Make(const std::string& ini, bool playView = false) {
    manager.reset();
    Write("cfg/init.ini", ini);
    keys = std::make_unique<CInitializerScript>((dataHome_ / "cfg" / "init.ini").string().c_str());
    manager = std::make_unique<CTalkMessageManager>(nullptr, config.get(), playView, keys.get());
    manager->Initialize();
    return *manager;
  }
  // A manager whose declaration file (for both modes) holds the text.
  CTalkMessageManager& MakeWithButtons(const std::string& declaration, bool playView = false) {
    Write("sys/decl.txt", declaration);
    return Make("MsgButtonDeclFilename sys\\decl.txt\nMsgButtonPlayViewDeclFilename sys\\decl.txt\n"
                "MsgWaitMarkFilename sys\\mark.bmp\nMsgWaitMarkPattern 1\n",
                playView);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) manager->Update();
  }
  int WindowState() { return manager->GetWinTask().GetState(); }

  std::unique_ptr<CInitializerScript> keys;
  std::unique_ptr<CTalkMessageManager> manager;
};

// ---- the button declaration file ----

TEST_F(MessageManagerTest, DeclarationFileFillsTheButtonTableByGroup) {
  // Twenty blocks of an unknown kind fill all the slots of the first group, so the Save block is
  // the 21st and is refused. The Auto block that follows belongs to the next group and still gets
  // its slot 20.
  std::string twentyOne;
  for (int i = 0; i < 20; ++i) twentyOne += Block("#under", "Extra");
  twentyOne += Block("#under", "Save") + Block("#under2", "Auto");

  struct Case {
    const char* what;
    std::string declaration;
    bool playView;
    std::map<int, int> indices;  // kind -> index; every other kind -1
    std::set<int> buttons;       // the window buttons made
    bool waitMark;
  };
  // Slots 0 to 19 are the filled first group; 20 is the Auto button of the second group, which
  // starts there however full the first one is.
  std::set<int> firstTwenty;
  for (int i = 0; i < 20; ++i) firstTwenty.insert(i);
  firstTwenty.insert(20);
  const Case cases[] = {
      {"three groups, comments and stray lines",
       "// buttons\nfoo bar\n" + Block("#under", "Save") + Block("#under", "Load") + Block("#under2", "Auto") +
           Block("#under2", "Skip") + Block("#inner", "System"),
       false, {{0, 0}, {1, 1}, {6, 20}, {7, 21}, {14, 40}}, {0, 1, 20, 21, 40}, true},
      {"an unknown kind makes a button without an index", Block("#under", "save") + Block("#under", "Save"), false,
       {{0, 1}}, {0, 1}, true},
      {"DisableWaitMark", "DisableWaitMark\n" + Block("#under", "Save"), false, {{0, 0}}, {0}, false},
      {"choice jumps in the normal mode",
       Block("#under", "BackSelection") + Block("#under", "NextSelection") + Block("#under", "Save"), false,
       {{4, 0}, {5, 1}, {0, 2}}, {0, 1, 2}, true},
      {"choice jumps skipped in play view",
       Block("#under", "BackSelection") + Block("#under", "NextSelection") + Block("#under", "Save"), true,
       {{0, 0}}, {0}, true},
      {"a 21st block of a group is refused", twentyOne, false, {{6, 20}}, firstTwenty, true},
      {"a block at the end of the file needs no end mark", "#under Title\nsys\\btn.bmp\n0\n5 5\n", false,
       {{10, 0}}, {0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvane_test::DebugCapture log;
    CTalkMessageManager& m = MakeWithButtons(c.declaration, c.playView);
    // The loop goes one step past both ends, so kind -1 and kind kButtonIndexCount have to answer
    // -1 as well instead of reading outside the table.
    for (int kind = -1; kind <= CTalkMessageManager::kButtonIndexCount; ++kind) {
      const auto it = c.indices.find(kind);
      EXPECT_EQ(m.GetButtonIndex(kind), it == c.indices.end() ? -1 : it->second) << "kind " << kind;
    }
    for (int i = 0; i < CTalkMsgWinTask::kButtonCount; ++i) {
      EXPECT_EQ(m.GetWinTask().GetButton(i)->IsCreate(), c.buttons.count(i) == 1) << "button " << i;
    }
    EXPECT_EQ(m.GetWaitMarkTask().HasPicture(), c.waitMark);
    const auto lines = log.Lines();
    // A refused block is logged with its opener and kind. Of the cases here only the one with 21
    // blocks may produce such a line.
    const auto refused = std::count_if(lines.begin(), lines.end(),
                                       [](const std::string& l) { return l.find("#under Save") != std::string::npos; });
    EXPECT_EQ(refused, c.declaration == twentyOne ? 1 : 0);
  }
}

// A declaration file that is missing, no text, or holds no button block leaves a window without buttons and is
// named once with the reason, however many windows read it.
TEST_F(MessageManagerTest, AnUnusableDeclarationFileLeavesAWindowWithoutButtons) {
  for (const orvane_test::UnusableText& c : orvane_test::UnusableTexts(".txt", "MsgWinFilename sys\\win.bmp\r\n")) {
    SCOPED_TRACE(c.name);
    // An entry that is not written stands for the missing file; the others exist with content that
    // cannot be used.
    if (c.written) Write("sys/" + c.name, c.bytes);
    orvane_test::DebugCapture log;
    // The second window reads the same file under the same log capture, so the count of 1 below
    // shows that the message is not repeated.
    for (int again = 0; again < 2; ++again) {
      CTalkMessageManager& m = Make(std::string("MsgButtonDeclFilename sys\\") + c.name + "\n");
      for (int kind = 0; kind < CTalkMessageManager::kButtonIndexCount; ++kind) EXPECT_EQ(m.m_ButtonIndex[kind], -1);
      for (int i = 0; i < CTalkMsgWinTask::kButtonCount; ++i) EXPECT_FALSE(m.GetWinTask().GetButton(i)->IsCreate());
    }
    const std::string line =
        std::string("CTalkMessageManager : ボタン定義ファイルが開けません : sys\\") + c.name + " (" + c.reason + ")";
    const auto lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    // Counting every line that has the file name, not just the expected wording, rules out a
    // second message in other words.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(c.name) != std::string::npos; }),
              1);
  }
}

// The four blocks land in slots 0, 20, 40 and 41. Mode 0 pushes without release, mode 1 pushes and
// releases by itself, and mode 2 pushes and can be released by hand. After its five looks a block
// may go on with a caption picture, its position, grid and cells, as the second one does.
TEST_F(MessageManagerTest, BlockLinesGiveModesCellsAndCaptions) {
  const std::string cut = "#under Save\nsys\\btn.bmp\n2\n30 40\n5 1\n2 0\n3 0\n##\n";  // ends after the pointed look
  const std::string captioned = "#under2 Auto\nsys\\btn.bmp\n0\n100 40\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\n"
                                "sys\\cap.bmp\n300 200\n1 1\n0 0\n1\nan ignored line\n##\n";
  CTalkMessageManager& m = MakeWithButtons(cut + captioned + Block("#inner", "Load", 1) + Block("#inner", "Exit", 7));
  CTalkMsgWinTask& win = m.GetWinTask();

  struct Mode {
    int index;
    bool autoUp, pushDown, pushUp;
  };
  // A mode outside 0-2 leaves the button as made (pushing on, no release, no automatic release).
  for (const Mode& c : {Mode{0, false, true, true}, Mode{20, false, true, false}, Mode{40, true, true, false},
                        Mode{41, false, true, false}}) {
    SCOPED_TRACE(c.index);
    GameBase::CButton* b = win.GetButton(c.index);
    ASSERT_TRUE(b->IsCreate());
    EXPECT_EQ(b->IsAutoPushUp(), c.autoUp);
    EXPECT_EQ(b->IsEnablePushDown(), c.pushDown);
    EXPECT_EQ(b->IsEnablePushUp(), c.pushUp);
  }
  EXPECT_EQ(win.GetButton(0)->GetPos().x, 30);
  EXPECT_EQ(win.GetButton(0)->GetPos().y, 40);
  EXPECT_EQ(win.GetCaption(0), nullptr);
  ASSERT_NE(win.GetCaption(20), nullptr);
  EXPECT_EQ(m.m_ButtonIndex[GameLibrary::kMsgButtonLoad], 40);
  EXPECT_EQ(m.m_ButtonIndex[GameLibrary::kMsgButtonExit], 41);

  // The cut block shows its given looks; the three it did not reach are cell (0, 0).
  GameBase::CButton* b = win.GetButton(0);
  // The sample point lies 10 pixels inside the 20 x 20 button at (30, 40). The first look of the
  // cut block is cell 2; the pushed and disabled looks were not given and so come out as cell 0.
  const auto look = [&] { return At(Drawn([&] { b->Draw(0xFFFFFFFFu); }), 40, 50); };
  EXPECT_EQ(look(), kLookRgb[2]);
  b->PushDown();
  EXPECT_EQ(look(), kLookRgb[0]);
  b->Disable();
  EXPECT_EQ(look(), kLookRgb[0]);
}

// ---- layout ----

TEST_F(MessageManagerTest, LayoutIsScaledToTheScreenAndMovedDownInTheAlternativeLayout) {
  // The expected shift is the MsgWinSquareMovement of 240 scaled like any other position: 240 x
  // 800 / 1280 = 150 and 240 x 1024 / 1280 = 192. In the normal layout it is 0.
  struct Case {
    int widthClass;  // 0: 1280, 1: 1024, 2: 800
    int altLayout;
    bool playView;
    int shift;  // expected layout offset
  };
  const std::string ini =
      "MsgWinPosX 333\nMsgWinPosY 100\nMsgNamePosX 40\nMsgNamePosY 50\nMsgStringPosX 60\nMsgStringPosY 70\n"
      "MsgWaitMarkPosX 80\nMsgWaitMarkPosY 90\nMsgWaitMarkFilename sys\\mark.bmp\nMsgWaitMarkPattern 1\n"
      "MsgWaitMarkSpeed 2.5\nMsgWinButtonPlatePosX 200\nMsgWinButtonPlatePosY 300\n"
      "MsgWinButtonPlatePlayViewPosX 220\nMsgWinButtonPlatePlayViewPosY 320\nMsgWinButtonPlatePlayViewDisable 1\n"
      "MsgWinButtonPlateHiddenPosX 210\nMsgWinButtonPlateHiddenPosY 310\nMsgWinSquarePosX 5\nMsgWinSquarePosY 6\n"
      "MsgWinSquareMovement 240\nMsgFontSize 32\nMsgColorR 300\nMsgColorG 2\nMsgColorB 3\n"
      "MsgNameColorR 10\nMsgNameColorG 20\nMsgNameColorB 30\nMsgWinShowType 2\nMsgWinButtonShowType 3\n"
      "MsgButtonDeclFilename sys\\decl.txt\nMsgButtonPlayViewDeclFilename sys\\decl.txt\n";
  Write("sys/decl.txt", Block("#under", "Save", 1, 100, 110));
  for (const Case c : {Case{0, 1, false, 240}, Case{2, 1, false, 150}, Case{1, 0, false, 0}, Case{0, 0, true, 0},
                       Case{1, 1, true, 192}}) {
    SCOPED_TRACE(::testing::Message() << "width class " << c.widthClass << " layout " << c.altLayout);
    SetWidthClass(c.widthClass);
    config->SetSetting(Setting::kAltMessageLayout, c.altLayout);
    const int width = config->GetScreenWidth();
    // Multiplying before dividing matters in integers: 333 x 800 / 1280 is 208, while 800 / 1280
    // on its own would be 0.
    const auto s = [width](int v) { return v * width / 1280; };
    CTalkMessageManager& m = Make(ini, c.playView);
    CTalkMsgWinTask& win = m.GetWinTask();
    EXPECT_EQ(m.GetLayoutOffset(), c.shift);

    // Moved: window, name, text, wait mark, declared buttons.
    EXPECT_EQ(win.GetFramePos().x, s(333));
    EXPECT_EQ(win.GetFramePos().y, s(100) + c.shift);
    int x = 0, y = 0;
    m.GetMsgTask().GetName().GetPos(&x, &y);
    EXPECT_EQ(x, s(40));
    EXPECT_EQ(y, s(50) + c.shift);
    m.GetMsgTask().GetText().GetPos(&x, &y);
    EXPECT_EQ(x, s(60));
    EXPECT_EQ(y, s(70) + c.shift);
    EXPECT_EQ(m.GetWaitMarkTask().GetPos().x, s(80));
    EXPECT_EQ(m.GetWaitMarkTask().GetPos().y, s(90) + c.shift);
    EXPECT_EQ(win.GetButton(0)->GetPos().x, s(100));
    EXPECT_EQ(win.GetButton(0)->GetPos().y, s(110) + c.shift);

    // Not moved: the plate (play-view keys in play view) and the side panel.
    EXPECT_EQ(win.GetPlatePos().x, s(c.playView ? 220 : 200));
    EXPECT_EQ(win.GetPlatePos().y, s(c.playView ? 320 : 300));
    // The disable key of the settings has play view in its name and takes effect only there,
    // although the same settings are used for both modes.
    EXPECT_EQ(win.IsPlateEnabled(), !c.playView);
    EXPECT_EQ(win.GetPlateHiddenPos().x, s(210));
    EXPECT_EQ(win.GetPlateHiddenPos().y, s(310));
    EXPECT_EQ(win.GetSquarePos().x, s(5));
    EXPECT_EQ(win.GetSquarePos().y, s(6));

    // Unscaled values and colours.
    EXPECT_EQ(m.GetWaitMarkTask().GetSpeed(), 2.5f);
    EXPECT_EQ(win.GetShowType(), 2);
    EXPECT_EQ(win.GetButtonShowType(), 3);
    EXPECT_EQ(m.GetMsgTask().GetText().GetFont().m_Height, s(32));
    EXPECT_EQ(m.GetMsgTask().GetText().GetColor(), 0xFF2C0203u);  // red 300 wraps to 44
    EXPECT_EQ(m.GetMsgTask().GetName().GetColor(), 0xFF0A141Eu);
  }
}

// ---- the requests ----

class MessageRequestTest : public MessageManagerTest {
 protected:
  // Width class 0 keeps the settings unscaled, and full volume lets the voice count as playable.
  // Show type 1 gives the window the fade whose 15 frames a later test counts. The voice lasts two
  // seconds, so it does not run out during the few frames a test checks it.
  void SetUp() override {
    MessageManagerTest::SetUp();
    orvane_test::talk::SetVoiceVolumes(*config, 100);
    SetWidthClass(0);
    voice = Sound("voice/v.ogg", 2.0);
    Picture("sys/frame.bmp", 200, 50, 0x4080C0u);
    Make("MsgWinFilename sys\\frame.bmp\nMsgWinShowType 1\nMsgFontSize 20\nMsgMaxCharNum 40\nMsgMaxLineNum 3\n"
         "MsgWaitMarkFilename sys\\mark.bmp\nMsgWaitMarkPattern 1\n");
  }
  bool TextVisible() { return manager->GetMsgTask().IsVisible(); }
  bool Speaking() { return manager->GetMsgTask().GetVoice().IsPlay(); }
  // A shown window with a shown, finished text.
  void ShownText(const std::string& text = "Hello") {
    // ShowWindow and ShowMessage skip the animations, so a single Update is enough: the window is
    // shown first and the text that waits for it follows in the same frame.
    manager->SetMessage(Message(text));
    manager->ShowWindow();
    manager->ShowMessage();
    Frames(1);
    ASSERT_EQ(WindowState(), CTalkMsgWinTask::kShown);
    ASSERT_TRUE(TextVisible());
  }

  std::string voice;
};

// The text request stays pending while the window opens. The window is fully shown on the 15th
// Update, and the text and the voice start on the 16th. The queries already answer yes while the
// requests are only pending, so a caller asking right after the command does not take the message
// for finished.
TEST_F(MessageRequestTest, TextWaitsForTheOpenedWindowThenTypesAndSpeaksOnce) {
  CTalkMessageManager& m = *manager;
  m.SetTextSpeed(2);
  m.SetMessage(Message("Hello there", voice));
  m.BeginShowWindow();
  m.m_TextRequest = CTalkMessageManager::kTextBeginShow;  // as a message command asks
  EXPECT_TRUE(m.IsMessageVisible());
  EXPECT_TRUE(m.IsMessageMovingIn());
  EXPECT_TRUE(m.IsWindowOpening());
  EXPECT_TRUE(m.IsVoicePlaying());  // not started yet, but it will

  int frames = 0;
  while (WindowState() != CTalkMsgWinTask::kShown && frames < 100) {
    m.Update();
    ++frames;
    if (WindowState() != CTalkMsgWinTask::kShown) {
      EXPECT_EQ(m.m_TextRequest, CTalkMessageManager::kTextBeginShow) << frames;
      EXPECT_FALSE(TextVisible()) << frames;
      EXPECT_FALSE(Speaking()) << frames;
    }
  }
  EXPECT_EQ(frames, 15);  // the window's 15-frame fade
  EXPECT_FALSE(TextVisible());
  m.Update();
  EXPECT_TRUE(TextVisible());
  EXPECT_TRUE(m.GetMsgTask().GetText().IsMovingIn());
  EXPECT_TRUE(m.GetMsgTask().GetName().IsVisible());
  EXPECT_TRUE(Speaking());
  EXPECT_TRUE(m.GetData().m_WindowOpen);
  EXPECT_TRUE(m.GetData().m_TextShown);
  EXPECT_FALSE(m.GetWaitMarkTask().IsActive());

  // Once typed, the wait mark turns; the voice is not started again.
  m.GetMsgTask().GetVoice().Stop();
  // Stopping the voice by hand makes a restart visible: if a later Update started it again,
  // Speaking() would be true at the end.
  frames = 0;
  while (m.IsMessageMovingIn() && frames < 200) {
    m.Update();
    ++frames;
  }
  // The wait mark gets one more Update after the typing has ended before it is checked.
  m.Update();
  EXPECT_TRUE(m.GetWaitMarkTask().IsActive());
  EXPECT_FALSE(Speaking());
  EXPECT_FALSE(m.IsVoicePlaying());
}

TEST_F(MessageRequestTest, HideAllHidesTextAndWindowInOneFrame) {
  ShownText();
  CTalkMessageManager& m = *manager;
  // Both requests are the immediate kind, so the window does not have to wait for the text as it
  // does in an animated hide.
  m.HideAll();
  EXPECT_EQ(m.m_TextRequest, CTalkMessageManager::kTextHide);
  EXPECT_EQ(m.m_WindowRequest, CTalkMessageManager::kWindowHide);
  m.Update();
  EXPECT_FALSE(TextVisible());
  EXPECT_FALSE(m.GetMsgTask().GetName().IsVisible());
  EXPECT_EQ(WindowState(), CTalkMsgWinTask::kHidden);
  EXPECT_FALSE(m.IsWindowVisible());
  EXPECT_FALSE(m.GetData().m_WindowOpen);
  EXPECT_FALSE(m.GetData().m_TextShown);
  // The task that draws forgets the message, but the record does not, so the two must not be taken
  // for copies of each other.
  EXPECT_EQ(m.GetMsgTask().GetMessage().text, "");
  EXPECT_EQ(m.GetData().m_Current.text, "Hello");  // the record keeps it for a save
}

// A request is kept in m_WindowRequest until an Update takes it. A new one is accepted only if it
// changes something: closing can turn into opening, opening into shown, and an immediate show is
// not weakened by a later animated one.
TEST_F(MessageRequestTest, WindowRequestsOpenCloseAndComplete) {
  CTalkMessageManager& m = *manager;

  // BeginShowWindow reopens a closing window.
  m.ShowWindow();
  Frames(1);
  ASSERT_EQ(WindowState(), CTalkMsgWinTask::kShown);
  // The request is set directly, as a hide command would, and counts as movement before any Update
  // has acted on it.
  m.m_WindowRequest = CTalkMessageManager::kWindowBeginHide;
  EXPECT_TRUE(m.IsWindowMoving());
  Frames(1);
  ASSERT_EQ(WindowState(), CTalkMsgWinTask::kClosing);
  m.BeginShowWindow();
  EXPECT_EQ(m.m_WindowRequest, CTalkMessageManager::kWindowBeginShow);
  Frames(1);
  EXPECT_EQ(WindowState(), CTalkMsgWinTask::kOpening);

  // ShowWindow completes an opening window; BeginShowWindow does not undo a pending ShowWindow.
  m.ShowWindow();
  // Called after ShowWindow on purpose: if it replaced the pending request, the window would go on
  // fading instead of being shown on the next frame.
  m.BeginShowWindow();
  EXPECT_EQ(m.m_WindowRequest, CTalkMessageManager::kWindowShow);
  Frames(1);
  EXPECT_EQ(WindowState(), CTalkMsgWinTask::kShown);
  EXPECT_FALSE(m.IsWindowMoving());

  // A shown window takes no request.
  m.BeginShowWindow();
  m.ShowWindow();
  EXPECT_EQ(m.m_WindowRequest, CTalkMessageManager::kWindowNone);
}

// A text that is still typing is first completed and then faded, so the out effect works on the
// whole text. The name, the wait mark and the m_TextShown flag go at once, while the window keeps
// its own hide request until the last glyph is gone.
TEST_F(MessageRequestTest, HidingATypingTextCompletesItAndStartsItsOutEffect) {
  CTalkMessageManager& m = *manager;
  m.SetTextSpeed(5);
  m.SetTextOutMotion(1, 10);  // a 10-frame fade out
  m.SetMessage(Message("A longer line of text"));
  m.ShowWindow();
  m.m_TextRequest = CTalkMessageManager::kTextBeginShow;
  // At typing speed 5 three frames are too few for this line, so the hide below meets a text that
  // is half typed.
  Frames(3);
  ASSERT_TRUE(m.GetMsgTask().GetText().IsMovingIn());

  m.BeginHideMessage();
  EXPECT_EQ(m.m_TextRequest, CTalkMessageManager::kTextBeginHide);
  EXPECT_TRUE(m.IsMessageMovingOut());
  // Set in the same frame as the text's hide, to show that the order comes from the manager and
  // not from the caller.
  m.m_WindowRequest = CTalkMessageManager::kWindowBeginHide;  // as the hide command asks
  m.Update();
  EXPECT_TRUE(m.GetMsgTask().GetText().IsMovingOut());
  EXPECT_FALSE(m.GetMsgTask().GetName().IsVisible());
  EXPECT_FALSE(m.GetWaitMarkTask().IsActive());
  EXPECT_FALSE(m.GetData().m_TextShown);
  // Every glyph was shown before the out effect began.
  for (const auto* glyph : m.GetMsgTask().GetText().GetGlyphs()) EXPECT_NE(glyph->state, 0);
  // A second hide changes nothing while the text is clearing.
  m.BeginHideMessage();
  EXPECT_EQ(m.m_TextRequest, CTalkMessageManager::kTextNone);

  // The window waits for the text to be gone.
  int frames = 0;
  while (TextVisible() && frames < 100) {
    EXPECT_EQ(WindowState(), CTalkMsgWinTask::kShown) << frames;
    EXPECT_EQ(m.m_WindowRequest, CTalkMessageManager::kWindowBeginHide) << frames;
    EXPECT_FALSE(m.GetWaitMarkTask().IsActive()) << frames;
    m.Update();
    ++frames;
  }
  // The Update that began the fade has already used one of its 10 frames, so at least 9 are left
  // to count here.
  EXPECT_GE(frames, 9);  // the rest of the 10-frame fade that began with the hide
  // The window request is acted on only in an Update that finds the text gone. The record says
  // closed as soon as the closing begins, not when it ends.
  m.Update();
  EXPECT_EQ(WindowState(), CTalkMsgWinTask::kClosing);
  EXPECT_FALSE(m.GetData().m_WindowOpen);
}

// The immediate request replaces the typing: one Update leaves the full text visible and no longer
// moving in. Once it is finished there is nothing left to show, so the call leaves no request
// behind.
TEST_F(MessageRequestTest, ShowMessageShowsATypingTextAtOnce) {
  CTalkMessageManager& m = *manager;
  m.SetTextSpeed(5);
  m.SetMessage(Message("Some text to type"));
  m.ShowWindow();
  m.m_TextRequest = CTalkMessageManager::kTextBeginShow;
  Frames(2);
  ASSERT_TRUE(m.IsMessageMovingIn());
  m.ShowMessage();
  EXPECT_EQ(m.m_TextRequest, CTalkMessageManager::kTextShow);
  Frames(1);
  EXPECT_TRUE(TextVisible());
  EXPECT_FALSE(m.IsMessageMovingIn());
  // A finished text takes no request.
  m.ShowMessage();
  EXPECT_EQ(m.m_TextRequest, CTalkMessageManager::kTextNone);
}

// ---- voice and record ----

TEST_F(MessageRequestTest, VoiceIsPendingOnlyWhenItCanPlay) {
  struct Case {
    int voiceVolume;
    bool withVoice;
    bool pending;
  };
  for (const Case c : {Case{100, true, true}, Case{0, true, false}, Case{100, false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.voiceVolume << " " << c.withVoice);
    config->SetSetting(Setting::CategoryVolume(3), c.voiceVolume);
    manager->SetMessage(Message("Hi", c.withVoice ? voice : ""));
    EXPECT_EQ(manager->IsVoicePlaying(), c.pending);
    // No Update has run yet, so this cancels a voice that is only pending, not one that is heard.
    manager->StopVoice();
    EXPECT_FALSE(manager->IsVoicePlaying());
  }
}

TEST_F(MessageRequestTest, SetDataRestoresWindowTextEffectsAndBacklogWithoutSpeaking) {
  CTalkMessageManager& m = *manager;
  for (int i = 0; i < 3; ++i) m.PushLog(Message("old " + std::to_string(i)));
  m.SetTextSpeed(3);
  m.SetTextInMotion(1, 10);
  m.SetTextOutSpeed(2);
  m.SetTextOutMotion(1, 5);
  m.SetMessage(Message("Current", voice));
  m.ShowWindow();
  m.ShowMessage();
  Frames(2);
  // The record and the backlog are taken as copies, since the Make below destroys the manager that
  // m refers to.
  const TalkMessageManagerData saved = m.GetData();
  ASSERT_TRUE(saved.m_WindowOpen);
  ASSERT_TRUE(saved.m_TextShown);
  const std::list<MSG_INFO> backlog = m.GetLogTask().GetLog();

  Make("MsgWinFilename sys\\frame.bmp\nMsgWinShowType 1\nMsgFontSize 20\nMsgMaxCharNum 40\nMsgMaxLineNum 3\n");
  CTalkMessageManager& restored = *manager;
  restored.SetData(saved);
  // The saved message has a voice name, but a restore does not make it pending; otherwise each
  // load would speak the line again.
  EXPECT_FALSE(restored.IsVoicePlaying());
  Frames(2);
  EXPECT_EQ(WindowState(), CTalkMsgWinTask::kShown);
  EXPECT_TRUE(TextVisible());
  EXPECT_EQ(restored.GetMsgTask().GetMessage().text, "Current");
  EXPECT_FALSE(Speaking());

  const TalkMessageManagerData again = restored.GetData();
  EXPECT_EQ(again.m_InCharWait, 3);
  EXPECT_EQ(again.m_InMotionKind, 1);
  EXPECT_EQ(again.m_InMotionFrame, 10);
  EXPECT_EQ(again.m_OutCharWait, 2);
  EXPECT_EQ(again.m_OutMotionKind, 1);
  EXPECT_EQ(again.m_OutMotionFrame, 5);
  // Reduces a backlog to its texts, so that the task's list and the record's list can be compared
  // with the same expected order, newest first.
  const auto texts = [](const std::list<MSG_INFO>& l) {
    std::vector<std::string> out;
    for (const MSG_INFO& e : l) out.push_back(e.text);
    return out;
  };
  const std::vector<std::string> order = {"old 2", "old 1", "old 0"};
  EXPECT_EQ(texts(backlog), order);
  EXPECT_EQ(texts(restored.GetLogTask().GetLog()), order);
  EXPECT_EQ(texts(again.m_Log), order);
}

// A state taken between a restore and the next frame (a save or a window change while the talk is not updated)
// already says the window and the text are shown; a reset keeps the text's typing and motions in the record.
TEST_F(MessageRequestTest, TheRecordHoldsWhatARestoreAndAResetLeaveBeforeTheNextFrame) {
  // No Update runs between SetData and the second GetData, so the open and shown flags have to
  // come from the restore itself and not from requests being carried out. Reset clears these flags
  // but not the typing and motion values, which the record has to go on reporting.
  CTalkMessageManager& m = *manager;
  m.SetTextSpeed(3);
  m.SetTextInMotion(1, 10);
  m.SetTextOutSpeed(2);
  m.SetTextOutMotion(1, 5);
  m.SetMessage(Message("Current"));
  m.ShowWindow();
  m.ShowMessage();
  Frames(2);
  const TalkMessageManagerData saved = m.GetData();
  ASSERT_TRUE(saved.m_WindowOpen && saved.m_TextShown);
  m.Reset();
  const TalkMessageManagerData reset = m.GetData();
  EXPECT_FALSE(reset.m_WindowOpen || reset.m_TextShown);
  EXPECT_EQ(reset.m_InCharWait, 3);
  EXPECT_EQ(reset.m_InMotionFrame, 10);
  EXPECT_EQ(reset.m_OutMotionFrame, 5);
  m.SetData(saved);
  const TalkMessageManagerData restored = m.GetData();
  EXPECT_TRUE(restored.m_WindowOpen);
  EXPECT_TRUE(restored.m_TextShown);
  EXPECT_EQ(restored.m_Current.text, "Current");
}

// With 61 entries pushed, m0 is the one to fall out, which leaves m60 at the front and m1 at the
// back. The list of the task and the list of the record are trimmed and cleared together; if they
// differed, a load would bring back another backlog than the one on screen.
TEST_F(MessageRequestTest, BacklogAndRecordKeepTheSixtyNewest) {
  for (int i = 0; i < 61; ++i) manager->PushLog(Message("m" + std::to_string(i)));
  const auto& log = manager->GetLogTask().GetLog();
  const auto record = manager->GetData().m_Log;
  for (const auto* l : {&log, &record}) {
    ASSERT_EQ(l->size(), 60u);
    EXPECT_EQ(l->front().text, "m60");
    EXPECT_EQ(l->back().text, "m1");
  }
  manager->Reset();
  EXPECT_TRUE(manager->GetLogTask().GetLog().empty());
  EXPECT_TRUE(manager->GetData().m_Log.empty());
}

TEST_F(MessageManagerTest, PointerReachesTheWindowOnlyWhileTheBacklogIsClosed) {
  // The button covers 10 to 29 on both axes, so (15, 15) hits it and (300, 300) misses. As the
  // first of the second group it is in slot 20.
  CTalkMessageManager& m = MakeWithButtons(Block("#under2", "Skip", 1, 10, 10));
  m.ShowWindow();
  Frames(1);
  EXPECT_TRUE(m.HandleInput(false, 15, 15));
  EXPECT_FALSE(m.HandleInput(false, 300, 300));
  m.PushLog(Message("logged"));
  m.GetLogTask().Open();
  // The same point that was accepted before is now refused, and the press does not reach the
  // button under the open backlog.
  EXPECT_FALSE(m.HandleInput(true, 15, 15));
  EXPECT_FALSE(m.GetWinTask().GetButton(20)->IsPush());
}

// ---- drawing ----

TEST_F(MessageManagerTest, ChoiceJumpButtonsWorkOnlyWithTheirContentPackAndSetting) {
  struct Case {
    int packs;
    int global50;
    bool disabled;
  };
  CTalkMessageManager& m =
      MakeWithButtons(Block("#under", "BackSelection") + Block("#under", "NextSelection") + Block("#under", "Save"));
  // The pack value 3 is not zero and still leaves the jumps off, so having some pack is not
  // enough. The last case repeats the working one after a disabled one, to show that the buttons
  // come back.
  for (const Case c : {Case{0, 1, true}, Case{4, 0, true}, Case{4, 1, false}, Case{3, 1, true}, Case{4, 1, false}}) {
    SCOPED_TRACE(::testing::Message() << c.packs << " " << c.global50);
    config->SetGlobal(GameLibrary::CConfigData::kContentPackGlobal, c.packs);
    config->SetGlobal(50, c.global50);
    // The buttons are switched while drawing: no Update runs between the change of the globals and
    // the checks.
    Drawn([&] { m.Draw(); });
    EXPECT_EQ(m.GetWinTask().GetButton(0)->IsDisable(), c.disabled);
    EXPECT_EQ(m.GetWinTask().GetButton(1)->IsDisable(), c.disabled);
    EXPECT_FALSE(m.GetWinTask().GetButton(2)->IsDisable());
  }
}

// Each sample point is chosen so that the picture expected on top covers at least one other there,
// or so that nothing else reaches it. Moving a picture or changing its size means working out the
// points again.
TEST_F(MessageManagerTest, DrawOrderOfBothLayouts) {
  // Overlapping pictures: side panel, window, wait mark, text, a plate button; the backlog's backdrop covers the
  // screen at alpha 180 and the dark square the side panel, which lies under all the others.
  constexpr std::uint32_t kSquare = 0x0000C0u, kFrame = 0xC00000u, kMark = 0x00C000u, kText = 0xFFFFFFu,
                          kBackdrop = 0x0000FFu;
  Picture("sys/square.bmp", 150, 110, kSquare);
  Picture("sys/black_square.bmp", 150, 110, 0x000000u);
  Picture("sys/frame.bmp", 300, 200, kFrame);
  Picture("sys/black.bmp", 640, 480, kBackdrop);
  Picture("sys/plate.bmp", 40, 40, 0x101010u);
  Write("sys/decl.txt", Block("#under", "Save", 1, 130, 100));  // 20 x 20 at (130, 100), look 0
  const std::string ini =
      "MsgWinFilename sys\\frame.bmp\nMsgWinPosX 50\nMsgWinPosY 50\nMsgWinSquareFilename sys\\square.bmp\n"
      "MsgWinSquarePosX 0\nMsgWinSquarePosY 0\nMsgWaitMarkFilename sys\\mark.bmp\nMsgWaitMarkPattern 1\n"
      "MsgWaitMarkPosX 110\nMsgWaitMarkPosY 100\nMsgStringPosX 118\nMsgStringPosY 80\nMsgFontSize 40\n"
      "MsgMaxCharNum 40\nMsgMaxLineNum 2\nMsgColorR 255\nMsgColorG 255\nMsgColorB 255\n"
      "MsgWinButtonPlateFilename sys\\plate.bmp\nMsgWinButtonPlatePosX 120\nMsgWinButtonPlatePosY 90\n"
      "MsgButtonDeclFilename sys\\decl.txt\n";
  // Works on each colour channel with the weights 180 and 75, which add up to 255: 0xC0 under
  // black gives 192 x 75 / 255 = 56.
  const auto blend = [](std::uint32_t over, std::uint32_t under) {  // over at alpha 180
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const std::uint32_t a = (over >> shift) & 0xFF, b = (under >> shift) & 0xFF;
      out |= ((a * 180 + b * 75) / 255) << shift;
    }
    return out;
  };
  // Allows a difference of 2 per channel, since the device may round a blend differently from the
  // formula above. Opaque pixels are compared exactly.
  const auto near = [](std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
    }
    return true;
  };

  for (int alt = 0; alt <= 1; ++alt) {
    SCOPED_TRACE(alt ? "alternative layout" : "normal layout");
    config->SetSetting(Setting::kAltMessageLayout, alt);
    CTalkMessageManager& m = Make(ini);
    // The glyph is solid, so a point within it has the text colour and does not depend on the
    // shape of a letter. The text starts at x 118 and is 40 high, which puts both (127, 105) and
    // (135, 105) on the first square.
    m.SetMessage(Message("\x81\xa1\x81\xa1"));  // two full squares
    m.ShowWindow();
    m.ShowMessage();
    m.GetWinTask().ShowButtonPlate();
    Frames(2);
    // The mark turns only for a finished text. Without it the point (112, 105) would show the
    // window and say nothing about the order.
    ASSERT_TRUE(m.GetWaitMarkTask().IsActive());

    // Window over the side panel only in the alternative layout (the normal one leaves the panel to the talk).
    auto screen = Drawn([&] { m.Draw(); });
    EXPECT_EQ(At(screen, 20, 20), alt ? kSquare : 0u);
    EXPECT_EQ(At(screen, 55, 55), kFrame);       // window over the panel
    EXPECT_EQ(At(screen, 112, 105), kMark);      // wait mark over the window
    EXPECT_EQ(At(screen, 127, 105), kText);      // text over the wait mark
    EXPECT_EQ(At(screen, 135, 105), kLookRgb[0]);  // plate button over the text
    EXPECT_EQ(At(screen, 300, 300), 0u);

    // With the backlog open neither mark nor text draws; the backdrop lies over everything in the normal
    // layout and under everything in the alternative one, where the dark square covers the panel last.
    m.PushLog(Message("logged"));
    m.GetLogTask().Open();
    ASSERT_TRUE(m.GetLogTask().IsOpen());
    screen = Drawn([&] { m.Draw(); });
    if (alt) {
      // The dark square is 150 x 110 at the panel's place, so it also darkens the parts of the
      // window and the button that lie within it. The point (200, 200) is outside and keeps the
      // plain window colour, which shows that the backdrop is below the window there.
      EXPECT_TRUE(near(At(screen, 20, 20), blend(0, kSquare))) << std::hex << At(screen, 20, 20);
      EXPECT_TRUE(near(At(screen, 105, 105), blend(0, kFrame))) << std::hex << At(screen, 105, 105);
      EXPECT_TRUE(near(At(screen, 135, 105), blend(0, kLookRgb[0]))) << std::hex << At(screen, 135, 105);
      EXPECT_EQ(At(screen, 200, 200), kFrame);
      EXPECT_TRUE(near(At(screen, 600, 400), blend(kBackdrop, 0))) << std::hex << At(screen, 600, 400);
    } else {
      // (105, 105) lies left of the wait mark and the text, so just the window is under the
      // backdrop, and (600, 400) has nothing under it. The same points are used in both layouts,
      // so the difference comes from the order alone.
      EXPECT_TRUE(near(At(screen, 105, 105), blend(kBackdrop, kFrame))) << std::hex << At(screen, 105, 105);
      EXPECT_TRUE(near(At(screen, 135, 105), blend(kBackdrop, kLookRgb[0]))) << std::hex << At(screen, 135, 105);
      EXPECT_TRUE(near(At(screen, 600, 400), blend(kBackdrop, 0))) << std::hex << At(screen, 600, 400);
    }
  }
}

}  // namespace
