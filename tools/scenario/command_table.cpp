/*
 * Keeps the scenario command table as compact text rows and turns them once into ScenarioCommand
 * records that the tool looks up by name or code. Build walks kRows and hands each blank-separated
 * field to ParseParam; the result lives in a static inside ScenarioCommands, from which both
 * lookups and both listings read. The listings differ in layout and in how much they say of
 * defaults, but share ParamNotes and Field for the wording. Compiling and dumping a source use the
 * same records, so editing a row changes behaviour as well as help text.
 */
#include "tools/scenario/command_table.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Tools {

namespace {

// A switch has to stand before the parameters that turn it on. ApplyTable goes through the fields
// in row order and writes defaults as it goes, so a switch listed later would have its 1 replaced
// by its default. LoadSprite keeps this order: show=p4 comes before in=p5:+4 and intime=p6:+4.
struct Row {
  int code;
  const char* name;
  // "name=p0 other=s1 ...", each field optionally followed by attributes: ":=N" its default, ":A..B" its
  // documented range, ":!" required, ":+K" turns the switch param[K] on.
  const char* params;
};

// Ranges: volumes are percent (0-100), pans -100 (left) to 100 (right), fades, waits and transition times
// milliseconds up to a minute, slots 0-29 (voice commands 0-28), colour components 0-255.
#define VOLUME(p) "volume=" p ":=100:0..100"
// These macros join string literals, so their arguments must be literals too: PAN("p1") gives
// pan=p1:-100..100. Without a := attribute the default is 0, here the middle of the range.
#define PAN(p) "pan=" p ":-100..100"
// The result ends without a blank, so further attributes can follow directly: MS("intime", "p6")
// ":+4" reads intime=p6:0..60000:+4.
#define MS(name, p) name "=" p ":0..60000"
#define SLOT "slot=p0:0..29"
#define VOICE_SLOT "slot=p0:0..28"
#define RGB(r, g, b) "red=" r ":0..255 green=" g ":0..255 blue=" b ":0..255"
// A row that adds fields after this must begin them with a blank, or the last field here and the
// first one added would be read as one.
#define SPRITE "mode=p0:0..3 x=p1 y=p2 layer=p3 show=p4:0..1 in=p5:0..43:+4 " MS("intime", "p6") ":+4"

// Code 1 shares the comment translator and has no name of its own (it is written as code=1).
constexpr Row kRows[] = {
    {0, "Comment", ""},
    {2, "Wait", MS("time", "p0") " fixed=p1 hold=p2 click=p3 cancel=p4 movie=p5 slider=p6"},
    {3, "ShowMsgWindow", ""},
    {4, "HideMsgWindow", ""},
    {5, "ShowMsg", "name=s0 text=s1:! voice=s2 " VOLUME("p0") " " PAN("p1")},
    {6, "ShowBalloon", ""},
    {7, "HideBalloon", ""},
    {8, "HideAllBalloon", ""},
    {9, "UpdateCg", "trans=p0:-1..56 " MS("time", "p1") " soft=p2:0..255 rule=s0"},
    {10, "LoadBg", "file=s0:!"},
    {11, "LoadCg", "file=s0:!"},
    {12, "DeleteBg", RGB("p0", "p1", "p2")},
    {13, "LoadSc", "place=p0:0..5 x=p2 y=p3 file=s0:!"},
    {14, "DeleteSc", "place=p0:0..5"},
    {15, "LoadSprite", SPRITE " file=s0:!"},
    {16, "LoadSpriteAnime", SPRITE " value1=p7 value2=p8 flag=p9 file=s0:!"},
    {17, "DeleteSprite", "layer=p0 mode=p1:0..1 out=p2:0..43:+1 " MS("outtime", "p3") ":+1"},
    {18, "ChangeSpriteInfo",
     "layer=p3 setpos=p16 mode=p0:0..3:+16 x=p1:+16 y=p2:+16 "
     "setscale=p17 sx=p4:+17 sy=p5:+17 scalex=p6:+17 scaley=p7:+17 scalemidx=p8:+17 scalemidy=p9:+17 "
     "setrotate=p18 angle=p10:+18 rotatex=p11:+18 rotatey=p12:+18 rotatemidx=p13:+18 rotatemidy=p14:+18 "
     "xangle=p22:+18 yangle=p23:+18 setbright=p19 bright=p15:+19 setblur=p21 blur=p20:+21"},
    {19, "BeginChangeSpriteInfoAnime", "layer=p0 loop=p1 spec=s0:!"},
    {20, "EndChangeSpriteInfoAnime", "layer=p0"},
    {21, "DeleteScAll", ""},
    {22, "DeleteCgAll", ""},
    {30, "PlayBGM", SLOT " " VOLUME("p1") " " PAN("p2") " " MS("fade", "p3") " file=s0:!"},
    {31, "StopBGM", SLOT " " MS("fade", "p1")},
    {32, "StopAllBGM", MS("fade", "p1")},
    {33, "SetBGMVolume", SLOT " volume=p1:!:0..100 " MS("time", "p2")},
    {34, "SetBGMPan", SLOT " pan=p1:!:-100..100 " MS("time", "p2")},
    {35, "PlaySE", SLOT " " VOLUME("p1") " " PAN("p2") " " MS("fade", "p3") " loops=p4 group2=p5 file=s0:!"},
    {36, "StopSE", SLOT " " MS("fade", "p1") " group2=p5"},
    {37, "StopAllSE", MS("fade", "p1")},
    {38, "SetSEVolume", SLOT " volume=p1:!:0..100 " MS("time", "p2") " group2=p5"},
    {39, "SetSEPan", SLOT " pan=p1:!:-100..100 " MS("time", "p2") " group2=p5"},
    {40, "StopAllSound", MS("fade", "p1")},
    {41, "PlayVoice", VOICE_SLOT " " VOLUME("p1") " " PAN("p2") " " MS("fade", "p3") " loops=p4 group4=p5 file=s0:!"},
    {42, "StopVoice", VOICE_SLOT " " MS("fade", "p1") " group4=p2"},
    {43, "StopAllVoice", MS("fade", "p1")},
    {44, "SetVoiceVolume", VOICE_SLOT " volume=p1:!:0..100 " MS("time", "p2") " group4=p3"},
    {45, "SetVoicePan", VOICE_SLOT " pan=p1:!:-100..100 " MS("time", "p2") " group4=p3"},
    {46, "MultiPlayBGM", ""},
    {47, "MultiPlaySE", ""},
    {48, "MultiPlayVoice", SLOT " " VOLUME("p1") " " PAN("p2") " files=s0:!"},
    {50, "FlushCmd",
     MS("hold", "p0") " " RGB("p1", "p2", "p3") " fadein=p4 " MS("fadeintime", "p5") ":+4 fadeout=p6 "
     MS("fadeouttime", "p7") ":+6 waitmode=p8:0..4 " MS("waittime", "p9")},
    {51, "BeginNoise", ""},
    {52, "EndNoise", ""},
    {53, "BeginShake", "kind=p0 power=p1"},
    {54, "EndShake", ""},
    {60, "IsPlayView", ""},
    {61, "RootJunction", "junction=p0"},
    {71, "Zangeki", ""},
    {72, "DelZangeki", ""},
    {73, "IsZangekiWait", ""},
    {74, "BeginMotionBlur", "value=p0"},
    {75, "EndMotionBlur", "value=p0"},
    {80, "BeginFog", ""},
    {81, "EndFog", ""},
    {82, "BeginSand", ""},
    {83, "EndSand", ""},
    {84, "BeginRain", ""},
    {85, "EndRain", ""},
    {86, "BeginRainEx", ""},
    {87, "EndRainEx", ""},
    {88, "LoadSpriteAura", SPRITE " aura=p7 file=s0:!"},
    {89, "PushMessageLog", "name=s0 text=s1:! voice=s2 " VOLUME("p0") " " PAN("p1")},
    {90, "LoadScrollX", "layer=p0 y=p2 speed=p3 drawmode=p4 angle=p10 file=s0:!"},
    {91, "LoadScrollY", "layer=p0 x=p1 speed=p3 drawmode=p4 angle=p10 file=s0:!"},
    {92, "LoadSprite2", "mode=p0:0..3 x=p1 y=p2 layer=p3 drawmode=p4 file=s0:!"},
    {93, "LoadText",
     SPRITE " " RGB("p7", "p8", "p9") " shadowred=p10:0..255 shadowgreen=p11:0..255 shadowblue=p12:0..255 "
     "style=p13 value1=p14 value2=p15 text=s0:!"},
    {94, "BeginNoise2", "file=s0:!"},
    {95, "BeginParticle1",
     "layer=p0 value=p1 speed=p2 amount=p3 x=p4 y=p5 wobble=p7 center=p8 width=p9 "
     "file0=s0 file1=s1 file2=s2 file3=s3 file4=s4"},
    {96, "EndParticle1", "layer=p0"},
    {97, "LoadAnime2", "mode=p0:0..3 x=p1 y=p2 layer=p3 value=p8 drawmode=p10 flag=p11 file=s0:!"},
    {98, "BeginWave", "layer=p0 speed=p1 frequency=p2 amplitude=p3"},
    {99, "EndWave", "layer=p0"},
    {100, "BeginMovie", "file=s0:!"},
    {101, "EndMovie", ""},
    {103, "LoadDivideSliderX", "layer=p8 show=p9:0..1 in=p10:0..43:+9 " MS("intime", "p11") ":+9 file=s0:!"},
    {104, "LoadDivideSliderY", "layer=p8 show=p9:0..1 in=p10:0..43:+9 " MS("intime", "p11") ":+9 file=s0:!"},
    {105, "BeginDivideSliderX", ""},
    {106, "BeginDivideSliderY", ""},
    {107, "EndDivideSliderX", ""},
    {108, "EndDivideSliderY", ""},
    {109, "ChangeSlideInfo", "layer=p8"},
    {115, "BeginShakeEx", ""},
};

#undef VOLUME
#undef PAN
#undef MS
#undef SLOT
#undef VOICE_SLOT
#undef RGB
#undef SPRITE

// Reads one field from left to right: pan=p1:!:-100..100 gives the name pan, integer index 1,
// required, and the range -100 to 100. The field must hold = followed by p or s and a number,
// since the offsets below count from that =.
ScenarioParam ParseParam(const std::string& field) {
  const std::size_t eq = field.find('=');
  ScenarioParam param;
  param.name = field.substr(0, eq);
  param.text = field[eq + 1] == 's';
  std::size_t at = eq + 2;
  param.index = static_cast<int>(std::strtol(field.c_str() + at, nullptr, 10));
  // Attributes may come in any order, as each is told by its first character. strtol stops by
  // itself at the next colon or at the end, so no attribute has to be cut out first.
  for (at = field.find(':', at); at != std::string::npos; at = field.find(':', at + 1)) {
    const char* attribute = field.c_str() + at + 1;
    char* end = nullptr;
    if (*attribute == '=') {
      param.defaultValue = static_cast<std::int32_t>(std::strtol(attribute + 1, nullptr, 10));
    } else if (*attribute == '!') {
      param.required = true;
    } else if (*attribute == '+') {
      param.switchIndex = static_cast<int>(std::strtol(attribute + 1, nullptr, 10));
    } else {
      // No marker character means a range. strtol leaves end on the first of the two dots and end
      // + 2 steps over both: for -1..56, min becomes -1 and max 56.
      param.ranged = true;
      param.min = static_cast<std::int32_t>(std::strtol(attribute, &end, 10));
      param.max = static_cast<std::int32_t>(std::strtol(end + 2, nullptr, 10));
    }
  }
  return param;
}

// Keeps the order of kRows, which is also the order of both listings. A row with empty params
// gives a command with an empty parameter list.
std::vector<ScenarioCommand> Build() {
  std::vector<ScenarioCommand> table;
  for (const Row& row : kRows) {
    ScenarioCommand command{row.code, row.name, {}};
    std::istringstream fields(row.params);
    std::string field;
    while (fields >> field) command.params.push_back(ParseParam(field));
    table.push_back(std::move(command));
  }
  return table;
}

}  // namespace

