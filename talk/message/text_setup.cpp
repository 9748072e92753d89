/*
 * Copies a prepared text record into a string texture and works out a voice's playback level; the
 * two functions are independent and keep no state.
 */
#include "talk/message/text_setup.h"

#include "gamebase/text/string_texture.h"
#include "talk/record/config_data.h"

namespace VaduZiriZOV4er::GameLibrary {

void ApplyTextSetup(GameBase::CStringTexture& texture, const TalkTextSetup& setup) {
  texture.SetFontFace(setup.fontFace);
  texture.SetFontQuality(setup.fontQuality);
  texture.SetFontType(setup.fontType);
  texture.GetFont().m_Width = 0;
  texture.GetFont().m_Height = setup.fontHeight;
  // The cast keeps the bits: opaque white, stored as -1 in the signed field, arrives as
  // 0xFFFFFFFF.
  texture.SetColor(static_cast<std::uint32_t>(setup.color));
  texture.SetShadowOffset(setup.shadowOffsetX, setup.shadowOffsetY);
  texture.SetShadowColor(static_cast<std::uint32_t>(setup.shadowColor));
  texture.SetShadowBright(setup.shadowBright);
  texture.SetCharInterval(setup.charInterval);
  texture.SetLineInterval(setup.lineInterval);
  texture.SetMaxCharNum(setup.maxCharNum);
  texture.SetMaxLineNum(setup.maxLineNum);
  texture.SetPos(setup.posX, setup.posY);
}

int TalkVoiceLevel(const CConfigData& config, int volume, int voiceType) {
  // Volume 80 with factor 0.5 and switch 1 gives 400; nothing is clamped here, so the inputs must
  // keep the range.
  const double level = static_cast<double>(volume) * static_cast<double>(config.GetVolumeFactor(3)) *
                       static_cast<double>(config.GetVoiceSwitch(voiceType)) * 10.0;
  return static_cast<int>(level);
}

}  // namespace VaduZiriZOV4er::GameLibrary
