// The binding tables of the functions a scene script can call, and what the reference of those functions says of
// each. A binding carries the function's name, the bound member function, its argument names and a one-line
// meaning; the kinds of its arguments and result come from the action's own signature, so the reference
// (docs/scene-scripts.md, written by orvane-script-reference) cannot say anything the binding does not do. A
// binding whose argument names do not match the action's arguments does not compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace VaduZiriZOV4er::GameBase {
class CSquirrel;
}

namespace VaduZiriZOV4er::GameFrameWithScript {

// One function of the reference.
struct ScriptFunctionDoc {
  std::string name;
  std::string arguments;  // "integer id, string file, bool texFlag"; empty when it takes none
  std::string result;     // "integer", "float", "bool" or "string"; "-" when it gives the script no value
  std::string meaning;
};

// The script-facing name of an argument or result type.
template <typename T>
constexpr const char* KindName() {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_void_v<V>) {
    return "-";
  } else if constexpr (std::is_same_v<V, bool>) {
    return "bool";
  } else if constexpr (std::is_same_v<V, float>) {
    return "float";
  } else if constexpr (std::is_same_v<V, std::string>) {
    return "string";
  } else {
    static_assert(std::is_same_v<V, std::int32_t>, "a script function reads and returns int32, float, bool or string");
    return "integer";
  }
}

template <typename Signature>
struct SignatureKinds;
template <typename R, typename... A>
struct SignatureKinds<R(A...)> {
  static constexpr std::size_t kArity = sizeof...(A);
  static constexpr const char* kResult = KindName<R>();
  static std::vector<const char*> Arguments() { return {KindName<A>()...}; }
};

template <typename Host>
struct ScriptBinding {
  const char* name;
  int (Host::*function)(GameBase::CSquirrel*);
  std::vector<const char*> (*argumentKinds)();
  const char* resultKind;
  const char* argumentNames;  // "id, file, texFlag": one name for each argument
  const char* meaning;        // one line of plain ASCII
};

// The names of a list "a, b, c" ("" names none).
consteval std::size_t CountNames(const char* names) {
  if (*names == '\0') return 0;
  std::size_t count = 1;
  for (; *names != '\0'; ++names) count += *names == ',' ? 1 : 0;
  return count;
}

// A binding of a function whose arguments and result are those of Signature (R(A...)).
template <typename Signature, typename Host>
consteval ScriptBinding<Host> MakeScriptBinding(const char* name, int (Host::*function)(GameBase::CSquirrel*),
                                                const char* argumentNames, const char* meaning) {
  if (CountNames(argumentNames) != SignatureKinds<Signature>::kArity) {
    throw "a script function's binding names each of its arguments";
  }
  return {name, function, &SignatureKinds<Signature>::Arguments, SignatureKinds<Signature>::kResult, argumentNames,
          meaning};
}

// The reference entries of a table, in binding order.
template <typename Host, std::size_t N>
std::vector<ScriptFunctionDoc> DescribeBindings(const ScriptBinding<Host> (&table)[N]) {
  std::vector<ScriptFunctionDoc> docs;
  for (const ScriptBinding<Host>& binding : table) {
    ScriptFunctionDoc doc{binding.name, "", binding.resultKind, binding.meaning};
    const std::vector<const char*> kinds = binding.argumentKinds();
    std::string names = binding.argumentNames;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const std::size_t comma = names.find(',');
      const std::string name = names.substr(0, comma);
      names = comma == std::string::npos ? "" : names.substr(comma + 1);
      const std::size_t first = name.find_first_not_of(' ');
      doc.arguments += (i == 0 ? "" : ", ") + std::string(kinds[i]) + " " + name.substr(first);
    }
    docs.push_back(std::move(doc));
  }
  return docs;
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
