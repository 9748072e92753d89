// The yes/no box layouts the scripted-frame tests write as "cfg\MessageBox.ini": quit, a 200 x 100 box at
// (200, 150) with yes at (220, 200) and no at (300, 200) (40 x 20 buttons of five looks); back to the title, the
// box alone at (100, 100).
#pragma once

#include <string>

namespace orvane_test::scriptframe {

inline std::string BoxButton(const std::string& image, int x, int y) {
  return image + "\n" + std::to_string(x) + "\t" + std::to_string(y) + "\n1\t5\n0\t0\n0\t1\n0\t2\n0\t3\n0\t4\n";
}

inline const std::string kBoxLayouts = "// boxes\n#msgbox_exit\nbox.bmp\n200\t150\n1\t1\n0\t0\n" +
                                       BoxButton("yes.bmp", 220, 200) + BoxButton("no.bmp", 300, 200) +
                                       "##\n#msgbox_gototitle\nbox.bmp\n100\t100\n1\t1\n0\t0\n##\n";
// The centres of the quit box's buttons once it stands.
constexpr int kYesX = 240, kNoX = 320, kBoxButtonY = 210;

}  // namespace orvane_test::scriptframe
