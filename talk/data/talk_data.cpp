/*
 * Streams the saved state of the talk system field by field, with the same code for writing and
 * reading. TalkManagerData passes the archive to its picture, message, sound and selection parts,
 * which hand it on to layers, messages and slots. The order of the calls is the layout of the
 * stream, so adding, removing or moving one changes how everything after it is read. Numbers that
 * serve as limits are checked straight after they are read.
 */
#include "talk/data/talk_data.h"

#include "base/debug/debug_print.h"
#include "talk/data/serialize_list.h"

namespace VaduZiriZOV4er::GameLibrary {

using Base::File::IArchive;

namespace {

void Transfer(IArchive& a, IntPair& p) {
  a.Serialize(p.first);
  a.Serialize(p.second);
}

template <class T, std::size_t N>
void Transfer(IArchive& a, std::array<T, N>& values) {
  // The array's length is not in the stream; it comes from the type, so a different N moves all
  // later fields.
  for (T& v : values) a.Serialize(v);
}

// Has its own name because strings go through SerializeString, while the array overload above
// calls Serialize on its elements.
template <std::size_t N>
void TransferStrings(IArchive& a, std::array<std::string, N>& values) {
  for (std::string& v : values) a.SerializeString(v);
}

}  // namespace

void ParticleInitializeInfo::Serialize(IArchive& a) {
  TransferStrings(a, file);
  a.Serialize(param1);
  a.Serialize(param2);
  a.Serialize(param3);
  a.Serialize(param4);
  a.Serialize(param5);
  a.Serialize(param6);
  a.Serialize(param7);
}

GraphicsData::GraphicsData() {
  // Puts ones on the diagonal, the part of an identity matrix that leaves a layer's scale
  // unchanged.
  for (int i = 0; i < 4; ++i) matrix(i, i) = 1.0f;
}

// The reserved and extra fields are streamed in their places like the rest, since leaving one out
// would shift the fields behind it. The order does not follow the meaning: finalPos comes well
// before pos.
void GraphicsData::Serialize(IArchive& a) {
  Transfer(a, reserved);
  a.Serialize(valid);
  a.Serialize(shown);
  a.Serialize(layer);
  a.Serialize(kind);
  a.SerializeString(file);
  a.Serialize(animeParam1);
  a.Serialize(animeParam2);
  a.Serialize(animeFlag);
  a.Serialize(drawMode);
  a.Serialize(color);
  Transfer(a, size);
  a.Serialize(textParam1);
  a.Serialize(textParam2);
  a.Serialize(textParam3);
  Transfer(a, extra1);
  a.Serialize(auraParam);
  a.Serialize(scrollSpeedX);
  a.Serialize(scrollSpeedY);
  a.Serialize(particleParam);
  a.Serialize(particle);
  for (float& v : matrix.m) a.Serialize(v);
  Transfer(a, sand);
  Transfer(a, rain);
  Transfer(a, rainEx);
  Transfer(a, rainEx2);
  Transfer(a, extra2);
  a.Serialize(rotate);
  Transfer(a, rotateCenter);
  a.Serialize(scaleX);
  a.Serialize(scaleY);
  Transfer(a, scaleCenter);
  a.Serialize(bright);
  a.Serialize(blurOn);
  a.Serialize(blur);
  a.Serialize(inMotionKind);
  a.Serialize(inMotionTime);
  a.Serialize(outMotionKind);
  a.Serialize(outMotionTime);
  a.Serialize(waveOn);
  a.Serialize(waveSpeed);
  a.Serialize(waveFrequency);
  a.Serialize(waveAmplitude);
  a.Serialize(animeSet);
  a.Serialize(animePlaying);
  a.Serialize(animeTime);
  a.SerializeString(animeSpec);
  Transfer(a, finalPos);
  a.Serialize(finalBright);
  a.Serialize(finalBlur);
  a.Serialize(finalScaleX);
  a.Serialize(finalScaleY);
  Transfer(a, finalScaleCenter);
  a.Serialize(finalRotate);
  Transfer(a, finalRotateCenter);
  Transfer(a, extra3);
  Transfer(a, pos);
  a.Serialize(movieParam);
  a.Serialize(extra4);
  a.Serialize(extra5);
  Transfer(a, extra6);
}

// Gives the first record with this layer number, or null. The pointer refers to the list's own
// element and is invalid once that record is removed.
const GraphicsData* TalkCgImageManagerData::FindLayer(int layer) const {
  for (const GraphicsData& record : m_Layers) {
    if (record.layer == layer) return &record;
  }
  return nullptr;
}

// Takes out all records with this number, where FindLayer sees only the first; a number that is
// not present changes nothing.
void TalkCgImageManagerData::RemoveLayer(int layer) {
  m_Layers.remove_if([layer](const GraphicsData& record) { return record.layer == layer; });
}

void TalkCgImageManagerData::Serialize(IArchive& a) {
  // No limit is passed, so only a negative count is refused at once. A count that is too high ends
  // at the first layer that cannot be read whole.
  SerializeList(a, m_Layers, "TalkCgImageManagerData::Serialize()");
  a.Serialize(m_Shaking);
  a.Serialize(m_ShakeKind);
  a.Serialize(m_MotionBlur);
  a.Serialize(m_MotionBlurValue);
  Transfer(a, m_ShakeParam);
}

void MSG_INFO::Serialize(IArchive& a) {
  a.Serialize(voiceChar);
  a.SerializeString(name);
  a.SerializeString(text);
  a.SerializeString(voice);
  a.Serialize(volume);
  a.Serialize(pan);
}

// The newest message is at the front and the oldest fall off the back: with capacity 3 and C, B, A
// stored, pushing D leaves D, C, B.
void TalkMessageManagerData::PushLog(const MSG_INFO& message) {
  m_Log.push_front(message);
  // A capacity of zero or less counts as 0, so even the message just pushed is dropped. Without
  // the test a negative value would turn into a huge unsigned one and nothing would be dropped.
  const std::size_t capacity = m_LogCapacity > 0 ? static_cast<std::size_t>(m_LogCapacity) : 0;
  while (m_Log.size() > capacity) m_Log.pop_back();
}

void TalkMessageManagerData::Serialize(IArchive& a) {
  a.Serialize(m_WindowOpen);
  a.Serialize(m_TextShown);
  a.Serialize(m_Current);
  a.Serialize(m_InCharWait);
  a.Serialize(m_OutCharWait);
  a.Serialize(m_InMotionKind);
  a.Serialize(m_InMotionFrame);
  a.Serialize(m_OutMotionKind);
  a.Serialize(m_OutMotionFrame);
  a.Serialize(m_LogCapacity);
  if (a.IsLoading() && (m_LogCapacity < 1 || m_LogCapacity > kMaxLogCapacity)) {
    // A capacity from a damaged save would make the backlog drop everything or grow without bound. A zero
    // is what a stream that ended early reads, and is put right without a line.
    if (m_LogCapacity != 0) {
      DebugPrintAlways("TalkMessageManagerData::Serialize() バックログの容量が不正です:%d", m_LogCapacity);
    }
    m_LogCapacity = kDefaultLogCapacity;
  }
  // The capacity has to be read and put right before this, as it is the limit for the count. A
  // list longer than the capacity marks the archive as damaged.
  SerializeList(a, m_Log, "TalkMessageManagerData::Serialize()", m_LogCapacity);
}

void SOUND_DATA::Serialize(IArchive& a) {
  a.Serialize(loop);
  a.SerializeString(file);
  a.Serialize(volume);
  a.Serialize(pan);
  a.Serialize(position);
  a.Serialize(faded);
}

void TalkSoundManagerData::Serialize(IArchive& a) {
  // Streams every slot of every group, used or not, so no count is needed and a slot's place in
  // the stream is fixed.
  for (auto& group : m_Slot) {
    for (SOUND_DATA& slot : group) a.Serialize(slot);
  }
}

void TalkSelectionManagerData::Serialize(IArchive& a) {
  a.Serialize(shown);
  a.Serialize(count);
  if (a.IsLoading() && (count < 0 || count > kMaxOptions)) {
    DebugPrintAlways("TalkSelectionManagerData::Serialize() 選択肢の数が不正です:%d", count);
    // A wrong count is brought into range and does not mark the archive as damaged: -3 becomes 0,
    // and anything too high becomes kMaxOptions.
    count = count < 0 ? 0 : kMaxOptions;
  }
  // All labels are streamed whatever the count says, so correcting the count above does not shift
  // the fields that follow.
  TransferStrings(a, label);
}

// The four parts come first and the script position, wait state and work values after them.
// CGameData streams two of these one behind the other, so a change here also moves the start of
// the second.
void TalkManagerData::Serialize(IArchive& a) {
  a.Serialize(CgData);
  a.Serialize(MessageData);
  a.Serialize(SoundData);
  a.Serialize(SelectionData);
  a.SerializeString(ScriptFile);
  a.Serialize(ResumeId);
  a.Serialize(WaitFixed);
  a.Serialize(WaitHold);
  a.Serialize(WaitEndOnClick);
  a.Serialize(WaitEndOnCancel);
  a.Serialize(WaitEndOnMovie);
  a.Serialize(WaitFrames);
  a.Serialize(SkipMode);
  a.Serialize(ZangekiWait);
  Transfer(a, Work);
}

}  // namespace VaduZiriZOV4er::GameLibrary
