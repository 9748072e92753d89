// The talk state records: a running talk captured into plain records that are copied, saved and restored.
// TalkManagerData holds one sub-record per manager (image layers, message side, sounds, choices) and the
// script position with the wait, skip and auto state. Two of them live in every game record, so the stream
// each Serialize writes is part of every save file: fields are transferred in exactly the order below, in both
// directions by the one function. Encodings: int32, uint32 and float 4 bytes, double 8, bool 1, little-endian;
// a string is a uint32 byte count and its bytes; a pair two int32; a list an int32 count and its elements.
//
// Every record's default state is its cleared state, and copies are deep (the members are values).
#pragma once

#include "base/file/archive.h"
#include "base/math/matrix.h"

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <utility>

namespace VaduZiriZOV4er::GameLibrary {

using IntPair = std::pair<std::int32_t, std::int32_t>;

// Parameters of a particle layer (talk/image/cg_image_particle.h). The saved record keeps the names param1-param7;
// in order they are speed, wobble, arcCenter, arcWidth, amount, originX and originY.
struct ParticleInitializeInfo : public Base::File::ISerialize {
  std::array<std::string, 5> file;  // the particle images
  float param1 = 0.0f;              // speed factor
  float param2 = 0.0f;              // wobble factor (amplitude wobble x 30 pixels)
  std::int32_t param3 = 0;          // arcCenter: centre of the direction window, or the drift's heading (512 a turn)
  std::int32_t param4 = 0;          // arcWidth: width of the direction window (512 a turn)
  std::int32_t param5 = 0;          // amount: particle count or rate, per kind
  float param6 = 0.0f;              // originX (pixels of the 1280 x 720 screen)
  float param7 = 0.0f;              // originY

  void Clear() { *this = ParticleInitializeInfo(); }
  void Serialize(Base::File::IArchive& archive) override;
};

// One image layer of the talk.
struct GraphicsData : public Base::File::ISerialize {
  GraphicsData();

  std::array<std::int32_t, 10> reserved{};
  bool valid = false;  // only valid layers are rebuilt
  bool shown = false;
  std::int32_t layer = 0;  // layer id, the sort key
  std::int32_t kind = 0;   // layer kind 0-20
  std::string file;
  std::int32_t animeParam1 = 0;
  std::int32_t animeParam2 = 0;
  bool animeFlag = false;
  std::int32_t drawMode = 0;
  std::uint32_t color = 0;
  IntPair size{0, 0};
  std::uint32_t textParam1 = 0;
  std::int32_t textParam2 = 0;
  std::int32_t textParam3 = 0;
  IntPair extra1{0, 0};
  std::int32_t auraParam = 0;
  float scrollSpeedX = 0.0f;
  float scrollSpeedY = 0.0f;
  std::int32_t particleParam = 0;
  ParticleInitializeInfo particle;
  Base::Math::Matrix4x4 matrix;  // identity when cleared; stored row by row
  std::array<std::int32_t, 3> sand{};
  std::array<std::int32_t, 3> rain{};
  std::array<std::int32_t, 3> rainEx{};
  IntPair rainEx2{0, 0};  // the fourth and fifth rain parameters
  IntPair extra2{0, 0};
  std::int32_t rotate = 0;  // 512 per turn
  IntPair rotateCenter{0, 0};
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  IntPair scaleCenter{0, 0};
  std::int32_t bright = 256;
  bool blurOn = false;
  std::int32_t blur = 0;
  std::int32_t inMotionKind = 0;
  std::int32_t inMotionTime = 0;
  std::int32_t outMotionKind = 0;
  std::int32_t outMotionTime = 0;
  bool waveOn = false;
  std::int32_t waveSpeed = 0;
  std::int32_t waveFrequency = 0;
  std::int32_t waveAmplitude = 0;
  bool animeSet = false;
  bool animePlaying = false;
  std::int32_t animeTime = 0;
  std::string animeSpec;
  IntPair finalPos{0, 0};
  std::int32_t finalBright = 256;
  std::int32_t finalBlur = 0;
  float finalScaleX = 1.0f;
  float finalScaleY = 1.0f;
  IntPair finalScaleCenter{0, 0};
  std::int32_t finalRotate = 0;
  IntPair finalRotateCenter{0, 0};
  std::array<std::int32_t, 3> extra3{};
  IntPair pos{0, 0};
  std::int32_t movieParam = 0;
  bool extra4 = false;
  double extra5 = 0.0;
  std::array<std::int32_t, 2> extra6{};

