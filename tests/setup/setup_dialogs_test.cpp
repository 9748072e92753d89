// The setup dialogs on the headless dialog host: what each shows after its start, and how its commands end.
#include "setup/dialog/setup_dialogs.h"

#include "base/util/utility.h"
#include "platform/sdl/sdl_window.h"
#include "platform/testing.h"
#include "platform/win32/window.h"
#include "setup/app/setup_main.h"
#include "support/temp_folder.h"
#include "info_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using setup_test::MakeInfoFile;
using setup_test::Record;

// Drives the setup dialogs without a person and checks what they show and return. The fixture
// points XDG_DATA_HOME at a temporary folder, resets the g_sz globals that carry choices between
// dialogs, and collects message boxes in boxes. Show installs a driver callback and opens a
// dialog; the driver reads controls and sends commands while the dialog is up, and the test then
// checks the returned result and the globals. Later tests look at the drawn pixels, turning dialog
// units into pixels with 6/4 across and 13/8 down, or push mouse and key events at the SDL window.
std::string Text(HWND hwnd) {
  char buf[1024] = {};
  GetWindowTextA(hwnd, buf, sizeof(buf));
  return buf;
}

// A 2 x 2 24-bit bitmap file.
std::string SmallBmp() {
  // Writes the n lowest bytes of v, lowest first: le(70, 4) gives 46 00 00 00 in hex.
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  // With 0x40 in every byte a pixel reads 0x404040 whatever the channel or row order, which is the
  // colour the drawing test looks for.
  std::string pixels(16, '\x40');  // two rows of 6 bytes, each padded to 8
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header, so the file
  // size field holds 54 + 16 = 70.
  return "BM" + le(54 + 16, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(2, 4) + le(2, 4) + le(1, 2) + le(24, 2) +
         le(0, 4) + le(16, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4) + pixels;
}

struct Box {
  std::string text, caption;
  HWND owner;
};

// Gives each test a private data folder and fresh globals, and removes its hooks afterwards.
class SetupDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied into old_ before setenv, which may invalidate the pointer from
    // getenv. hadOld_ keeps an unset variable apart from one set to an empty text.
    const char* old = std::getenv("XDG_DATA_HOME");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("XDG_DATA_HOME", tmp.Native().c_str(), 1);
    RegisterSetupDialogs();
    // Answers a box at once with OK so that a refused command cannot block the test. The flags are
    // checked here, for whichever test raises the box; the texts are left to the test.
    platform::testing::SetMessageBoxResponder([this](const std::string& text, const std::string& caption, UINT type) {
      boxes.push_back({text, caption, nullptr});
      EXPECT_EQ(type, MB_OK | MB_ICONERROR);
      return IDOK;
    });
    // The globals outlive a test, so values left by an earlier dialog would leak into this one.
    // "X" serves as a marker: finding it later shows that the dialog left the name alone.
    g_szAppName = "X";
    g_szInstallDirectory.clear();
    g_szDiskDirectory.clear();
    g_szDialogBitmap.clear();
    g_szHighResName = g_szHighResFolder = g_szLowResName = g_szLowResFolder = "";
  }
  void TearDown() override {
    // The responder captures this and other hooks capture locals of a test body, so they are
    // cleared before a later test could call into dead objects.
    platform::testing::SetDialogDriver(nullptr);
    platform::testing::SetDialogLoopAfterDriver(false);
    platform::testing::SetMessageBoxResponder(nullptr);
    platform::testing::SetDiskFreeSpace(nullptr);
    platform::testing::SetReadOnlyFileSystem(nullptr);
    platform::testing::SetFolderChooser(nullptr);
    if (hadOld_) {
      setenv("XDG_DATA_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }

  // Runs the dialog with driver (null: nobody answers) and returns its result.
  static INT_PTR Show(int id, DLGPROC proc, std::function<void(HWND)> driver) {
    // The driver is replaced on every call, also by null, so one left from an earlier Show cannot
    // answer this dialog.
    platform::testing::SetDialogDriver(std::move(driver));
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(static_cast<WORD>(id)), nullptr, proc, 0);
  }

  // Writes the records where the dialogs look for them under XDG_DATA_HOME, with a matching count.
  // A repeated call replaces the file; the mkdir calls then fail on the existing folders, which
  // does no harm.
  void Register(const std::vector<Record>& records) {
    mkdir(tmp.Native("Dunmel").c_str(), 0755);
    mkdir(tmp.Native("Dunmel/SetupInformation").c_str(), 0755);
    tmp.WriteNative("Dunmel/SetupInformation/Information.reg", MakeInfoFile(static_cast<std::uint32_t>(records.size()), records));
  }

  // Reports the same free space for whatever path is asked. bytes is captured by value because the
  // hook outlives this call.
  void FreeSpace(std::uint64_t bytes) {
    platform::testing::SetDiskFreeSpace([bytes](const std::string&, std::uint64_t* out) {
      *out = bytes;
      return true;
    });
  }

  orvane_test::TempFolder tmp;
  std::vector<Box> boxes;

 private:
  bool hadOld_ = false;
  std::string old_;
};

// Each case writes its own records, then checks both edition rows, one click and what the click
// left in the globals.
TEST_F(SetupDialogsTest, EditionRowsFollowTheInformationFile) {
  mkdir(tmp.Native("high").c_str(), 0755);
  mkdir(tmp.Native("low").c_str(), 0755);
  // This file is what tells the two low edition records apart: in the folder low the edition
  // counts as already added, in the folder high, which lacks it, as ready.
  tmp.WriteNative("low/voice2.pak", "v");
  const std::string high = tmp.Path("high");
  const std::string low = tmp.Path("low");
  // The empty presence path makes MakeInfoFile repeat the install folder there, and that folder
  // exists, so the record counts as installed.
  const Record brelHigh{"TesmoraBrel版(高解像度版)", high, "", ""};
  const Record plainHigh{"Tesmora(高解像度版)", high, "", ""};
  const Record plainLowAdded{"Tesmora(低解像度版)", low, "", ""};
  const Record plainLowReady{"Tesmora(低解像度版)", high, "", ""};
  struct Case {
    const char* what;
    std::vector<Record> records;
    std::string highText;
    bool highEnabled;
    std::string lowText;
    bool lowEnabled;
    // In the first two cases the clicked button is disabled. The click must then change nothing,
    // and the dialog is closed with 0.
    int click;  // then the dialog is closed when still open
    INT_PTR result;
    std::string appName, installDirectory;  // after the dialog
  } cases[] = {
      {"Brel edition wins", {plainHigh, brelHigh}, "すでにBrel版がインストールされています", false, "インストールされていません",
       false, 1001, 0, "X", ""},
      {"voice2.pak present", {plainLowAdded}, "インストールされていません", false, "すでに追加されています", false, 1003, 0,
       "X", ""},
      {"high ready", {plainHigh}, high, true, "インストールされていません", false, 1001, 1, "Tesmora(高解像度版)", high},
      {"low ready", {plainLowReady}, "インストールされていません", false, high, true, 1003, 2, "Tesmora(低解像度版)", high},
      {"nothing installed, back", {}, "インストールされていません", false, "インストールされていません", false, 1005, 4, "X", ""},
  };
  for (const Case& c : cases) {
    Register(c.records);
    // Reset for each case, because a successful choice stores the record's name and folder here.
    g_szAppName = "X";
    g_szInstallDirectory.clear();
    INT_PTR result = Show(IDD_EDITION_SELECT, EditionSelectDialogProc, [&](HWND d) {
      EXPECT_EQ(Text(GetDlgItem(d, 1025)), c.highText) << c.what;
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, 1001)), c.highEnabled) << c.what;
      EXPECT_EQ(Text(GetDlgItem(d, 1026)), c.lowText) << c.what;
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, 1003)), c.lowEnabled) << c.what;
      platform::dialog::Command(d, c.click);
    });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(g_szAppName, c.appName) << c.what;
    EXPECT_EQ(g_szInstallDirectory, c.installDirectory) << c.what;
  }
}

