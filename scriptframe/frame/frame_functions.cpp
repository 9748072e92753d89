// The frame functions of a scene script: the scene commands by kind name, script file, host scene or talk
// script, the transition query, and the reads and writes of the settings record's and the game record's
// tables. Each is an action on the frame bound through CallNative; the table in RegisterFunctions names them
// in binding order. A transition or kind name is looked up byte for byte.
#include <cstring>
#include <iterator>

#include "scriptframe/frame/game_frame_with_script.h"
#include "scriptframe/script/native_call.h"
#include "scriptframe/script/script_reference.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

// The ids are what FindSceneKind hands to the frame's kind commands, and the inner factory
// switches on them. A name must match whole and in case: "config" is no kind, so SceneByName takes
// it for a script file.
const NamedId kSceneKindNames[kSceneKindCount] = {
    {0, "Normal"},       {1, "Talk"},     {2, "Talk_PlayView"}, {3, "Config"},       {4, "CgView"},
    {5, "PlayView"},     {6, "SoundView"}, {7, "Save"},         {8, "Load"},         {9, "CgView_Inner"},
    {10, "ScriptTool"}, {11, "Clear_JumpInitScene"},             {12, "Clear_JumpTitleScene"},
};

// Trans_Flush is the one negative id, so -1 from FindTransition is a real transition, unlike
// FindSceneKind, where -1 means not found.
const NamedId kTransitionNames[kTransitionNameCount] = {
    {0, "Trans_None"},
    {1, "Trans_Fade"},
    {2, "Trans_BitmapFade"},
    {3, "Trans_Bit1"},
    {4, "Trans_Bit2"},
    {5, "Trans_Bit3"},
    {6, "Trans_Mosaic1"},
    {7, "Trans_MosaicFade1"},
    {8, "Trans_Mosaic2"},
    {9, "Trans_MosaicFade2"},
    {10, "Trans_Mosaic3"},
    {11, "Trans_MosaicFade3"},
    {12, "Trans_Wave1"},
    {13, "Trans_Wave2"},
    {14, "Trans_Wave3"},
    {15, "Trans_Wave4"},
    {16, "Trans_Wave5"},
    {17, "Trans_Wave6"},
    {18, "Trans_Zoom1"},
    {19, "Trans_ZoomFade1"},
    {20, "Trans_Zoom2"},
    {21, "Trans_ZoomFade2"},
    {22, "Trans_RotateZoom1"},
    {23, "Trans_RotateZoomFade1"},
    {24, "Trans_RotateZoom2"},
    {25, "Trans_RotateZoomFade2"},
    {26, "Trans_RotateZoom3"},
    {27, "Trans_RotateZoomFade3"},
    {28, "Trans_RotateZoom4"},
    {29, "Trans_RotateZoomFade4"},
    {30, "Trans_TriangleBreak1"},
    {31, "Trans_TriangleBreakFade1"},
    {32, "Trans_TriangleBreak2"},
    {33, "Trans_TriangleBreakFade2"},
    {34, "Trans_TriangleBreak3"},
    {35, "Trans_TriangleBreakFade3"},
    {36, "Trans_TriangleBreak4"},
    {37, "Trans_TriangleBreakFade4"},
    {38, "Trans_Blur1"},
    {39, "Trans_Blur2"},
    {40, "Trans_Blur3"},
    {41, "Trans_Blind1"},
    {42, "Trans_BlindFade1"},
    {43, "Trans_Blind2"},
    {44, "Trans_BlindFade2"},
    {45, "Trans_Blind3"},
    {46, "Trans_BlindFade3"},
    {47, "Trans_Blind4"},
    {48, "Trans_BlindFade4"},
    {49, "Trans_Blind5"},
    {50, "Trans_BlindFade5"},
    {51, "Trans_Blind6"},
    {52, "Trans_BlindFade6"},
    {53, "Trans_Zoom3"},
    {54, "Trans_ZyamiZyami1"},
    {55, "Trans_ZyamiZyami2"},
    {-1, "Trans_Flush"},
};

namespace {

// Takes the array by reference so that N is deduced and the loop covers the whole table, whichever
// of the two it is. The pointer returned leads into that table, which lives as long as the
// program.
template <std::size_t N>
const NamedId* FindName(const NamedId (&table)[N], const std::string& name) {
  for (const NamedId& entry : table) {
    if (name == entry.name) return &entry;
  }
  // Null rather than an id, since 0 and -1 are both valid transition ids; each caller picks its
  // own fallback.
  return nullptr;
}

}  // namespace

int FindTransition(const std::string& name) {
  const NamedId* found = FindName(kTransitionNames, name);
  // Unknown text gives 0, the id of Trans_None: a misspelt transition still changes the scene,
  // without an effect, and no message is printed here. "Trans_Fade" gives 1.
  return found != nullptr ? found->id : 0;
}

