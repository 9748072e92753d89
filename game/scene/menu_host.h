// What a front-end menu screen needs of the game beyond the shared widgets' host: the global table of the
// settings record, the volume factors and the heard-music marks, the menu music and sound objects of its
// own, a short input lock, the shell's open call and the integer settings of "cfg\init.ini". CAppMenuHost
// answers from the application object; tests and benchmarks give a host of their own (recording the sounds,
// with timings of their choosing). Game thread only.
#pragma once

#include <memory>
#include <string>

class CApp;

namespace VaduZiriZOV4er::Base::Sound {
class CSoundEx;
}

// One sound of a menu screen: a file loaded, played from its start (looping or once), faded, stopped.
class IMenuSound {
 public:
  virtual bool Load(const std::string& file) = 0;
  virtual void SetVolumeLevel(int level) = 0;
  // From 0 s.
  virtual bool Play(bool loop) = 0;
  // Endless, from level 0 to the level set, over ms, from 0 s.
  virtual bool FadeIn(int ms) = 0;
  // Down to 0 over ms, then stopped.
  virtual bool FadeOut(int ms) = 0;
  virtual void Stop() = 0;
  virtual bool IsPlay() = 0;
  virtual ~IMenuSound() = default;
};

class IMenuHost {
 public:
  // Entry n of the settings record's global table.
  virtual int GetGlobal(int n) = 0;
  virtual void SetGlobal(int n, int value) = 0;
  // 0-1 of sound category 0 (music) or 1 (effects).
  virtual float GetVolumeFactor(int category) = 0;
  // The music room lists a file once it has been heard.
  virtual void MarkSoundHeard(const std::string& file) = 0;
  // The application's menu music.
  virtual IMenuSound& Music() = 0;
  // A sound object of the screen's own.
  virtual std::unique_ptr<IMenuSound> MakeSound() = 0;
  // Mouse and keyboard report nothing for ms milliseconds.
  virtual void LockInput(int ms) = 0;
  // The shell's open call on a file of the program folder; false when it failed.
  virtual bool ShellOpen(const std::string& operation, const std::string& file) = 0;
  // An integer of "cfg\init.ini" ("%d"); 0 when the key is missing.
  virtual int GetStartSetting(const std::string& key) = 0;
  // Asks the shell for a window type; its frame loop applies it at its next frame (a host without a game does
  // nothing).
  virtual void RequestWindowType(int type) { (void)type; }
  virtual ~IMenuHost() = default;
};

// A menu sound over a CSoundEx (owned or borrowed).
class CMenuSound : public IMenuSound {
 public:
  // Owns a new sound object.
  CMenuSound();
  // Borrows sound.
  explicit CMenuSound(VaduZiriZOV4er::Base::Sound::CSoundEx* sound);
  ~CMenuSound() override;
  CMenuSound(const CMenuSound&) = delete;
  CMenuSound& operator=(const CMenuSound&) = delete;

  bool Load(const std::string& file) override;
  void SetVolumeLevel(int level) override;
  bool Play(bool loop) override;
  bool FadeIn(int ms) override;
  bool FadeOut(int ms) override;
  void Stop() override;
  bool IsPlay() override;

 private:
  std::unique_ptr<VaduZiriZOV4er::Base::Sound::CSoundEx> m_pOwned;
  VaduZiriZOV4er::Base::Sound::CSoundEx* m_pSound;
};

// The host inside the game: the application object (set before use).
class CAppMenuHost : public IMenuHost {
 public:
  explicit CAppMenuHost(CApp* app = nullptr);
  ~CAppMenuHost() override;
  void SetApp(CApp* app);

  int GetGlobal(int n) override;
  void SetGlobal(int n, int value) override;
  float GetVolumeFactor(int category) override;
  void MarkSoundHeard(const std::string& file) override;
  IMenuSound& Music() override;
  std::unique_ptr<IMenuSound> MakeSound() override;
  void LockInput(int ms) override;
  bool ShellOpen(const std::string& operation, const std::string& file) override;
  int GetStartSetting(const std::string& key) override;
  void RequestWindowType(int type) override;

 private:
  CApp* m_pApp;
  std::unique_ptr<CMenuSound> m_pMusic;  // over the application's music; a silent one without an application
};
