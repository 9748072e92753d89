// The one-line input field: character/byte conversion, and editing through the game window's messages as the
// input method delivers them (SDL editing and commit events pumped through the window's hook chain).
#include "gamebase/text/edit_text_texture.h"
#include "graphics2d/blit/blend_table.h"
#include "graphics3d/device/restore.h"
#include "graphics3d/texture/texture_text_pool.h"
#include "platform/imm/imm.h"

#include "gamebase_device.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace VaduZiriZOV4er::GameBase;
using orvane_test::gamebase::DeviceBench;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

TEST(EditTextConversionTest, CharactersAndBytes) {
  const std::string text = "a漢b";  // bytes: a, two of 漢, b
  const struct {
    int index, byte;
  } toByte[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 0}, {-1, 0}};
  for (const auto& c : toByte) EXPECT_EQ(CharIndexToByte(text, c.index), c.byte) << c.index;
  const struct {
    int byte, index;
  } toIndex[] = {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {4, 3}, {5, 0}, {-1, 0}};
  for (const auto& c : toIndex) EXPECT_EQ(ByteToCharIndex(text, c.byte), c.index) << c.byte;
}

class EditTextTest : public DeviceBench {
 protected:
  void TearDown() override {
    edit.reset();
    G3D::CTextureTextPool::GetInstance()->_ReleaseAllTexture();
    DeviceBench::TearDown();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Literals are CP932; SDL hands UTF-8.
  static std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
  void Commit(const std::string& utf8) {
    ASSERT_TRUE(platform::testing::PushTextInput(window.GetHwnd(), utf8));
    Pump();
  }
  void Key(SDL_Scancode key) {
    ASSERT_TRUE(platform::testing::PushKey(window.GetHwnd(), key, true));
    ASSERT_TRUE(platform::testing::PushKey(window.GetHwnd(), key, false));
    Pump();
  }
  CEditTextTexture& Make() {
    edit = std::make_unique<CEditTextTexture>();
    return *edit;
  }
  std::unique_ptr<CEditTextTexture> edit;
};

TEST_F(EditTextTest, CommittedTextMovesTheCaretAndIsCutAt32Bytes) {
  CEditTextTexture& e = Make();
  ASSERT_TRUE(e.BeginInput());
  Commit(U8(u8"漢字仮"));
  EXPECT_EQ(e.GetText(), "漢字仮");
  EXPECT_EQ(e.GetCaretIndex(), 3);
  e.Update();
  // SDL hands a long commit over in pieces of at most 31 bytes.
  ASSERT_TRUE(platform::testing::PushTextInput(window.GetHwnd(), U8(u8"一二三四五六七八九十")));
  ASSERT_TRUE(platform::testing::PushTextInput(window.GetHwnd(), U8(u8"甲乙丙丁戊己庚辛壬癸")));
  Pump();
  EXPECT_EQ(e.GetText(), "漢字仮一二三四五六七八九十甲乙丙");  // 16 characters: the first 13 of the second text
  EXPECT_EQ(e.GetTextTexture().GetCharNum(0), 16);
  EXPECT_EQ(e.GetCaretIndex(), 16);
  e.Update();
  // A single-byte character does not fit where only one byte is left after a double-byte one.
  e.SetText("");
  e.Update();
  Commit(std::string(31, 'a'));
  e.Update();
  Commit(U8(u8"漢"));
  EXPECT_EQ(e.GetText(), std::string(31, 'a'));
  // A commit before text already typed is what gets cut: the typed text stays whole.
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123";
  const struct {
    std::string commit;
    std::string text;
    int caret;
  } cases[] = {{"XY", "XY" + typed, 2}, {"XYZ", "XY" + typed, 2}, {U8(u8"漢Z"), "漢" + typed, 1}};
  for (const auto& [commit, text, caret] : cases) {
    SCOPED_TRACE(commit);
    e.EndInput();
    ASSERT_TRUE(e.BeginInput());  // the caret at 0
    e.SetText(typed);
    e.Update();
    Commit(commit);
    EXPECT_EQ(e.GetText(), text);
    EXPECT_EQ(e.GetCaretIndex(), caret);
    e.Update();
    Commit("Q");  // full: nothing more goes in
    EXPECT_EQ(e.GetText(), text);
  }
}

TEST_F(EditTextTest, EditingKeysMoveAndDeleteWholeCharacters) {
  const struct {
    const char* name;
    int caret;
    SDL_Scancode key;
    std::string text;
    int after;
  } cases[] = {
      {"backspace takes the double byte", 2, SDL_SCANCODE_BACKSPACE, "ab", 1},
      {"backspace at the start", 0, SDL_SCANCODE_BACKSPACE, "a漢b", 0},
      {"delete takes the double byte", 1, SDL_SCANCODE_DELETE, "ab", 1},
      {"delete at the end", 3, SDL_SCANCODE_DELETE, "a漢b", 3},
      {"left at the start", 0, SDL_SCANCODE_LEFT, "a漢b", 0},
      {"right at the end", 3, SDL_SCANCODE_RIGHT, "a漢b", 3},
      {"left", 2, SDL_SCANCODE_LEFT, "a漢b", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CEditTextTexture& e = Make();
    ASSERT_TRUE(e.BeginInput());
    e.SetText("a漢b");
    for (int i = 0; i < c.caret; ++i) Key(SDL_SCANCODE_RIGHT);
    ASSERT_EQ(e.GetCaretIndex(), c.caret);
    Key(c.key);
    EXPECT_EQ(e.GetText(), c.text);
    EXPECT_EQ(e.GetCaretIndex(), c.after);
    e.EndInput();
  }
}

TEST_F(EditTextTest, TheKeyThatCommitsDoesNotEditInTheSameFrame) {
  CEditTextTexture& e = Make();
  ASSERT_TRUE(e.BeginInput());
  ASSERT_TRUE(platform::testing::PushTextEditing(window.GetHwnd(), U8(u8"かな"), 2));
  Pump();
  EXPECT_EQ(e.GetComposition(), "かな");
  ASSERT_TRUE(platform::testing::PushTextInput(window.GetHwnd(), U8(u8"仮名")));
  ASSERT_TRUE(platform::testing::PushTextEditing(window.GetHwnd(), "", 0));
  ASSERT_TRUE(platform::testing::PushKey(window.GetHwnd(), SDL_SCANCODE_BACKSPACE, true));
  Pump();
  EXPECT_EQ(e.GetText(), "仮名");
  EXPECT_EQ(e.GetComposition(), "");
  e.Update();
  Key(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(e.GetText(), "仮");
}

TEST_F(EditTextTest, NothingChangesWhileInputIsOff) {
  CEditTextTexture& e = Make();
  e.SetText("ab");
  ASSERT_TRUE(e.BeginInput());
  EXPECT_NE(ImmGetContext(window.GetHwnd()), nullptr);
  e.EndInput();
  EXPECT_EQ(ImmGetContext(window.GetHwnd()), nullptr);
  EXPECT_FALSE(platform::imm::TextInputOn());
  Commit(U8(u8"漢"));
  Key(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(e.GetText(), "ab");
  EXPECT_EQ(ImmGetContext(window.GetHwnd()), nullptr);
  // Input on again gives the window its context back; off again detaches it once more.
  ASSERT_TRUE(e.BeginInput());
  EXPECT_NE(ImmGetContext(window.GetHwnd()), nullptr);
  e.EndInput();
  EXPECT_EQ(ImmGetContext(window.GetHwnd()), nullptr);
}

TEST_F(EditTextTest, DestroyingAFieldWhileInputIsOnTurnsTheInputMethodOff) {
  Make();
  ASSERT_TRUE(edit->BeginInput());
  ASSERT_TRUE(platform::imm::TextInputOn());
  edit.reset();
  EXPECT_FALSE(platform::imm::TextInputOn());
  EXPECT_EQ(ImmGetContext(window.GetHwnd()), nullptr);
}

TEST_F(EditTextTest, CaretAndPlateDrawAgainAfterAReset) {
  // The blend tables are built as at the game's start, whatever ran before in this process (with them the
  // composition's glyphs get their outline).
  VaduZiriZOV4er::Base::Graphics::Graphics2D::BuildBlendTables();
  CEditTextTexture& e = Make();
  e.SetPos(100, 100);
  ASSERT_TRUE(e.BeginInput());
  ASSERT_TRUE(platform::testing::PushTextEditing(window.GetHwnd(), U8(u8"かな"), 0));
  Pump();
  const POINT caret = e.GetCaretPos();
  const auto frame = [&] { return Drawn([&e] { e.Draw(); }, 0xFF808080u); };  // the caret is black
  const auto plate = [](const std::vector<std::uint32_t>& f) {  // white pixels: the plate around the glyphs
    return std::count_if(f.begin(), f.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFFu; });
  };
  const auto before = frame();
  EXPECT_EQ(At(before, caret.x, caret.y + 10), 0x000000u);  // the caret
  EXPECT_GT(plate(before), 100);
  RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
  RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
  e.OnResetDevice();
  const auto after = frame();
  EXPECT_EQ(At(after, caret.x, caret.y + 10), 0x000000u);
  EXPECT_EQ(plate(after), plate(before));
  EXPECT_TRUE(after == before) << "the caret, the plate and the composition draw as before the reset";
  // The caret blinks: hidden in the second half period, shown again after it.
  ASSERT_TRUE(platform::testing::PushTextInput(window.GetHwnd(), U8(u8"仮")));
  Pump();
  const POINT end = e.GetCaretPos();
  for (int i = 0; i < 32; ++i) e.Update();
  EXPECT_NE(At(frame(), end.x, end.y + 10), 0x000000u);
  for (int i = 0; i < 30; ++i) e.Update();
  EXPECT_EQ(At(frame(), end.x, end.y + 10), 0x000000u);
}

}  // namespace

namespace {

TEST_F(EditTextTest, CharactersCp932CannotHoldAreDroppedNotReplaced) {
  orvane_test::DebugCapture log;
  CEditTextTexture& e = Make();
  ASSERT_TRUE(e.BeginInput());
  Commit(U8(u8"a\u00E9\U0001F600b"));  // é and an emoji have no CP932 form
  EXPECT_EQ(e.GetText(), "ab");
  EXPECT_EQ(e.GetCaretIndex(), 2);
  EXPECT_TRUE(log.Contains("Input method: a character CP932 cannot hold was dropped"));
}

}  // namespace
