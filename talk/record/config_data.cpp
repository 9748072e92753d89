/*
 * Holds the player's settings and lasting progress in fixed arrays, moves them to and from disk,
 * and answers questions about volume, gallery, music and voices from them and from the text
 * tables. The constructor looks for content packs before it reads the tables, because some rows
 * and the whole costume list depend on the pack bits kept in the global array. Load and Save share
 * Serialize, so one block order serves both directions. Load also decides which record files Save
 * may write over, and falls back to Reset when the settings stream is absent or rejected. The
 * gallery and music functions match paths against the tables and use the result to index the saved
 * marks.
 */
#include "talk/record/config_data.h"

#include <algorithm>
#include <cstring>

#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/util/utility.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"

namespace VaduZiriZOV4er::GameLibrary {
namespace {

using Base::File::CScriptReader;

constexpr char kCgViewFile[] = "cfg\\cg_view.ini";
constexpr char kSoundViewFile[] = "cfg\\sound_view.ini";
constexpr char kVoiceTypeFile[] = "cfg\\voice_type.ini";
constexpr char kCostumeListFile[] = "sys_1b\\cfg\\pants_list.ini";
// The "sys_1\" form of a costume image carries its variant digit here.
constexpr std::size_t kVariantDigit = 26;
constexpr char kPackPrefix[] = "sys_1";
// These six characters are the whole difference in length between the two forms of a costume path:
// index 26 in the "sys_1\" form is index 20 in the base form "cg\<name>.bmp", which is character
// 17 of the name, counted from 0.
constexpr char kPackFolder[] = "sys_1\\";

// A string shorter than the prefix compares unequal, so it needs no length check of its own.
bool ConfigDataStartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// A content pack is a file "<name>.pak" or a folder "<name>" in the current folder.
bool IsPackPresent(const std::string& name) {
  const DWORD pak = GetFileAttributesA(Base::GetFullPath(name + ".pak").c_str());
  // The directory bit is tested both ways: a folder called "<name>.pak" is no pack file, and a
  // plain file called "<name>" is no pack folder.
  if (pak != INVALID_FILE_ATTRIBUTES && (pak & FILE_ATTRIBUTE_DIRECTORY) == 0) return true;
  const DWORD folder = GetFileAttributesA(Base::GetFullPath(name).c_str());
  return folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

CConfigData::CConfigData() {
  // Must come before the table loads: LoadCgViewTable drops images whose pack is absent, and
  // LoadCostumeList reads nothing without pack 1. Both ask HasPack, which looks at the global
  // entry filled here.
  DetectContentPacks();
  LoadCgViewTable();
  LoadSoundViewTable();
  LoadVoiceTypeTable();
  LoadCostumeList();
  m_FPS = Base::AppFrame::GetInitializerScript()->GetInt("FPS");
}

// Writes m_Setting and nothing else. KeepSettingsInRange relies on that: it runs this on the live
// array to obtain the defaults and then swaps the player's values back, so a side effect added
// here would also happen at each successful Load.
void CConfigData::SetDefaults() {
  std::fill(std::begin(m_Setting), std::end(m_Setting), 0);
  struct Default {
    int index;
    std::int32_t value;
  };
  using namespace Setting;
  // Entries not listed here or in the loops below default to 0. The window type's -1 matches no
  // row of kWindowTypeSizes, so UpdateScreenSize leaves the current size alone until a real type
  // is chosen.
  static constexpr Default kDefaults[] = {
      {kEffects, 1},
      {kWait, 1},
      {kTextSpeed, 50},
      {kAutoSpeed, 50},
      {kWindowOpacity, 100},
      {kEffectSpeed, 100},
      {kHelpCaptions, 1},
      {kConfirm, 1},
      {kReserved12, 2},
      {kVoiceCut, 1},
      {kMovie, 1},
      {kMasterVolume, 100},
      {CategoryVolume(0), 60},
      {CategoryVolume(1), 60},
      {CategoryVolume(2), 60},
      {CategoryVolume(3), 80},
      {CategoryVolume(4), 80},
      {kMusicRoomVolume, 60},
      {kReserved27, 1},
      {kUseWindowType, 1},
      {kMasterSwitch, 1},
      {kKeepRunningInactive, 1},
      {kWindowType, -1},
  };
  for (const Default& d : kDefaults) m_Setting[d.index] = d.value;
  for (int c = 0; c < kCategoryCount; ++c) m_Setting[CategorySwitch(c)] = 1;
  std::fill(m_Setting + kVoiceSwitch, m_Setting + kVoiceSwitchEnd, 1);
}

void CConfigData::DetectContentPacks() {
  // Cleared first because the entry is part of the saved globals: a loaded record brings the bits
  // of the day it was saved, and a pack removed since then would still count as present.
  m_Global[kContentPackGlobal] = 0;
  struct Pack {
    const char* name;
    std::int32_t bit;
  };
  // The bit is not the pack number. With sys_1 and sys_4 present the entry becomes 1 | 8 = 9,
  // while 4 stands for sys_3; this is why LoadCgViewTable asks for bit 8 when an image names pack
  // 4.
  static constexpr Pack kPacks[] = {{"sys_4", 8}, {"sys_1", 1}, {"sys_2", 2}, {"sys_3", 4}};
  for (const Pack& p : kPacks) {
    if (IsPackPresent(p.name)) m_Global[kContentPackGlobal] |= p.bit;
  }
}

void CConfigData::Reset() {
  SetDefaults();
  std::fill(std::begin(m_Global), std::end(m_Global), 0);
  std::fill(std::begin(m_CgSeen), std::end(m_CgSeen), 0);
  std::fill(std::begin(m_Global2), std::end(m_Global2), 0);
  std::fill(std::begin(m_SoundHeard), std::end(m_SoundHeard), 0);
  for (std::string& s : m_GlobalString) s.clear();
  // Has to follow the fill of m_Global, which wipes the pack bits along with the story globals.
  DetectContentPacks();
}

std::string CConfigData::GetConfigPath() {
  // A user data folder that already ends in a backslash would give two in a row here, which the
  // call reduces to one.
  return Base::RemoveDoubleBackslash(Base::AppFrame::GetUserDataDirectory() + "\\save\\cfg.sav");
}

std::string CConfigData::GetReadPath() {
  return Base::RemoveDoubleBackslash(Base::AppFrame::GetUserDataDirectory() + "\\save\\read.sav");
}

namespace {

// How many copies of one record can stand aside: "<name>.bad", then "<name>.bad.2" ... ".bad.100".
constexpr int kAsideCopies = 100;

// Moves a record that was read and found damaged to the first free name of "<name>.bad", "<name>.bad.2" ...
// (an older copy is never replaced), with one line naming the file, the reason and where it went. False when
// it could not be moved (it is then left as it is, and nothing may be saved over it).
bool SetDamagedFileAside(const std::string& path, const char* reason) {
  const std::string full = Base::GetFullPath(path);
  std::string aside;
  // Tries the names in order and stops at the first move that succeeds. With ".bad" and ".bad.2"
  // taken, the third pass moves the record to ".bad.3"; with all 100 taken, aside stays empty and
  // the function reports failure.
  for (int n = 1; n <= kAsideCopies && aside.empty(); ++n) {
    const std::string name = full + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
    // With flags 0 the move fails when the target exists instead of replacing it, so testing for a
    // free name and taking it are one step.
    if (MoveFileExA(full.c_str(), name.c_str(), 0)) {
      // Only a taken name is worth another try. Any other error, such as a locked source or a
      // denied folder, would meet the next name too. GetLastError has to be read before another
      // system call can change it.
      aside = name;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  if (aside.empty()) {
    DebugPrintAlways("%s を読めません(%s)。名前を変えられないため、そのまま残して上書きしません",
                     platform::PathForPeople(full).c_str(), reason);
    return false;
  }
  DebugPrintAlways("%s を読めません(%s)。%s として残しました", platform::PathForPeople(full).c_str(), reason,
                   platform::PathForPeople(aside).c_str());
  return true;
}

// A record that is there but cannot be opened or read (no access): nothing is known of its content, so it is
// no damage. It is left as it is and never saved over; the game goes on with the defaults. Said once in a run,
// though every reader of the record meets it.
void NoteUnreadableFile(const std::string& path) {
  // The path is the key of the once-only message, so the two record files are each reported once.
  DebugPrintOnce(path, "%s を開けません(アクセスできません)。そのまま残し、既定の設定で続けて上書きしません",
                 platform::PathForPeople(Base::GetFullPath(path)).c_str());
}

}  // namespace

// The two records are judged separately: a damaged "read.sav" does not stop "cfg.sav" from
// loading, and the result speaks of "cfg.sav" alone. For each file a keep flag is set that Save
// obeys later, so Load has to run before the first Save for existing files to be protected.
bool CConfigData::Load(bool setDamagedAside) {
  const std::string readPath = GetReadPath();
  bool readDamaged = false, readUnreadable = false;
  m_ReadChecker.Load(readPath, &readDamaged, &readUnreadable);
  if (readUnreadable && setDamagedAside) NoteUnreadableFile(readPath);
  // Kept when it could not be opened, or when it is damaged and still at its old name. With
  // setDamagedAside false the inner && stops before the move is tried, so a damaged file stays and
  // the flag becomes true.
  m_bKeepReadFile = readUnreadable ||
                    (readDamaged && !(setDamagedAside && SetDamagedFileAside(readPath, "既読データが壊れています")));

  const std::string cfgPath = GetConfigPath();
  Base::File::CArchive archive(false);
  const char* damage = nullptr;
  m_bKeepConfigFile = false;
  // Three failures part ways here. Damage sets a reason and is handled below; an unreadable file
  // sets the keep flag at once; a missing file does neither, so the next Save is free to create
  // it.
  if (!archive.Load(cfgPath)) {
    if (archive.GetLoadFailure() == Base::File::CArchive::LoadFailure::kDamaged) damage = "展開できません";
    if (archive.GetLoadFailure() == Base::File::CArchive::LoadFailure::kUnreadable) {
      if (setDamagedAside) NoteUnreadableFile(cfgPath);
      m_bKeepConfigFile = true;
    }
  } else {
    // Reads straight into the live members, before the length is known to be right. When the check
    // below rejects the stream, they already hold foreign values, and the Reset at the end clears
    // them.
    Serialize(archive);
    // The stream's length is fixed by its strings: a short or long one is some other file.
    if (archive.HasUnderrun() || archive.GetPosition() != archive.GetBuffer().size()) {
      damage = "長さが違います";
    } else {
      // Comes before the record is handed back, so callers see the ranged entries already
      // corrected.
      KeepSettingsInRange();
      DetectContentPacks();
      // The costume list belongs to content pack 1, whose presence was just looked for again.
      LoadCostumeList();
      return true;
    }
  }
  // Skipped when no reason was set, which preserves the true that the unreadable case stored
  // above.
  if (damage != nullptr) m_bKeepConfigFile = !(setDamagedAside && SetDamagedFileAside(cfgPath, damage));
  // Touches neither keep flag, so the game can run on defaults while Save still leaves a kept file
  // alone.
  Reset();
  return false;
}

namespace {

// kClamp pulls a value to the nearer end, which suits sliders and switches. kListOrDefault is for
// codes where the nearest number would mean an unrelated choice, so an unlisted value gives way to
// the default.
enum class RangeKind { kClamp, kListOrDefault };
struct SettingRange {
  int first;  // entries first..last
  int last;
  RangeKind kind;
  std::int32_t low;  // kClamp: the ends
  std::int32_t high;
  std::vector<std::int32_t> list;  // kListOrDefault: the values allowed
};

// Built on the first call and shared afterwards. A row covers consecutive entries, so it depends
// on the order of the indexes in Setting: inserting one between kTextSpeed and kWindowOpacity
// would put it under the 0-100 clamp. For list rows, low and high are unused zeros.
const std::vector<SettingRange>& SettingRanges() {
  static const std::vector<SettingRange> kRanges = {
    {Setting::kScreenMode, Setting::kScreenMode, RangeKind::kListOrDefault, 0, 0, {0, 16, 32}},
    {Setting::kEffects, Setting::kWait, RangeKind::kClamp, 0, 1, {}},
    {Setting::kTextSpeed, Setting::kWindowOpacity, RangeKind::kClamp, 0, 100, {}},
    {Setting::kSkipStopsAtUnread, Setting::kSkipStopsAtUnread, RangeKind::kClamp, 0, 1, {}},
    {Setting::kCancelAction, Setting::kCancelAction, RangeKind::kListOrDefault, 0, 0, {0, 1, 2, 3, 4}},
    {Setting::kEffectSpeed, Setting::kEffectSpeed, RangeKind::kClamp, 0, 200, {}},
    {Setting::kHelpCaptions, Setting::kConfirm, RangeKind::kClamp, 0, 1, {}},
    {Setting::kVoiceCut, Setting::kSafeDisplay, RangeKind::kClamp, 0, 1, {}},
    {Setting::kMovie, Setting::kMovie, RangeKind::kClamp, 0, 1, {}},
    {Setting::kMasterVolume, Setting::kMusicRoomVolume, RangeKind::kClamp, 0, 100, {}},
    {Setting::CategorySwitch(0), Setting::kMasterSwitch, RangeKind::kClamp, 0, 1, {}},
    {Setting::kKeepRunningInactive, Setting::kKeepRunningInactive, RangeKind::kClamp, 0, 1, {}},
    {Setting::kCgVariant, Setting::kCgVariant, RangeKind::kListOrDefault, 0, 0, {0, 1, 2, 3, 4}},
    {Setting::kAltMessageLayout, Setting::kAltMessageLayout, RangeKind::kClamp, 0, 1, {}},
    {Setting::kWidthClass, Setting::kWidthClass, RangeKind::kListOrDefault, 0, 0, {0, 1, 2}},
    {Setting::kVoiceSwitch, Setting::kVoiceSwitchEnd - 1, RangeKind::kClamp, 0, 1, {}},
  };
  return kRanges;
}

}  // namespace

// Examples: a text speed of 130 becomes 100, a switch stored as 100 becomes 1, and a screen mode
// of 24, not being in {0, 16, 32}, becomes its default 0. Entries that no row covers pass through
// unchanged.
int CConfigData::KeepSettingsInRange() {
  std::int32_t defaults[kSettingCount];
  // Three steps get the defaults without a second table: park the current values in the local
  // array, let SetDefaults overwrite m_Setting, then swap, which puts the player's values back and
  // leaves the defaults in the local array.
  std::copy(std::begin(m_Setting), std::end(m_Setting), defaults);
  SetDefaults();
  std::swap_ranges(std::begin(m_Setting), std::end(m_Setting), defaults);
  int changed = 0;
  for (const SettingRange& r : SettingRanges()) {
    for (int n = r.first; n <= r.last; ++n) {
      std::int32_t& v = m_Setting[n];
      std::int32_t kept = v;
      if (r.kind == RangeKind::kClamp) {
        kept = std::clamp(v, r.low, r.high);
      } else if (std::find(r.list.begin(), r.list.end(), v) == r.list.end()) {
        kept = defaults[n];
      }
      if (kept != v) ++changed;
      v = kept;
    }
  }
  return changed;
}

bool CConfigData::Save() {
  // The folder has to exist before either record is written into it.
  Base::CreateDirectories(Base::AppFrame::GetUserDataDirectory() + "\\save");
  Base::File::CArchive archive(true);
  Serialize(archive);
  // A record left as it was at load (see Load) is not written over.
  if (!m_bKeepReadFile) m_ReadChecker.Save(GetReadPath());
  // The && skips the write for a kept file, and the false tells the caller that the settings were
  // not stored.
  return !m_bKeepConfigFile && archive.Save(GetConfigPath());
}

// The order and sizes of these blocks are the file format: 23,000 integers and 1,000 strings, with
// no tags or counts written here. Enlarging an array makes existing files run short, and Load then
// treats them as damaged; reordering blocks of equal total length would pass its length check and
// mix up the values.
void CConfigData::Serialize(Base::File::IArchive& archive) {
  for (std::int32_t& v : m_Setting) archive.Serialize(v);
  for (std::int32_t& v : m_Global) archive.Serialize(v);
  for (std::string& s : m_GlobalString) archive.SerializeString(s);
  for (std::int32_t& v : m_CgSeen) archive.Serialize(v);
  for (std::int32_t& v : m_Global2) archive.Serialize(v);
  for (std::int32_t& v : m_SoundHeard) archive.Serialize(v);
}

// The pack bits travel with the globals. Screen size, FPS, tables, listeners, the read-text record
// and the keep flags stay the target's own.
void CConfigData::Copy(const CConfigData& source) {
  // std::copy does not allow a destination that begins inside its source range, as it would when
  // copying onto itself.
  if (&source == this) return;
  std::copy(std::begin(source.m_Setting), std::end(source.m_Setting), m_Setting);
  std::copy(std::begin(source.m_Global), std::end(source.m_Global), m_Global);
  std::copy(std::begin(source.m_GlobalString), std::end(source.m_GlobalString), m_GlobalString);
  std::copy(std::begin(source.m_CgSeen), std::end(source.m_CgSeen), m_CgSeen);
  std::copy(std::begin(source.m_Global2), std::end(source.m_Global2), m_Global2);
  std::copy(std::begin(source.m_SoundHeard), std::end(source.m_SoundHeard), m_SoundHeard);
}

namespace {
// type is the number stored in the settings, not the row: row 3 holds type 10.
struct WindowTypeSize {
  std::int32_t type;
  int width;
  int height;
};
// In the order of the game's size checks: wide large, middle, small, then 4:3 large, middle, small.
constexpr WindowTypeSize kWindowTypeSizes[CConfigData::kWindowTypeCount] = {
    {0, 1280, 720}, {1, 1024, 576}, {2, 800, 450}, {10, 1280, 960}, {11, 1024, 768}, {12, 800, 600}};
}  // namespace

bool CConfigData::GetWindowTypeSize(int type, int* width, int* height) {
  for (const WindowTypeSize& s : kWindowTypeSizes) {
    if (s.type != type) continue;
    *width = s.width;
    *height = s.height;
    return true;
  }
  return false;
}

// Turns a row into a stored type: 3 gives 10, and 6 gives -1.
int CConfigData::GetWindowType(int n) { return n >= 0 && n < kWindowTypeCount ? kWindowTypeSizes[n].type : -1; }

void CConfigData::UpdateScreenSize() {
  GetWindowTypeSize(m_Setting[Setting::kWindowType], &m_ScreenWidth, &m_ScreenHeight);
  m_FPS = Base::AppFrame::GetInitializerScript()->GetInt("FPS");
}

void CConfigData::AddNotify(INotifyUpdateConfig* listener) {
  // Keeps one entry per listener, so adding twice does not cause two calls and a single
  // RemoveNotify is enough.
  if (std::find(m_NotifyList.begin(), m_NotifyList.end(), listener) == m_NotifyList.end()) {
    m_NotifyList.push_back(listener);
  }
}

void CConfigData::RemoveNotify(INotifyUpdateConfig* listener) {
  auto it = std::find(m_NotifyList.begin(), m_NotifyList.end(), listener);
  if (it != m_NotifyList.end()) m_NotifyList.erase(it);
}

void CConfigData::NotifyUpdate() {
  // A listener may remove itself while it is told.
  const std::vector<INotifyUpdateConfig*> listeners = m_NotifyList;
  // Works through the snapshot, so a listener removed during the round is still called if its turn
  // has not come, and must stay alive until the round ends. One added during the round waits for
  // the next.
  for (INotifyUpdateConfig* l : listeners) l->NotifyUpdateConfig(this);
}

// The volume entries are read through their ranges (volumes 0-100, switches 0-1) whatever was set, so every
// factor stays within 0-1 and every level within 0-1000.
std::int32_t CConfigData::Volume(int n) const { return std::clamp(m_Setting[n], 0, 100); }
std::int32_t CConfigData::Switch(int n) const { return std::clamp(m_Setting[n], 0, 1); }

// Dividing by 100.0 keeps the fraction; an integer division would turn every volume below 100 into
// 0. A category outside the range gets the master part alone.
float CConfigData::GetMasterVolumeFactor(int category) const {
  float factor = static_cast<float>(Volume(Setting::kMasterVolume) / 100.0 * Switch(Setting::kMasterSwitch));
  if (category >= 0 && category < Setting::kCategoryCount) {
    factor *= static_cast<float>(Switch(Setting::CategorySwitch(category)));
  }
  return factor;
}

// With master volume 50, category volume 60 and both switches on: 0.5 x 60 / 100 = 0.3.
float CConfigData::GetVolumeFactor(int category) const {
  if (category < 0 || category >= Setting::kCategoryCount) return 0.0f;
  return GetMasterVolumeFactor(category) * static_cast<float>(Volume(Setting::CategoryVolume(category))) / 100.0f;
}

int CConfigData::GetVolumeLevel(int category) const {
  if (category < 0 || category >= Setting::kCategoryCount) return 0;
  return static_cast<int>(GetMasterVolumeFactor(category) *
                          static_cast<float>(Volume(Setting::CategoryVolume(category)) * 10));
}

int CConfigData::GetVoiceSwitch(int type) const {
  if (type < 0 || type >= Setting::kVoiceSwitchEnd - Setting::kVoiceSwitch) {
    // insert reports true only for a type not met before, which limits the log to one line per
    // type. The set is mutable because this const query has to remember them.
    if (m_LoggedVoiceTypes.insert(type).second) {
      DebugPrintAlways("CConfigData::GetVoiceSwitch() ボイスの種類が範囲外です。[type:%d]", type);
    }
    // An unknown type stays audible instead of being muted by a lookup past its switches.
    return 1;
  }
  return m_Setting[Setting::kVoiceSwitch + type] != 0 ? 1 : 0;
}

// ---- tables ----

namespace {

// Each table is optional: a missing one leaves its list empty without a word. One that is there but holds no
// text (empty, UTF-16, binary) is named once in a run.
bool LoadTable(CScriptReader& reader, const char* file, const char* owner) {
  // The loaders clear their list before calling this, so a false result leaves an empty table and
  // not the rows of an earlier read.
  if (reader.Load(file)) return true;
  if (!reader.IsUnopened())
    DebugPrintOnce(Base::GetFullPath(file), "CConfigData::%s() %s を読めないため表は空です (%s)", owner, file, reader.GetFault().c_str());
  return false;
}

}  // namespace

// A block opens with "#p", its page and four texts; image rows follow as pack, id, file and
// alternative file. It ends at "##", at the next "#p" or at the end of the file, which is why
// close is called in three places. A block whose images were all refused is dropped, so the
// gallery shows no empty slot for it.
void CConfigData::LoadCgViewTable() {
  m_CgViewTable.clear();
  CScriptReader reader;
  if (!LoadTable(reader, kCgViewFile, "LoadCgViewTable")) return;
  std::string f[10];
  CgViewEntry entry;
  bool inBlock = false;
  auto close = [&] {
    // A block enters only with at least one image.
    if (inBlock && !entry.images.empty()) m_CgViewTable.push_back(std::move(entry));
    // The move leaves entry with unspecified content, so a fresh one is assigned before the next
    // block fills it.
    entry = CgViewEntry{};
    inBlock = false;
  };
  while (reader.ReadLine(f, 10)) {
    if (f[0] == "#p") {
      close();
      inBlock = true;
      entry.page = Base::StringToInt(f[1]);
      entry.text1 = f[2];
      entry.text2 = f[3];
      entry.text3 = f[4];
      entry.text4 = f[5];
      continue;
    }
    if (!inBlock) continue;
    if (f[0] == "##") {
      close();
      continue;
    }
    CgViewImage image{Base::StringToInt(f[0]), Base::StringToInt(f[1]), f[2], f[3]};
    // MarkCgViewedOnly and IsCgViewed index m_CgSeen with this id and do no check of their own, so
    // no id outside the array may enter the table.
    if (image.id < 0 || image.id >= kCgSeenCount) {
      DebugPrintAlways("CConfigData::LoadCgViewTable() 画像番号が範囲外です。<%s> [id:%d][%s]", kCgViewFile, image.id,
                       image.file.c_str());
      continue;
    }
    // Images of the packs 1, 2 and 4 need their pack; any other pack number enters.
    if ((image.pack == 1 || image.pack == 2 || image.pack == 4) && !HasPack(image.pack == 4 ? 8 : image.pack)) {
      continue;
    }
    entry.images.push_back(std::move(image));
  }
  close();
}

// The row's position is also the index of its saved mark in m_SoundHeard. Inserting a line in the
// middle of the file therefore shifts the heard marks of existing saves to other tracks; new lines
// belong at the end.
void CConfigData::LoadSoundViewTable() {
  m_SoundViewTable.clear();
  CScriptReader reader;
  if (!LoadTable(reader, kSoundViewFile, "LoadSoundViewTable")) return;
  std::string f[15];
  while (reader.ReadLine(f, 15)) {
    SoundViewEntry entry;
    entry.file = f[0];
    // The scripted music room's fields: button image, title image, then the button image's grid and its five
    // looks; the game's own music room reads only the file. An empty or non-numeric field reads as 0.
    entry.text2 = f[1];
    entry.text3 = f[2];
    // Fields 3 to 14 fill values 0 to 11, which accounts for the 15 fields read per line.
    for (int i = 0; i < 12; ++i) entry.values[i] = Base::StringToInt(f[3 + i]);
    m_SoundViewTable.push_back(std::move(entry));
  }
}

void CConfigData::LoadVoiceTypeTable() {
  m_VoiceTypeTable.clear();
  CScriptReader reader;
  if (!LoadTable(reader, kVoiceTypeFile, "LoadVoiceTypeTable")) return;
  std::string f[2];
  bool inBlock = false;
  while (reader.ReadLine(f, 2)) {
    if (f[0] == "#type") {
      // The entry is added before inBlock becomes true, so back() below has an entry to refer to.
      // A second "#type" without "##" between them simply starts the next type.
      m_VoiceTypeTable.push_back(VoiceTypeEntry{Base::StringToInt(f[1]), {}});
      inBlock = true;
    } else if (f[0] == "##") {
      inBlock = false;
    } else if (inBlock) {
      m_VoiceTypeTable.back().prefixes.push_back(f[0]);
    }
  }
}

void CConfigData::LoadCostumeList() {
  // Cleared before the pack test, so a list read earlier disappears when pack 1 is no longer
  // found.
  m_CostumeList.clear();
  if (!HasPack(1)) return;
  CScriptReader reader;
  if (!LoadTable(reader, kCostumeListFile, "LoadCostumeList")) return;
  std::string f[1];
  while (reader.ReadLine(f, 1)) m_CostumeList.push_back(f[0]);
}

// ---- gallery ----

int CConfigData::GetCgViewPageCount() const {
  // Pages count from 0, so a largest page of 3 gives 4 pages, including numbers no entry uses. An
  // empty table still gives 1.
  std::int32_t largest = 0;
  for (const CgViewEntry& e : m_CgViewTable) largest = std::max(largest, e.page);
  return largest + 1;
}

int CConfigData::GetCgViewCount(int page) const {
  return static_cast<int>(
      std::count_if(m_CgViewTable.begin(), m_CgViewTable.end(), [&](const CgViewEntry& e) { return e.page == page; }));
}

// The pointer refers into the table and holds until the table is changed.
const CgViewEntry* CConfigData::GetCgViewEntry(int page, int n) const {
  for (const CgViewEntry& e : m_CgViewTable) {
    // n goes down only on entries of the wanted page, because && stops at the page test. For n = 1
    // the first match lowers it to 0 and the second is returned. A negative or too large n ends in
    // nullptr.
    if (e.page == page && n-- == 0) return &e;
  }
  return nullptr;
}

// Goes through the whole table without stopping, so an image listed in several slots is marked in
// each. The comparison is exact, including letter case.
void CConfigData::MarkCgViewedOnly(const std::string& path) {
  for (const CgViewEntry& e : m_CgViewTable) {
    for (const CgViewImage& image : e.images) {
      if (image.Key() == path) m_CgSeen[image.id] = 1;  // ids were checked when the table was read
    }
  }
}

void CConfigData::MarkCgViewed(const std::string& path) {
  MarkCgViewedOnly(path);
  MarkCgVariantsViewed(path);
}

bool CConfigData::IsCgViewed(const std::string& path) const {
  for (const CgViewEntry& e : m_CgViewTable) {
    for (const CgViewImage& image : e.images) {
      // The first match decides; MarkCgViewedOnly marks every match, so later ones would answer
      // alike for marks set through it.
      if (image.Key() == path) return m_CgSeen[image.id] != 0;
    }
  }
  return false;
}

// Brings a variant back to its base form, then looks for that form in the costume list. The digit
// is written before the folder is erased because kVariantDigit counts from the start of the longer
// form.
bool CConfigData::IsGalleryCg(const std::string& path) const {
  std::string base = path;
  if (ConfigDataStartsWith(base, kPackPrefix)) {
    if (base.size() <= kVariantDigit) return false;
    base[kVariantDigit] = '0';
    base.erase(0, std::strlen(kPackFolder));
  }
  return std::any_of(m_CostumeList.begin(), m_CostumeList.end(),
                     [&](const std::string& name) { return base == "cg\\" + name + ".bmp"; });
}

// Works on length and prefix alone and does not consult the costume list, so the caller chooses
// which paths to pass. With setting 3, a base path gains "sys_1\" and a '3' at index 26; with 0, a
// variant path loses the folder and gets '0' back. Other setting values leave the path alone.
void CConfigData::ApplyCgVariant(std::string* path) const {
  const std::int32_t v = m_Setting[Setting::kCgVariant];
  if (v == 0) {
    if (ConfigDataStartsWith(*path, kPackPrefix) && path->size() > kVariantDigit) {
      (*path)[kVariantDigit] = '0';
      path->erase(0, std::strlen(kPackFolder));
    }
  } else if (v >= 1 && v <= 4) {
    std::string variant = ConfigDataStartsWith(*path, kPackPrefix) ? *path : kPackFolder + *path;
    // The digit goes into a copy, so a base path of 20 characters or fewer, which reaches at most
    // 26 with the folder, is left without a half-made prefix.
    if (variant.size() > kVariantDigit) {
      variant[kVariantDigit] = static_cast<char>('0' + v);
      *path = variant;
    }
  }
}

// Seeing a base image of the costume list also unlocks its four variants. It uses MarkCgViewedOnly
// because MarkCgViewed would lead back here; a variant that the gallery table does not hold
// matches nothing.
void CConfigData::MarkCgVariantsViewed(const std::string& path) {
  if (!IsGalleryCg(path)) return;
  std::string variant = kPackFolder + path;
  if (variant.size() <= kVariantDigit) return;
  for (char digit : {'1', '2', '3', '4'}) {
    variant[kVariantDigit] = digit;
    MarkCgViewedOnly(variant);
  }
}

// ---- music room, voices ----

std::string CConfigData::GetSoundViewFile(int n) const {
  return n >= 0 && n < static_cast<int>(m_SoundViewTable.size()) ? m_SoundViewTable[n].file : std::string();
}

std::string CConfigData::GetSoundViewText(int n) const {
  return n >= 0 && n < static_cast<int>(m_SoundViewTable.size()) ? m_SoundViewTable[n].text3 : std::string();
}

void CConfigData::MarkSoundHeard(const std::string& file) {
  // Entries beyond the heard marks are never marked.
  const std::size_t count = std::min<std::size_t>(m_SoundViewTable.size(), kSoundHeardCount);
  for (std::size_t i = 0; i < count; ++i) {
    // No early exit: a track listed on several rows is marked on each.
    if (m_SoundViewTable[i].file == file) m_SoundHeard[i] = 1;
  }
}

bool CConfigData::IsNoSoundHeard() const {
  const std::size_t count = std::min<std::size_t>(m_SoundViewTable.size(), kSoundHeardCount);
  // Looks at marks that have a row in the table, so leftovers from a longer table do not count.
  // With an empty table the answer is true.
  return std::all_of(m_SoundHeard, m_SoundHeard + count, [](std::int32_t v) { return v == 0; });
}

int CConfigData::CountExtra(int value) const {
  return static_cast<int>(
      std::count_if(m_ExtraTable.begin(), m_ExtraTable.end(), [&](const auto& e) { return e.second == value; }));
}

int CConfigData::GetVoiceType(const std::string& path) const {
  std::string name;
  Base::SplitDirectoryAndFileName(path, nullptr, &name);
  int type = 0;
  std::size_t longest = 0;
  for (const VoiceTypeEntry& e : m_VoiceTypeTable) {
    for (const std::string& prefix : e.prefixes) {
      // The strict > keeps the first of equally long prefixes and rules out an empty one. With
      // "ab" as type 1 and "abc" as type 2, "abcd" gives 2 in either order. The folder part was
      // split off, so it has no influence.
      if (prefix.size() > longest && name.compare(0, prefix.size(), prefix) == 0) {
        longest = prefix.size();
        type = e.type;
      }
    }
  }
  return type;
}

std::string CConfigData::GetGlobalString(int n) const {
  return n >= 0 && n < kGlobalStringCount ? m_GlobalString[n] : std::string();
}

// These strings are the third block of Serialize, so a value set here lasts beyond the run once
// Save succeeds.
void CConfigData::SetGlobalString(int n, const std::string& value) {
  if (n >= 0 && n < kGlobalStringCount) m_GlobalString[n] = value;
}

}  // namespace VaduZiriZOV4er::GameLibrary
