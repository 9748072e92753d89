// The settings and global-progress record: the player's settings, the progress that outlives any single game
// (gallery images seen, music heard, story marks, add-on content found), the read-text record, and the
// tables of the gallery, music room and voice types read from text files at start. Saved as "cfg.sav" and
// "read.sav" in the "save" folder of the user data folder (both written atomically).
//
// Table files and content packs are looked up relative to the current folder, which the start-up object
// makes the program's folder. A record has no lock: its owner serialises its use (the game thread).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/file/archive.h"
#include "talk/record/script_read_checker.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameLibrary {

class CConfigData;

// Told when the settings change.
class INotifyUpdateConfig {
 public:
  virtual void NotifyUpdateConfig(CConfigData* config) = 0;
  virtual ~INotifyUpdateConfig() = default;
};

struct CgViewImage {
  std::int32_t pack = 0;  // the content pack the image needs (1, 2 and 4 are checked)
  std::int32_t id = 0;    // index of its seen mark
  std::string file;
  std::string altFile;
  // altFile when it is given, else file.
  const std::string& Key() const { return altFile.empty() ? file : altFile; }
};

// One gallery slot.
struct CgViewEntry {
  std::int32_t page = 0;
  std::string text1, text2, text3, text4;
  std::vector<CgViewImage> images;
};

// One line of "cfg\sound_view.ini": the track's audio file, its button image (text2) and title image (text3),
// then values: the button image's columns and rows and the (column, row) cells of its five looks (normal,
// pointer-over, pushed, pushed-and-over, disabled).
struct SoundViewEntry {
  std::string file;
  std::string text2, text3;
  std::int32_t values[12] = {};
};

struct VoiceTypeEntry {
  std::int32_t type = 0;
  std::vector<std::string> prefixes;  // file-name prefixes of the type's voices
};

class CConfigData : public Base::File::ISerialize {
 public:
  static constexpr int kSettingCount = 1000;
  static constexpr int kGlobalCount = 10000;
  static constexpr int kGlobalStringCount = 1000;
  static constexpr int kCgSeenCount = 10000;
  static constexpr int kGlobal2Count = 1000;
  static constexpr int kSoundHeardCount = 1000;
  // Global entry holding the content-pack bits (sys_1 1, sys_2 2, sys_3 4, sys_4 8).
  static constexpr int kContentPackGlobal = 6;

  // Detects the content packs, reads the four table files (a missing one gives an empty table) and copies
  // "FPS". The settings are not set to their defaults: an owner runs Load or Copy first.
  CConfigData();
  ~CConfigData() override = default;
  CConfigData(const CConfigData&) = delete;
  CConfigData& operator=(const CConfigData&) = delete;

  void SetDefaults();
  void DetectContentPacks();
  // Defaults; global tables, seen and heard marks zeroed; strings emptied; packs detected again. The tables,
  // listeners and the read-text record stay.
  void Reset();
  // Reads "cfg.sav" and "read.sav", each on its own. A missing or unreadable "cfg.sav" resets the record and
  // returns false; an unreadable "read.sav" leaves the read-text record with what it could read. A file that
  // was read and found damaged (undecodable, empty, or a stream of the wrong length) is renamed aside to
  // "<name>.bad" (or, when that exists, the first free "<name>.bad.2", ".bad.3" ...) with one logged line, so
  // that no later save goes over it. A file that is there but cannot be opened or read (no access) is no
  // damage: it is left as it is with one logged line. With setDamagedAside false (a look at the stored record)
  // every file is left as it is and only damage is logged. A file left in place is never written over by Save. Loaded settings are kept inside their ranges (KeepSettingsInRange); the content packs are looked
  // for again and the costume list of pack 1 is read again.
  bool Load(bool setDamagedAside = true);
  // Puts every settings entry that has a range back inside it: sliders are clamped to their ends, switches
  // become 0 or 1, and a screen mode, window type or choice outside its list takes its default. Returns the
  // number of entries changed.
  int KeepSettingsInRange();
  // Writes "read.sav" and "cfg.sav" (each unless Load left it in place); the result is that of "cfg.sav",
  // false when it was left in place.
  bool Save();
  // The six saved blocks: settings, globals, global strings, seen marks, second globals, heard marks.
  void Serialize(Base::File::IArchive& archive) override;
  // Copies the six saved blocks only.
  void Copy(const CConfigData& source);
  // The screen size of the window type (settings entry 50); an unknown type keeps the size. "FPS" is read
  // again.
  void UpdateScreenSize();
  // The window types: 0 1280 x 720, 1 1024 x 576, 2 800 x 450 (wide), 10 1280 x 960, 11 1024 x 768, 12 800 x
  // 600 (4:3). GetWindowTypeSize: the client size of a type; false (sizes untouched) for any other value.
  // GetWindowType: the n-th type in that order (0-5), -1 outside it.
  static constexpr int kWindowTypeCount = 6;
  static bool GetWindowTypeSize(int type, int* width, int* height);
  static int GetWindowType(int n);
  // Sets the screen size directly, as a window type would (for talks of tests and tools at a chosen size).
  void SetScreenSize(int width, int height) {
    m_ScreenWidth = width;
    m_ScreenHeight = height;
  }

  // Listeners, not owned; one entry per pointer.
  void AddNotify(INotifyUpdateConfig* listener);
  void RemoveNotify(INotifyUpdateConfig* listener);
  void NotifyUpdate();