  void Clear() { *this = GraphicsData(); }
  void Serialize(Base::File::IArchive& archive) override;
};

struct TalkCgImageManagerData : public Base::File::ISerialize {
  std::list<GraphicsData> m_Layers;
  bool m_Shaking = false;
  std::int32_t m_ShakeKind = 0;
  bool m_MotionBlur = false;
  std::int32_t m_MotionBlurValue = 0;
  std::array<std::int32_t, 6> m_ShakeParam{};

  void Clear() { *this = TalkCgImageManagerData(); }
  void Serialize(Base::File::IArchive& archive) override;
  // The record of a layer; null without one.
  const GraphicsData* FindLayer(int layer) const;
  // Drops every record of the layer.
  void RemoveLayer(int layer);
};

// One message of the talk.
struct MSG_INFO : public Base::File::ISerialize {
  std::int32_t voiceChar = 0;  // voice type of the speaker
  std::string name;
  std::string text;
  std::string voice;  // empty: no voice
  std::int32_t volume = 0;  // 0-100
  std::int32_t pan = 0;     // -100..100

  void Clear() { *this = MSG_INFO(); }
  void Serialize(Base::File::IArchive& archive) override;
};

struct TalkMessageManagerData : public Base::File::ISerialize {
  static constexpr std::int32_t kDefaultLogCapacity = 60;
  static constexpr std::int32_t kMaxLogCapacity = 1000;

  bool m_WindowOpen = false;
  bool m_TextShown = false;
  MSG_INFO m_Current;
  std::int32_t m_InCharWait = 0;
  std::int32_t m_OutCharWait = 0;
  std::int32_t m_InMotionKind = 0;
  std::int32_t m_InMotionFrame = 0;
  std::int32_t m_OutMotionKind = 0;
  std::int32_t m_OutMotionFrame = 0;
  std::int32_t m_LogCapacity = kDefaultLogCapacity;
  std::list<MSG_INFO> m_Log;  // newest first

  void Clear() { *this = TalkMessageManagerData(); }
  // Puts a copy at the front and drops the oldest messages beyond the capacity.
  void PushLog(const MSG_INFO& message);
  void Serialize(Base::File::IArchive& archive) override;
};

// One sound slot of the talk.
struct SOUND_DATA : public Base::File::ISerialize {
  bool loop = false;
  std::string file;
  std::int32_t volume = 0;   // 0-100
  std::int32_t pan = 0;      // -100..100
  double position = 0.0;     // seconds, at capture
  bool faded = false;        // the slot's group was faded to silence

  void Clear() { *this = SOUND_DATA(); }
  void Serialize(Base::File::IArchive& archive) override;
};

// Five groups of 30 slots, stored group by group without a count.
struct TalkSoundManagerData : public Base::File::ISerialize {
  static constexpr int kGroups = 5;
  static constexpr int kSlots = 30;

  std::array<std::array<SOUND_DATA, kSlots>, kGroups> m_Slot;

  void Clear() { *this = TalkSoundManagerData(); }
  void Serialize(Base::File::IArchive& archive) override;
};

struct TalkSelectionManagerData : public Base::File::ISerialize {
  static constexpr std::int32_t kMaxOptions = 20;

  bool shown = false;
  std::int32_t count = 0;  // 0-20
  std::array<std::string, kMaxOptions> label;  // option image files; empty beyond count

  void Clear() { *this = TalkSelectionManagerData(); }
  void Serialize(Base::File::IArchive& archive) override;
};

struct TalkManagerData : public Base::File::ISerialize {
  TalkCgImageManagerData CgData;
  TalkMessageManagerData MessageData;
  TalkSoundManagerData SoundData;
  TalkSelectionManagerData SelectionData;
  std::string ScriptFile;  // empty: no script
  std::uint32_t ResumeId = 0;
  bool WaitFixed = false;
  bool WaitHold = false;
  bool WaitEndOnClick = false;
  bool WaitEndOnCancel = false;
  bool WaitEndOnMovie = false;
  // The end of a divide-slider reveal ends the wait. Cleared and copied with the record, never stored.
  bool WaitEndOnSlider = false;
  std::int32_t WaitFrames = 0;
  bool ZangekiWait = false;  // the script waits for the strike effect (stored after SkipMode)
  bool SkipMode = false;
  // [0] backlog open, [1] backlog page, [2] auto mode on; the rest unused by the talk.
  std::array<std::int32_t, 200> Work{};

  void Clear() { *this = TalkManagerData(); }
  void Serialize(Base::File::IArchive& archive) override;
};

}  // namespace VaduZiriZOV4er::GameLibrary
