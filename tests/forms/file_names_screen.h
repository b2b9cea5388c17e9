// The File Names Form as it stands on the screen with the initial settings: rows 4 to 15.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> initial_file_names_form_rows() {
  // The fixed rows as plain characters: each is made into a string once, where it is
  // wanted, so no copy of a literal runs past a string's own short buffer.
  static const char* const kRows[] = {
      "     Name of S-Record Load File  :    t.mot", "",
      "     Name of Brouse File         :    t.sym", "",
      "     Name of Symbol File         :    t.sym", "",
      "     Avocet or Motorola (A or M ):    A",     "",
  };
  const std::string rule = "   " + std::string(71, '-');
  std::vector<std::string> rows;
  rows.push_back(std::string(31, ' ') + "File Names Form");
  rows.push_back(rule);
  rows.insert(rows.end(), std::begin(kRows), std::end(kRows));
  rows.push_back(rule);
  rows.push_back("      Press F1 to Save the Form ------- Press ESC to Abort and Exit");
  return rows;
}