// The tree holds 2 MiB + 1 MiB + 5 bytes, subfolder included, and shows as "3 MB"; the free 7 MiB
// + 3 shows as "7 MB". Both are rounded down, while g_RequiredBytes keeps the exact sum.
TEST_F(SetupDialogsTest, InstallFolderDialogShowsSizesFolderAndPicture) {
  mkdir(tmp.Native("data").c_str(), 0755);
  mkdir(tmp.Native("data/sub").c_str(), 0755);
  tmp.WriteNative("data/a.pak", std::string(2 * 1024 * 1024, 'a'));
  tmp.WriteNative("data/sub/b.pak", std::string(1024 * 1024 + 5, 'b'));
  tmp.WriteNative("pic.bmp", SmallBmp());
  g_szDiskDirectory = tmp.Path("data");
  g_szInstallDirectory = tmp.Path("inst");
  g_szDialogBitmap = tmp.Path("pic.bmp");
  g_szAppName = "Tesmora";
  FreeSpace((7ull << 20) + 3);
  // Baseline for the bitmap's lifetime: one object more while the dialog is open, and back to this
  // count after it has closed.
  const int gdiBefore = platform::testing::LiveGdiObjects();
  INT_PTR result = Show(IDD_INSTALL_FOLDER, InstallFolderDialogProc, [&](HWND d) {
    EXPECT_EQ(Text(d), "Tesmoraへの追加");
    EXPECT_EQ(Text(GetDlgItem(d, 1020)), tmp.Path("inst"));
    EXPECT_EQ(Text(GetDlgItem(d, 1014)), "3 MB");
    EXPECT_EQ(Text(GetDlgItem(d, 1015)), "7 MB");
    platform::dialog::ControlState picture;
    ASSERT_TRUE(platform::dialog::GetControlState(GetDlgItem(d, 1013), &picture));
    EXPECT_NE(picture.image, nullptr);
    EXPECT_EQ(picture.image, g_hFolderBitmap);
    EXPECT_EQ(platform::testing::LiveGdiObjects(), gdiBefore + 1);
    platform::dialog::Command(d, 1012);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(g_RequiredBytes, 3ull * 1024 * 1024 + 5);

  // Sizes above 4 GiB count whole (a sparse file takes no room).
  ASSERT_EQ(truncate(tmp.Native("data/sub/b.pak").c_str(), (5ll << 30) + 1), 0);
  // 2 MiB + 5 GiB + 1 byte is 2 + 5120 = 5122 MB. A sum cut to 32 bits would lose 4 GiB and show
  // 1026 MB.
  Show(IDD_INSTALL_FOLDER, InstallFolderDialogProc, [&](HWND d) { EXPECT_EQ(Text(GetDlgItem(d, 1014)), "5122 MB"); });
  EXPECT_EQ(g_RequiredBytes, (2ull << 20) + (5ull << 30) + 1);
  EXPECT_EQ(g_hFolderBitmap, nullptr);
  EXPECT_EQ(platform::testing::LiveGdiObjects(), gdiBefore);
}

// The data takes 1000 bytes, so the last three cases probe the limit: 999 and 1000 free bytes are
// refused, 1001 is accepted. The first two have ample space, so their boxes must come from the
// folder checks.
TEST_F(SetupDialogsTest, StartChecksTheFolderBeforeEndingWithOne) {
  mkdir(tmp.Native("data").c_str(), 0755);
  tmp.WriteNative("data/a.pak", std::string(1000, 'a'));
  g_szDiskDirectory = tmp.Path("data");
  // The folder "ro" stands on a read-only file system.
  mkdir(tmp.Native("ro").c_str(), 0755);
  const std::string readOnlyRoot = tmp.Native("ro");
  // Compares by prefix, so the folder inst below ro counts as read-only although it does not exist
  // yet.
  platform::testing::SetReadOnlyFileSystem([readOnlyRoot](const std::string& native) {
    return native.compare(0, readOnlyRoot.size(), readOnlyRoot) == 0;
  });
  struct Case {
    std::string folder;
    std::uint64_t free;
    const char* box;  // null: the dialog ends with 1
  } cases[] = {
      {"games\\X", 1ull << 40, "無効なフォルダが選択されています"},
      {tmp.Path("ro\\inst"), 1ull << 40, "読み取り専用のドライブが選択されています。\n別のドライブを指定してください。"},
      {tmp.Path("inst"), 1000, "ドライブの容量が不足しています。\n別のドライブを指定してください。"},
      {tmp.Path("inst"), 999, "ドライブの容量が不足しています。\n別のドライブを指定してください。"},
      {tmp.Path("inst"), 1001, nullptr},
  };
  for (const Case& c : cases) {
    boxes.clear();
    g_szInstallDirectory = c.folder;
    FreeSpace(c.free);
    HWND shown = nullptr;
    INT_PTR result = Show(IDD_INSTALL_FOLDER, InstallFolderDialogProc, [&](HWND d) {
      shown = d;
      // Command 3 is the start button. A refusal shows one box and leaves the dialog open.
      platform::dialog::Command(d, 3);
    });
    EXPECT_EQ(result, c.box ? 0 : 1) << c.folder << " " << c.free;  // a refused start stays until closed
    // Stops the test on a wrong count, since boxes[0] is read next.
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u) << c.folder << " " << c.free;
    if (c.box) {
      EXPECT_EQ(boxes[0].text, c.box);
      EXPECT_EQ(boxes[0].caption, "エラー");
    }
  }
}

TEST_F(SetupDialogsTest, BrowsingAppendsTheProductFolderAndShowsIt) {
  g_szAppName = "X";
  FreeSpace(1ull << 30);
  struct Case {
    const char* chosen;  // null: cancelled
    std::string expected;
  } cases[] = {{"D:\\Games", "D:\\Games\\DUNMEL\\X"}, {"D:\\", "D:\\DUNMEL\\X"}, {nullptr, "Z:\\old"}};
  for (const Case& c : cases) {
    g_szInstallDirectory = "Z:\\old";
    std::string askedInitial, askedTitle;
    platform::testing::SetFolderChooser([&](const std::string& title, const std::string& initial, std::string* out) {
      askedTitle = title;
      askedInitial = initial;
      if (!c.chosen) return false;
      *out = c.chosen;
      return true;
    });
    Show(IDD_INSTALL_FOLDER, InstallFolderDialogProc, [&](HWND d) {
      platform::dialog::Command(d, 1001);
      // Read while the dialog is still open, so the text must change as part of the command
      // itself.
      EXPECT_EQ(Text(GetDlgItem(d, 1020)), c.expected);
    });
    EXPECT_EQ(g_szInstallDirectory, c.expected);
    EXPECT_EQ(askedInitial, "Z:\\old");
    EXPECT_EQ(askedTitle, "インストール先を選択してください");
  }
}

TEST_F(SetupDialogsTest, MenuCommandsEndWithTheirResults) {
  // Command id to dialog result.
  const std::map<int, INT_PTR> ends = {{2, 0}, {1001, 1}, {1003, 2}, {1004, 3}, {1007, 6}};
  for (const auto& end : ends) {
    const int id = end.first;  // (a structured binding cannot be captured by clang 14)
    const INT_PTR expected = end.second;
    INT_PTR result = Show(IDD_SETUP_MENU, SetupMenuDialogProc, [&](HWND d) {
      EXPECT_EQ(Text(d), "TesmoraBrel版 追加セットアップ");
      platform::dialog::ControlState survey;
      ASSERT_TRUE(platform::dialog::GetControlState(GetDlgItem(d, 1007), &survey));
      // The expectation asks the same version function, so the test holds on either side of the
      // limit.
      EXPECT_EQ(survey.shield, VaduZiriZOV4er::Base::GetOSVersion() >= 11);
      platform::dialog::Command(d, id);
    });
    EXPECT_EQ(result, expected) << id;
  }
  // The starts of missing installers fail quietly and the menu stays; an unknown command is not handled.
  bool stayed = false;
  INT_PTR result = Show(IDD_SETUP_MENU, SetupMenuDialogProc, [&](HWND d) {
    for (int id : {1006, 1008, 1016, 9999}) platform::dialog::Command(d, id);
    stayed = IsWindow(d);
    // The result 2 belongs to this command, which proves that none of the four before it ended the
    // dialog.
    platform::dialog::Command(d, 1003);
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(boxes.empty());
  // Nobody to answer: each dialog is closed as by its close box.
  EXPECT_EQ(Show(IDD_SETUP_MENU, SetupMenuDialogProc, nullptr), 0);
  EXPECT_EQ(Show(IDD_EDITION_SELECT, EditionSelectDialogProc, nullptr), 0);
  EXPECT_EQ(Show(IDD_SETUP_DONE, SetupDoneDialogProc, nullptr), 0);
  EXPECT_EQ(Show(IDD_SETUP_DONE, SetupDoneDialogProc, [](HWND d) { platform::dialog::Command(d, IDOK); }), 1);
  // An unknown dialog id yields -1, distinct from the 0 of a closed dialog.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(555), nullptr, SetupMenuDialogProc, 0), -1);
}

// The drawing of dialog 106: the picture at the control's corner, the buttons' faces with their texts and
// the static texts in the dialog font.
TEST_F(SetupDialogsTest, InstallFolderDialogIsDrawnWithTextsButtonsAndPicture) {
  tmp.WriteNative("pic.bmp", SmallBmp());
  g_szDialogBitmap = tmp.Path("pic.bmp");
  g_szInstallDirectory = tmp.Path("inst");
  FreeSpace(1ull << 30);
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  Show(IDD_INSTALL_FOLDER, InstallFolderDialogProc, [&](HWND d) {
    // A failed ASSERT here leaves just the driver. The size checks after Show then stop the test
    // before px is indexed.
    ASSERT_TRUE(platform::dialog::GetDialogPicture(d, &width, &height, &px));
  });
  // Integer division drops the fraction: 346 units become 519 pixels, and 225 units become 365
  // rows.
  ASSERT_EQ(width, 346 * 6 / 4);
  ASSERT_EQ(height, 225 * 13 / 8);
  // Rows lie one after another from the top; the mask drops the top byte, which is not part of the
  // colour.
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; };
  // Dark pixels (text) inside a rectangle given in dialog units.
  auto inkIn = [&](int x, int y, int w, int h) {
    int n = 0;
    for (int yy = y * 13 / 8; yy < (y + h) * 13 / 8; ++yy) {
      for (int xx = x * 6 / 4; xx < (x + w) * 6 / 4; ++xx) n += (at(xx, yy) & 0xFF) < 0x60 ? 1 : 0;
    }
    return n;
  };
  // The 2 x 2 bitmap at the picture control's corner (7, 7), the face beside it.
  EXPECT_EQ(at(7 * 6 / 4, 7 * 13 / 8), 0x404040u);
  EXPECT_EQ(at(7 * 6 / 4 + 1, 7 * 13 / 8 + 1), 0x404040u);
  // The corner is pixel (10, 11), so (13, 14) lies outside a 2 x 2 picture and must show the face:
  // the bitmap is not stretched to its control.
  EXPECT_EQ(at(7 * 6 / 4 + 3, 7 * 13 / 8 + 3), 0xF0F0F0u);
  // The start button: its face, a frame, and its text.
  EXPECT_EQ(at(235 * 6 / 4, 205 * 13 / 8), 0xE1E1E1u);
  // The ink counts are lower bounds, not exact numbers, so they do not depend on the precise glyph
  // shapes.
  EXPECT_GT(inkIn(234, 204, 66, 14), 20);
  EXPECT_GT(inkIn(304, 204, 35, 14), 10);                 // "戻る"
  EXPECT_GT(inkIn(168, 142, 62, 8), 20);                  // "必要なディスク容量"
  EXPECT_GT(inkIn(161, 23, 171, 44), 20);                 // the folder
  EXPECT_EQ(inkIn(200, 90, 100, 20), 0);                  // empty face between the groups
}

// The menu's texts stay inside their controls: the long button label inside its button, the rules inside the
// dialog; and text is drawn in grey levels, not in two.
TEST_F(SetupDialogsTest, MenuTextsStayInsideTheirControlsInGreyLevels) {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  Show(IDD_SETUP_MENU, SetupMenuDialogProc, [&](HWND d) {
    ASSERT_TRUE(platform::dialog::GetDialogPicture(d, &width, &height, &px));
    EndDialog(d, 0);
  });
  ASSERT_EQ(width, 243 * 6 / 4);
  auto blue = [&](int x, int y) { return px[static_cast<std::size_t>(y) * width + x] & 0xFF; };
  // Pixels darker than the frames (text) in a rectangle of pixels.
  auto ink = [&](int x0, int y0, int x1, int y1) {
    // Takes pixels, not dialog units, and a higher limit than the drawing test above (0x90 against
    // 0x60), so that faint edges of overflowing text are counted too.
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += blue(x, y) < 0x90 ? 1 : 0;
    return n;
  };
  struct Case {
    const char* what;
    int x, y, w, h;  // dialog units
  } cases[] = {
      {"Speech5.1 インストール", 158, 151, 78, 13},
      {"LangPackインストール", 158, 166, 78, 13},
      {"first rule", 161, 127, 75, 8},
      {"second rule", 161, 182, 75, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both edges are converted from units. The first button spans x 237 to 354 and y 245 to 266.
    const int left = c.x * 6 / 4, top = c.y * 13 / 8, right = (c.x + c.w) * 6 / 4, bottom = (c.y + c.h) * 13 / 8;
    EXPECT_GT(ink(left, top, right, bottom), 20);
    EXPECT_EQ(ink(right + 1, top, width, bottom), 0) << "nothing right of the control";
    EXPECT_EQ(ink(0, top, left, bottom), 0) << "nothing left of it but the picture's frame";
  }
  // Counts the levels between the text's black and the lighter frames; text drawn in two levels
  // would leave hardly any pixels there.
  int grey = 0, black = 0;
  for (std::uint32_t p : px) {
    const int b = p & 0xFF;
    grey += b > 0x10 && b < 0x90;
    black += b <= 0x10;
  }
  EXPECT_GT(grey, black / 4) << "antialiased edges";
}

// Clicks and keys that reach the dialog's SDL window become its commands.
TEST_F(SetupDialogsTest, WindowEventsBecomeCommands) {
  // Lets the dialog's loop run after the driver returns, which is when the pushed events are
  // handled.
  platform::testing::SetDialogLoopAfterDriver(true);
  struct Case {
    const char* what;
    int dialogId;
    DLGPROC proc;
    std::function<void(HWND)> push;
    INT_PTR result;
  } cases[] = {
      {"click on OK", IDD_SETUP_DONE, SetupDoneDialogProc,
       [](HWND d) {
         // OK at (228, 204) 50 x 14 dialog units.
         platform::testing::PushMouseButton(d, 1, true, 250 * 6 / 4, 210 * 13 / 8);
         // The click lands at pixel (375, 341), inside OK, which covers x 342 to 417 and y 331 to
         // 354.
         platform::testing::PushMouseButton(d, 1, false, 250 * 6 / 4, 210 * 13 / 8);
       },
       1},
      {"Enter takes the default button", IDD_SETUP_DONE, SetupDoneDialogProc,
       [](HWND d) { platform::testing::PushKey(d, 40, true); }, 1},
      {"Escape cancels", IDD_SETUP_DONE, SetupDoneDialogProc, [](HWND d) { platform::testing::PushKey(d, 41, true); },
       0},
      {"click on a menu button", IDD_SETUP_MENU, SetupMenuDialogProc,
       [](HWND d) {
         // "追加インストール" at (158, 28) 78 x 13.
         platform::testing::PushMouseButton(d, 1, true, 190 * 6 / 4, 33 * 13 / 8);
         // Pixel (285, 53) lies in the button's area, x 237 to 354 and y 45 to 66. The result 2 is
         // the one command 1003 gives.
         platform::testing::PushMouseButton(d, 1, false, 190 * 6 / 4, 33 * 13 / 8);
       },
       2},
      {"a click beside the buttons does nothing, then Escape", IDD_SETUP_MENU, SetupMenuDialogProc,
       [](HWND d) {
         platform::testing::PushMouseButton(d, 1, true, 20, 300);
         platform::testing::PushMouseButton(d, 1, false, 20, 300);
         // Escape ends the loop, and its 0 shows that the click before it had not already ended
         // the dialog with another result.
         platform::testing::PushKey(d, 41, true);
       },
       0},
  };
  for (const Case& c : cases) {
    bool pushed = true;
    INT_PTR result = Show(c.dialogId, c.proc, [&](HWND d) {
      // Skipping inside the driver would leave just the lambda, so the lack of a window is noted
      // here and the test skips after Show.
      if (!platform::sdl::GetSdlWindow(d)) {
        pushed = false;
        return;
      }
      c.push(d);
    });
    if (!pushed) GTEST_SKIP() << "no SDL video";
    EXPECT_EQ(result, c.result) << c.what;
  }
}

}  // namespace