int FindSceneKind(const std::string& name) {
  const NamedId* found = FindName(kSceneKindNames, name);
  // Each id in the table is 0 or more, so -1 is free to mean that the text is no kind name, and
  // SceneByName needs to test only the sign.
  return found != nullptr ? found->id : -1;
}

namespace {

using F = CGameFrameWithScript;
using I = std::int32_t;
using GameLibrary::CConfigData;
using GameLibrary::CGameData;

// The function a script scene given by file name starts at.
constexpr const char* kSceneFunction = "scene";

// ---- scene commands ---------------------------------------------------------------------------------------------

using KindCommand = void (F::*)(int, int, int);
using ScriptCommand = void (F::*)(const std::string&, const std::string&, int, int);
using TalkCommand = void (F::*)(const std::string&, bool, int, int);

// A kind name takes the kind form of the command; any other text is a script file started at "scene".
template <KindCommand ByKind, ScriptCommand ByScript>
void SceneByName(F& f, std::string scene, std::string trans, I frames) {
  // "Save" gives 7 and goes to ByKind with 7; "map.nut" gives -1 and goes to ByScript, to start at
  // "scene". Kind names win, so a script file called exactly "Talk" cannot be reached this way.
  const int kind = FindSceneKind(scene);
  if (kind >= 0) {
    (f.*ByKind)(kind, FindTransition(trans), frames);
  } else {
    (f.*ByScript)(scene, kSceneFunction, FindTransition(trans), frames);
  }
}
// k goes on unchecked to the frame's user command, which negates it: 22 becomes kind -22, the sign
// by which the frame knows a host scene. So k has to be positive.
template <KindCommand ByUser>
void UserScene(F& f, I k, std::string trans, I frames) {
  (f.*ByUser)(k, FindTransition(trans), frames);
}
// The frame starts the talk's script before it asks for the scene change (_CallTalk), so the talk
// scene is given no script name of its own.
template <TalkCommand ByTalk>
void TalkScene(F& f, std::string script, bool playView, std::string trans, I frames) {
  (f.*ByTalk)(script, playView, FindTransition(trans), frames);
}
// Names no target: the frame goes back to what lies below on its stacks, and at the bottom scene
// it refuses with a message.
void ReturnByName(F& f, std::string trans, I frames) { f.ReturnScene(FindTransition(trans), frames); }
bool AskTransition(F& f) { return f.IsTransition(); }

// ---- records ----------------------------------------------------------------------------------------------------

// The settings record bounds its own tables: reads outside answer 0 or "", writes outside change nothing.
template <auto Get>
auto ConfigGet(F& f, I i) {
  // A plain auto return type drops references, so a string getter hands the script layer a copy
  // and not a reference into the record.
  return (f.GetConfig().*Get)(i);
}
// V is written out in the binding table because nothing there could deduce it; it also fixes the
// type of the script's argument.
template <auto Set, typename V>
void ConfigSet(F& f, I i, V value) {
  (f.GetConfig().*Set)(i, value);
}
// The game record's tables, bounded here.
template <auto Table>
auto LocalGet(F& f, I i) {
  const auto& table = f.GetGameData().*Table;
  using Value = typename std::remove_cvref_t<decltype(table)>::value_type;
  // With a table of 1000 strings, i = 999 reads the last one, while 1000 and -1 both give Value{},
  // that is "". A script cannot tell this from a stored empty value.
  return i >= 0 && static_cast<std::size_t>(i) < table.size() ? table[static_cast<std::size_t>(i)] : Value{};
}
template <auto Table, typename V>
void LocalSet(F& f, I i, V value) {
  // A reference to the live record, so the write is in effect at once. No screen is refreshed
  // here: a new phase number in m_IntB, for one, shows only when UpdatePhaseWindow next runs.
  auto& table = f.GetGameData().*Table;
  // A bad index drops the write without a message. value is the function's own copy, so moving it
  // spares a string a second copy.
  if (i >= 0 && static_cast<std::size_t>(i) < table.size()) table[static_cast<std::size_t>(i)] = std::move(value);
}

}  // namespace

// Each Action makes its own instance of this member function, so they all share one signature and
// their pointers fit in one table of Binding.
template <auto Action>
int CGameFrameWithScript::_Function(GameBase::CSquirrel* squirrel) {
  // The typed getters already read a wrong type as its empty value.
  return CallNative<Action>(*this, squirrel, [](int, SQObjectType, const char*) { return true; });
}

template <auto Action>
consteval CGameFrameWithScript::Binding CGameFrameWithScript::_Bind(const char* name, const char* argumentNames,
                                                                    const char* meaning) {
  // The argument types come from the action's own signature and follow when an action changes; the
  // argument names are plain text and have to be kept in step by hand.
  return MakeScriptBinding<typename ActionTraits<decltype(Action)>::Signature>(name, &F::_Function<Action>,
                                                                               argumentNames, meaning);
}

