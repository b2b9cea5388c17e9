// The File Names Form as it stands on the screen with the initial settings: rows 4 to 15.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> initial_file_names_form_rows() {
  const std::string rule = "   " + std::string(71, '-');
  return {
      std::string(31, ' ') + "File Names Form",
      rule,
      "     Name of S-Record Load File  :    t.mot",
      "",
      "     Name of Brouse File         :    t.sym",
      "",
      "     Name of Symbol File         :    t.sym",
      "",
      "     Avocet or Motorola (A or M ):    A",
      "",
      rule,
      "      Press F1 to Save the Form ------- Press ESC to Abort and Exit",
  };
}
