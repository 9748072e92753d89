// The environment script of a decision point reached by a skip-ahead run: the pictures and sounds a choice or an
// action selection stands over, set up at once when the run ends there ("scr\<name>.txt"). The name comes from
// two tables tried from the top: a choice's by its option ids (and the day for ids 10/11), an action selection's
// by the story position.
#pragma once

#include <string>
#include <vector>

namespace Story {

struct DecisionPoint {
  int innerKind = 0;  // GameMainSceneKind: 3 choice, 4 action selection; any other kind has no script
  int day = 0;
  int option[3] = {0, 0, 0};  // the choice's option ids
  int step = 0;
  int sub = 0;
  int sub2 = 0;
};

// The script's name ("sen_000" ...); empty when no row matches.
std::string EnvironmentScriptName(const DecisionPoint& point);
// "scr\<name>.txt" of every name the tables hold, in table order without repeats.
std::vector<std::string> EnvironmentScriptFiles();

}  // namespace Story
