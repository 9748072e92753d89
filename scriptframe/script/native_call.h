// How a native function of a scene script is made from an action, a plain function of its host object and its
// typed arguments: the arguments are read by position (one of the right type, else the empty value of its type:
// 0, 0.0, false or ""), the action runs, and its result, if any, is pushed. Used for the host's natives and for
// the frame's scene and data functions alike.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "gamebase/script/squirrel_host.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

template <typename A>
struct ArgumentKind;
template <>
struct ArgumentKind<std::int32_t> {
  static constexpr SQObjectType kType = OT_INTEGER;
  static constexpr const char* kName = "integer";
  static std::int32_t Read(const GameBase::CSquirrel* sq, int i) { return sq->GetInt(i); }
};
template <>
struct ArgumentKind<float> {
  static constexpr SQObjectType kType = OT_FLOAT;
  static constexpr const char* kName = "float";
  static float Read(const GameBase::CSquirrel* sq, int i) { return sq->GetFloat(i); }
};
template <>
struct ArgumentKind<bool> {
  static constexpr SQObjectType kType = OT_BOOL;
  static constexpr const char* kName = "bool";
  static bool Read(const GameBase::CSquirrel* sq, int i) { return sq->GetBool(i); }
};
template <>
struct ArgumentKind<std::string> {
  static constexpr SQObjectType kType = OT_STRING;
  static constexpr const char* kName = "string";
  static std::string Read(const GameBase::CSquirrel* sq, int i) { return sq->GetString(i); }
};

template <typename F>
struct ActionTraits;
template <typename Host, typename R, typename... A>
struct ActionTraits<R (*)(Host&, A...)> {
  using Result = R;
  using Arguments = std::tuple<std::decay_t<A>...>;
  using Signature = R(std::decay_t<A>...);  // as a script sees it: the host left out
};

inline void PushResult(GameBase::CSquirrel* sq, bool value) { sq->PushBool(value); }
inline void PushResult(GameBase::CSquirrel* sq, std::int32_t value) { sq->PushInt(value); }
inline void PushResult(GameBase::CSquirrel* sq, float value) { sq->PushFloat(value); }
inline void PushResult(GameBase::CSquirrel* sq, const std::string& value) { sq->PushString(value); }

// Runs Action on the host with the call's arguments; check(i, type, kind name) says whether argument i may be
// read. The number of values pushed.
template <auto Action, typename Host, typename Check>
int CallNative(Host& host, GameBase::CSquirrel* squirrel, Check check) {
  using Traits = ActionTraits<decltype(Action)>;
  using Arguments = typename Traits::Arguments;
  Arguments arguments;
  [&]<std::size_t... N>(std::index_sequence<N...>) {
    ((std::get<N>(arguments) =
          check(static_cast<int>(N), ArgumentKind<std::tuple_element_t<N, Arguments>>::kType,
                ArgumentKind<std::tuple_element_t<N, Arguments>>::kName)
              ? ArgumentKind<std::tuple_element_t<N, Arguments>>::Read(squirrel, static_cast<int>(N))
              : std::tuple_element_t<N, Arguments>{}),
     ...);
  }(std::make_index_sequence<std::tuple_size_v<Arguments>>{});
  if constexpr (std::is_void_v<typename Traits::Result>) {
    std::apply([&](auto&&... a) { Action(host, std::move(a)...); }, std::move(arguments));
    return 0;
  } else {
    PushResult(squirrel, std::apply([&](auto&&... a) { return Action(host, std::move(a)...); }, std::move(arguments)));
    return 1;
  }
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
