// The text setup record: the fifteen values the message manager fills for a name or text texture (of the message
// window and of the backlog), and the voice level rule shared by the message voice and the backlog's replay.
#pragma once

#include <cstdint>

namespace VaduZiriZOV4er::GameBase {
class CStringTexture;
}

namespace VaduZiriZOV4er::GameLibrary {

class CConfigData;

struct TalkTextSetup {
  std::int32_t fontFace = 0;
  std::int32_t fontQuality = 0;
  std::int32_t fontType = 0;
  std::int32_t fontHeight = 0;  // pixels
  std::int32_t color = 0;       // ARGB
  std::int32_t shadowOffsetX = 0;
  std::int32_t shadowOffsetY = 0;
  std::int32_t shadowColor = 0;  // ARGB
  std::int32_t shadowBright = 0;
  std::int32_t charInterval = 0;
  std::int32_t lineInterval = 0;
  std::int32_t maxCharNum = 0;
  std::int32_t maxLineNum = 0;
  std::int32_t posX = 0;
  std::int32_t posY = 0;
};

// Applies the record to a string texture: face, quality and type; a font of width 0 and the record's height;
// colour, shadow offset, colour and brightness; the intervals, the line limits and the position. Like every
// string-texture setter it acts at the next SetString.
void ApplyTextSetup(GameBase::CStringTexture& texture, const TalkTextSetup& setup);

// The level (0-1000) a voice of this volume (0-100) plays at: volume x the voice volume factor (category 3) x the
// switch of its voice type (read through CConfigData::GetVoiceSwitch) x 10, in floating point and truncated toward
// zero. 0 when the switch is off.
int TalkVoiceLevel(const CConfigData& config, int volume, int voiceType);

}  // namespace VaduZiriZOV4er::GameLibrary