// The frame functions in binding order, each with its argument names and meaning (the reference is generated from
// them). trans is a transition's name ("Trans_Fade" ...; any other text is none) and frames its length.
const CGameFrameWithScript::Binding (&CGameFrameWithScript::_Bindings())[CGameFrameWithScript::kFunctionCount] {
  using std::string;
  // clang-format off
  static constexpr Binding kBindings[] = {
      _Bind<&SceneByName<&F::JumpKindScene, &F::JumpScriptScene>>("JumpScene", "scene, trans, frames",
          "goes to a scene: a kind name (Config, CgView, Save ...) or a script file started at its function scene, "
          "with transition trans over frames frames"),
      _Bind<&UserScene<&F::JumpUserScene>>("JumpUserScene", "k, trans, frames",
          "goes to the game's own scene k (22-30; 23 ends the game)"),
      _Bind<&SceneByName<&F::CallKindScene, &F::CallScriptScene>>("CallScene", "scene, trans, frames",
          "as JumpScene, the caller kept on the call stack for ReturnScene (and made again then)"),
      _Bind<&UserScene<&F::CallUserScene>>("CallUserScene", "k, trans, frames",
          "as JumpUserScene, keeping the caller for ReturnScene"),
      _Bind<&TalkScene<&F::CallTalkScene>>("CallTalkScene", "script, playView, trans, frames",
          "plays the compiled scenario script in the talk scene (playView: as a replay), then returns"),
      _Bind<&SceneByName<&F::CallFastKindScene, &F::CallFastScriptScene>>("CallFastScene", "scene, trans, frames",
          "as CallScene, the caller kept alive (suspended) until the return"),
      _Bind<&UserScene<&F::CallFastUserScene>>("CallFastUserScene", "k, trans, frames",
          "as CallUserScene, the caller kept alive until the return"),
      _Bind<&TalkScene<&F::CallFastTalkScene>>("CallFastTalkScene", "script, playView, trans, frames",
          "as CallTalkScene, the caller kept alive until the return"),
      _Bind<&ReturnByName>("ReturnScene", "trans, frames", "returns to the scene that called this one"),
      _Bind<&AskTransition>("IsTransition", "", "whether a scene transition is running"),
      _Bind<&ConfigSet<&CConfigData::SetGlobal, I>>("SetGlobalData", "i, value",
          "global integer i (0-9999) of the settings record"),
      _Bind<&ConfigGet<&CConfigData::GetGlobal>>("GetGlobalData", "i",
          "global integer i of the settings record (0 outside the table)"),
      _Bind<&ConfigSet<&CConfigData::SetGlobalString, string>>("SetGlobalString", "i, value",
          "global string i (0-999) of the settings record"),
      _Bind<&ConfigGet<&CConfigData::GetGlobalString>>("GetGlobalString", "i",
          "global string i of the settings record (\"\" outside the table)"),
      _Bind<&ConfigSet<&CConfigData::SetSetting, I>>("SetConfigData", "i, value",
          "setting i (0-999) of the settings record, without telling the screens"),
      _Bind<&ConfigGet<&CConfigData::GetSetting>>("GetConfigData", "i", "setting i of the settings record"),
      _Bind<&LocalSet<&CGameData::m_IntB, I>>("SetLocalSystemData", "i, value",
          "system integer i (0-9999) of the game record (saved with a game)"),
      _Bind<&LocalGet<&CGameData::m_IntB>>("GetLocalSystemData", "i", "system integer i of the game record"),
      _Bind<&LocalSet<&CGameData::m_IntA, I>>("SetLocalSenarioData", "i, value",
          "scenario integer i (0-9999) of the game record (saved with a game)"),
      _Bind<&LocalGet<&CGameData::m_IntA>>("GetLocalSenarioData", "i", "scenario integer i of the game record"),
      _Bind<&LocalSet<&CGameData::m_StringEx, string>>("SetLocalSystemString", "i, value",
          "system string i (0-9999) of the game record"),
      _Bind<&LocalGet<&CGameData::m_StringEx>>("GetLocalSystemString", "i", "system string i of the game record"),
      _Bind<&LocalSet<&CGameData::m_String, string>>("SetLocalSenarioString", "i, value",
          "scenario string i (0-999) of the game record"),
      _Bind<&LocalGet<&CGameData::m_String>>("GetLocalSenarioString", "i", "scenario string i of the game record"),
  };
  // clang-format on
  return kBindings;
}

// Hands over this as the object the calls act on, so the frame has to be alive whenever a script
// on that host calls one of the functions.
void CGameFrameWithScript::RegisterFunctions(GameBase::CSquirrel* host) {
  for (const Binding& binding : _Bindings()) {
    GameBase::RegisterSqMemberFunc<F>(binding.name, binding.function, this, host);
  }
}

// Walks the same table as RegisterFunctions, so a row added there reaches both the scripts and the
// reference.
std::vector<ScriptFunctionDoc> CGameFrameWithScript::DescribeFunctions() { return DescribeBindings(_Bindings()); }

}  // namespace VaduZiriZOV4er::GameFrameWithScript