// The table is built on the first call and shared from then on. Nothing changes it afterwards, so
// pointers handed out by the two lookups stay valid until the program's statics are destroyed.
const std::vector<ScenarioCommand>& ScenarioCommands() {
  static const std::vector<ScenarioCommand> table = Build();
  return table;
}

// Compares the whole name with regard to case, so showmsg does not find ShowMsg.
const ScenarioCommand* FindScenarioCommand(const std::string& name) {
  for (const ScenarioCommand& command : ScenarioCommands())
    if (command.name == name) return &command;
  return nullptr;
}

// A code may have no row, as code 1 does not, so callers must be ready for null even when the code
// came from an existing script.
const ScenarioCommand* FindScenarioCommand(int code) {
  for (const ScenarioCommand& command : ScenarioCommands())
    if (command.code == code) return &command;
  return nullptr;
}

namespace {

// What the writer knows of a parameter beyond its field, in the words of both listings: required, its default
// (`plainDefaults`: also the empty string and 0), its range, and for a switch the parameters that turn it on.
std::vector<std::string> ParamNotes(const ScenarioCommand& command, const ScenarioParam& param, bool plainDefaults) {
  // Works backwards from the parameters that point at this one. For show of LoadSprite, in and
  // intime both carry +4, so the note reads "1 when in, intime is given". Strings are left out
  // because their index counts in another array and could equal that of a switch.
  std::string turnedOnBy;
  for (const ScenarioParam& other : command.params) {
    if (other.switchIndex == param.index && !param.text) turnedOnBy += (turnedOnBy.empty() ? "" : ", ") + other.name;
  }
  std::vector<std::string> notes;
  // A required parameter gets no default note: leaving it out is an error, so its default never
  // comes into play.
  if (param.required) notes.push_back("required");
  else if (param.text && plainDefaults) notes.push_back("default \"\"");
  else if (!param.text && (plainDefaults || param.defaultValue != 0)) notes.push_back("default " + std::to_string(param.defaultValue));
  if (param.ranged) notes.push_back(std::to_string(param.min) + " to " + std::to_string(param.max));
  if (!turnedOnBy.empty()) notes.push_back("1 when " + turnedOnBy + " is given");
  return notes;
}

// Gives the raw key, such as p4 or s0, which a source may write in place of the name.
std::string Field(const ScenarioParam& param) { return (param.text ? "s" : "p") + std::to_string(param.index); }

}  // namespace