  // master volume / 100 x master switch (x the category switch for categories 0-4).
  float GetMasterVolumeFactor(int category) const;
  // 0-1 for categories 0-4; 0 for any other.
  float GetVolumeFactor(int category) const;
  // 0-1000 (the sound level unit) for categories 0-4; 0 for any other.
  int GetVolumeLevel(int category) const;
  // The on/off factor of a voice type's voices, for every level formula of the talk: 1 for a non-zero
  // switch entry (a screen may store 100 for "on"), 0 for 0; a type outside 0-99 has no switch entry and
  // answers 1 (logged once per type).
  int GetVoiceSwitch(int type) const;

  // Gallery.
  int GetCgViewPageCount() const;
  int GetCgViewCount(int page) const;
  const CgViewEntry* GetCgViewEntry(int page, int n) const;
  void MarkCgViewed(const std::string& path);
  bool IsCgViewed(const std::string& path) const;
  // True for a base image of the costume list or one of its variants ("sys_1\" paths of 27 bytes or more).
  bool IsGalleryCg(const std::string& path) const;
  // Turns path into the variant of settings entry 43 (0 base, 1-4 variants); a path too short to carry
  // the variant digit stays as it is.
  void ApplyCgVariant(std::string* path) const;
  void MarkCgVariantsViewed(const std::string& path);

  // Music room.
  std::string GetSoundViewFile(int n) const;
  std::string GetSoundViewText(int n) const;
  void MarkSoundHeard(const std::string& file);
  bool IsNoSoundHeard() const;

  int CountExtra(int value) const;
  // The type of the longest voice-type prefix that begins the path's file name (the first of equally long
  // ones); 0 when none does.
  int GetVoiceType(const std::string& path) const;

  // Entries; reads outside a table answer 0 or "", writes outside are ignored.
  std::int32_t GetSetting(int n) const { return Get(m_Setting, kSettingCount, n); }
  void SetSetting(int n, std::int32_t value) { Set(m_Setting, kSettingCount, n, value); }
  std::int32_t GetGlobal(int n) const { return Get(m_Global, kGlobalCount, n); }
  void SetGlobal(int n, std::int32_t value) { Set(m_Global, kGlobalCount, n, value); }
  std::int32_t GetGlobal2(int n) const { return Get(m_Global2, kGlobal2Count, n); }
  void SetGlobal2(int n, std::int32_t value) { Set(m_Global2, kGlobal2Count, n, value); }
  std::string GetGlobalString(int n) const;
  void SetGlobalString(int n, const std::string& value);
  std::int32_t GetCgSeen(int id) const { return Get(m_CgSeen, kCgSeenCount, id); }
  std::int32_t GetSoundHeard(int n) const { return Get(m_SoundHeard, kSoundHeardCount, n); }
  int GetScreenWidth() const { return m_ScreenWidth; }
  int GetScreenHeight() const { return m_ScreenHeight; }
  int GetFPS() const { return m_FPS; }
  // Replaces the copied "FPS" until the next UpdateScreenSize (a talk of a test or a tool at a chosen rate).
  void SetFPS(int fps) { m_FPS = fps; }

  CScriptReadChecker& GetReadChecker() { return m_ReadChecker; }
  const std::vector<CgViewEntry>& GetCgViewTable() const { return m_CgViewTable; }
  const std::vector<SoundViewEntry>& GetSoundViewTable() const { return m_SoundViewTable; }
  const std::vector<VoiceTypeEntry>& GetVoiceTypeTable() const { return m_VoiceTypeTable; }
  const std::vector<std::string>& GetCostumeList() const { return m_CostumeList; }

  // "<user data folder>\save\cfg.sav" and "...\read.sav".
  static std::string GetConfigPath();
  static std::string GetReadPath();

 private:
  static std::int32_t Get(const std::int32_t* table, int count, int n) { return n >= 0 && n < count ? table[n] : 0; }
  static void Set(std::int32_t* table, int count, int n, std::int32_t value) {
    if (n >= 0 && n < count) table[n] = value;
  }
  std::int32_t Volume(int n) const;
  std::int32_t Switch(int n) const;
  bool HasPack(int bit) const { return (m_Global[kContentPackGlobal] & bit) != 0; }
  void LoadCgViewTable();
  void LoadSoundViewTable();
  void LoadVoiceTypeTable();
  void LoadCostumeList();
  void MarkCgViewedOnly(const std::string& path);

  std::int32_t m_Setting[kSettingCount] = {};
  std::int32_t m_Global[kGlobalCount] = {};
  std::string m_GlobalString[kGlobalStringCount];
  int m_ScreenWidth = 0;
  int m_ScreenHeight = 0;
  int m_FPS = 0;
  std::int32_t m_CgSeen[kCgSeenCount] = {};
  std::int32_t m_Global2[kGlobal2Count] = {};
  std::int32_t m_SoundHeard[kSoundHeardCount] = {};
  std::vector<INotifyUpdateConfig*> m_NotifyList;
  CScriptReadChecker m_ReadChecker;
  // The record files that Load left where they were (unopenable, or damaged and not moved aside): Save does
  // not write over them.
  bool m_bKeepConfigFile = false;
  bool m_bKeepReadFile = false;
  std::vector<CgViewEntry> m_CgViewTable;
  std::vector<std::pair<std::int32_t, std::int32_t>> m_ExtraTable;  // nothing fills it
  std::vector<SoundViewEntry> m_SoundViewTable;
  std::vector<VoiceTypeEntry> m_VoiceTypeTable;
  std::vector<std::string> m_CostumeList;
  mutable std::set<int> m_LoggedVoiceTypes;
};

}  // namespace VaduZiriZOV4er::GameLibrary
