#include "tools/scenario/command_table.h"

#include <cstdlib>
#include <sstream>

namespace VaduZiriZOV4er::Tools {

namespace {

struct Row {
  int code;
  const char* name;
  const char* params;  // "name=p0 other=s1 ..."
};

// Code 1 shares the comment translator and has no name of its own (it is written as code=1).
constexpr Row kRows[] = {
    {0, "Comment", ""},
    {2, "Wait", "time=p0 fixed=p1 hold=p2 click=p3 cancel=p4 movie=p5 slider=p6"},
    {3, "ShowMsgWindow", ""},
    {4, "HideMsgWindow", ""},
    {5, "ShowMsg", "name=s0 text=s1 voice=s2 volume=p0 pan=p1"},
    {6, "ShowBalloon", ""},
    {7, "HideBalloon", ""},
    {8, "HideAllBalloon", ""},
    {9, "UpdateCg", "trans=p0 time=p1 soft=p2 rule=s0"},
    {10, "LoadBg", "file=s0"},
    {11, "LoadCg", "file=s0"},
    {12, "DeleteBg", "red=p0 green=p1 blue=p2"},
    {13, "LoadSc", "place=p0 x=p2 y=p3 file=s0"},
    {14, "DeleteSc", "place=p0"},
    {15, "LoadSprite", "mode=p0 x=p1 y=p2 layer=p3 show=p4 in=p5 intime=p6 file=s0"},
    {16, "LoadSpriteAnime", "mode=p0 x=p1 y=p2 layer=p3 show=p4 in=p5 intime=p6 value1=p7 value2=p8 flag=p9 file=s0"},
    {17, "DeleteSprite", "layer=p0 mode=p1 out=p2 outtime=p3"},
    {18, "ChangeSpriteInfo", "mode=p0 x=p1 y=p2 layer=p3 sx=p4 sy=p5 bright=p15 blur=p20"},
    {19, "BeginChangeSpriteInfoAnime", "layer=p0 loop=p1 spec=s0"},
    {20, "EndChangeSpriteInfoAnime", "layer=p0"},
    {21, "DeleteScAll", ""},
    {22, "DeleteCgAll", ""},
    {30, "PlayBGM", "slot=p0 volume=p1 pan=p2 fade=p3 file=s0"},
    {31, "StopBGM", "slot=p0 fade=p1"},
    {32, "StopAllBGM", "fade=p1"},
    {33, "SetBGMVolume", "slot=p0 volume=p1 time=p2"},
    {34, "SetBGMPan", "slot=p0 pan=p1 time=p2"},
    {35, "PlaySE", "slot=p0 volume=p1 pan=p2 fade=p3 loops=p4 group2=p5 file=s0"},
    {36, "StopSE", "slot=p0 fade=p1 group2=p5"},
    {37, "StopAllSE", "fade=p1"},
    {38, "SetSEVolume", "slot=p0 volume=p1 time=p2 group2=p5"},
    {39, "SetSEPan", "slot=p0 pan=p1 time=p2 group2=p5"},
    {40, "StopAllSound", "fade=p1"},
    {41, "PlayVoice", "slot=p0 volume=p1 pan=p2 fade=p3 loops=p4 group4=p5 file=s0"},
    {42, "StopVoice", "slot=p0 fade=p1 group4=p2"},
    {43, "StopAllVoice", "fade=p1"},
    {44, "SetVoiceVolume", "slot=p0 volume=p1 time=p2 group4=p3"},
    {45, "SetVoicePan", "slot=p0 pan=p1 time=p2 group4=p3"},
    {46, "MultiPlayBGM", ""},
    {47, "MultiPlaySE", ""},
    {48, "MultiPlayVoice", "slot=p0 volume=p1 pan=p2 files=s0"},
    {50, "FlushCmd", "hold=p0 red=p1 green=p2 blue=p3 fadein=p4 fadeintime=p5 fadeout=p6 fadeouttime=p7 waitmode=p8 waittime=p9"},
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
    {88, "LoadSpriteAura", "mode=p0 x=p1 y=p2 layer=p3 show=p4 in=p5 intime=p6 aura=p7 file=s0"},
    {89, "PushMessageLog", "name=s0 text=s1 voice=s2 volume=p0 pan=p1"},
    {90, "LoadScrollX", "layer=p0 y=p2 speed=p3 drawmode=p4 angle=p10 file=s0"},
    {91, "LoadScrollY", "layer=p0 x=p1 speed=p3 drawmode=p4 angle=p10 file=s0"},
    {92, "LoadSprite2", "mode=p0 x=p1 y=p2 layer=p3 drawmode=p4 file=s0"},
    {93, "LoadText", "mode=p0 x=p1 y=p2 layer=p3 show=p4 in=p5 intime=p6 red=p7 green=p8 blue=p9 style=p13 text=s0"},
    {94, "BeginNoise2", "file=s0"},
    {95, "BeginParticle1", "layer=p0 value=p1"},
    {96, "EndParticle1", "layer=p0"},
    {97, "LoadAnime2", "mode=p0 x=p1 y=p2 layer=p3 value=p8 drawmode=p10 flag=p11 file=s0"},
    {98, "BeginWave", "layer=p0 speed=p1 frequency=p2 amplitude=p3"},
    {99, "EndWave", "layer=p0"},
    {100, "BeginMovie", "file=s0"},
    {101, "EndMovie", ""},
    {103, "LoadDivideSliderX", "layer=p8 show=p9 in=p10 intime=p11 file=s0"},
    {104, "LoadDivideSliderY", "layer=p8 show=p9 in=p10 intime=p11 file=s0"},
    {105, "BeginDivideSliderX", ""},
    {106, "BeginDivideSliderY", ""},
    {107, "EndDivideSliderX", ""},
    {108, "EndDivideSliderY", ""},
    {109, "ChangeSlideInfo", "layer=p8"},
    {115, "BeginShakeEx", ""},
};

std::vector<ScenarioCommand> Build() {
  std::vector<ScenarioCommand> table;
  for (const Row& row : kRows) {
    ScenarioCommand command{row.code, row.name, {}};
    std::istringstream fields(row.params);
    std::string field;
    while (fields >> field) {
      const std::size_t eq = field.find('=');
      command.params.push_back(
          {field.substr(0, eq), field[eq + 1] == 's', std::atoi(field.c_str() + eq + 2)});
    }
    table.push_back(std::move(command));
  }
  return table;
}

}  // namespace

const std::vector<ScenarioCommand>& ScenarioCommands() {
  static const std::vector<ScenarioCommand> table = Build();
  return table;
}

const ScenarioCommand* FindScenarioCommand(const std::string& name) {
  for (const ScenarioCommand& command : ScenarioCommands())
    if (command.name == name) return &command;
  return nullptr;
}

const ScenarioCommand* FindScenarioCommand(int code) {
  for (const ScenarioCommand& command : ScenarioCommands())
    if (command.code == code) return &command;
  return nullptr;
}

}  // namespace VaduZiriZOV4er::Tools
