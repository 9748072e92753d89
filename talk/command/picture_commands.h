// The translators of the picture layer commands: backgrounds, event pictures, characters at their standing
// places, free layers, animations, text layers and the commit of the staged changes with a screen transition
// (codes 9-22, 88, 92, 93, 97). They act through the talk manager they are bound to and its picture manager;
// Restore leaves the lasting result as layer descriptions, without motion.
#pragma once

#include "base/math/matrix.h"
#include "talk/script/translator.h"

#include <string>

namespace VaduZiriZOV4er::GameLibrary {

#define ORVANE_TALK_TRANSLATOR(Name)              \
  class Name : public CTalkTranslatorBase {       \
   public:                                        \
    int Translate(SCRIPT_COMMAND* command) override; \
    int Restore(SCRIPT_COMMAND* command) override;   \
  };

// Picture layer commands.
#define ORVANE_PICTURE_TRANSLATORS(X)                                                                            \
  X(9, CTransUpdateCg)                                                                                           \
  X(10, CTransLoadBg)                                                                                            \
  X(11, CTransLoadCg)                                                                                            \
  X(12, CTransDeleteBg)                                                                                          \
  X(13, CTransLoadSc)                                                                                            \
  X(14, CTransDeleteSc)                                                                                          \
  X(15, CTransLoadSprite)                                                                                        \
  X(16, CTransLoadSpriteAnime)                                                                                   \
  X(17, CTransDeleteSprite)                                                                                      \
  X(18, CTransChangeSpriteInfo)                                                                                  \
  X(19, CTransBeginChangeSpriteInfoAnime)                                                                        \
  X(20, CTransEndChangeSpriteInfoAnime)                                                                          \
  X(21, CTransDeleteScAll)                                                                                       \
  X(22, CTransDeleteCgAll)                                                                                       \
  X(88, CTransLoadSpriteAura)                                                                                    \
  X(92, CTransLoadSprite2)                                                                                       \
  X(93, CTransLoadText)                                                                                          \
  X(97, CTransLoadAnime2)

#define ORVANE_DECLARE_TALK_TRANSLATOR(code, Name) ORVANE_TALK_TRANSLATOR(Name)
ORVANE_PICTURE_TRANSLATORS(ORVANE_DECLARE_TALK_TRANSLATOR)
#undef ORVANE_DECLARE_TALK_TRANSLATOR

// Puts the picture translators into their slots of the table.
void RegisterPictureCommands(CTalkTranslatorCreator* table);

// The design screen of the picture commands' placements, whatever the window size.
constexpr int kDesignWidth = 1280;
constexpr int kDesignHeight = 720;

// How a placement mode turns the command's x and y into a layer position.
enum class PlacementKind {
  kDesignBottom,  // centred on the design width, bottom-aligned on the design height
  kDesignTop,     // centred on the design width, y as given
  kScreenCentre,  // centred on the screen width and vertically on the screen height
  kScreenBottom,  // centred on the screen width, bottom-aligned on the screen height
};

// The position of a w x h picture by placement mode: 0 takes x and y as they are; 1, 2 and 3 centre the
// picture, 2 and 3 moved by -offset and +offset. False (no position) for any other mode.
bool PlaceLayer(int mode, int x, int y, int width, int height, int offset, PlacementKind kind, int screenWidth,
                int screenHeight, int* outX, int* outY);

// The rule picture's name for the screen width: "_b" inserted at character 15 at a width of 1024, "_c" at 800;
// other widths, and names shorter than 15 characters, keep the name.
std::string RuleNameForWidth(const std::string& name, int screenWidth);

// The layer matrix of the sprite change: the rotation about the x axis by angleX times the rotation about the y
// axis by angleY (angles in 512ths of a turn, from the sine table).
Base::Math::Matrix4x4 SpriteAxisMatrix(int angleX, int angleY);

}  // namespace VaduZiriZOV4er::GameLibrary
