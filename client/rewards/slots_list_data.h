// SlotsListData: one row of the slot machine's prize list, as the layout gives it: the
// prize's picture, its description (a "\n" pair breaks the line) and its chance.
#pragma once

#include <string>

struct SlotsListData {
  std::string sprite;
  std::string desc;
  std::string probability;
};