// With plainDefaults on, ParamNotes returns at least one note for each parameter, so no line ends
// at its colon. The volume of ShowMsg comes out as "volume (p0): default 100, 0 to 100".
std::string DescribeScenarioCommands() {
  std::ostringstream out;
  for (const ScenarioCommand& command : ScenarioCommands()) {
    out << command.name << " (code " << command.code << ")\n";
    for (const ScenarioParam& param : command.params) {
      out << "  " << param.name << " (" << Field(param) << "): ";
      const std::vector<std::string> notes = ParamNotes(command, param, true);
      for (std::size_t i = 0; i < notes.size(); ++i) out << (i ? ", " : "") << notes[i];
      out << '\n';
    }
  }
  return out.str();
}

// Without plain defaults a parameter may have no notes, and then gets no brackets: volume of
// ShowMsg has "(default 100; 0 to 100)" after its field, while x of LoadSc shows only p2.
std::string ScenarioCommandReference() {
  std::ostringstream out;
  out << "| command | code | named parameters: field (default when not 0 or empty; range; what turns a switch on) |\n"
      << "|---|---|---|\n";
  for (const ScenarioCommand& command : ScenarioCommands()) {
    out << "| `" << command.name << "` | " << command.code << " | ";
    if (command.params.empty()) out << "-";
    for (std::size_t k = 0; k < command.params.size(); ++k) {
      const ScenarioParam& param = command.params[k];
      out << (k ? ", " : "") << "`" << param.name << "` " << Field(param);
      const std::vector<std::string> notes = ParamNotes(command, param, false);
      // The first note opens the bracket, so closing it has to depend on notes being non-empty.
      for (std::size_t i = 0; i < notes.size(); ++i) out << (i ? "; " : " (") << notes[i];
      if (!notes.empty()) out << ")";
    }
    out << " |\n";
  }
  out << "\n";
  return out.str();
}

}  // namespace VaduZiriZOV4er::Tools
