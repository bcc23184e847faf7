// The two facts of the ad service that every ad-paid request carries: the extra id of the
// video last shown and how many times ads were clicked. The ad service installs its getters
// when it starts; until then they read as "" and 0.
#pragma once

#include <functional>
#include <string>

class AdExtras {
 public:
  static void SetSource(std::function<std::string()> videoExtra, std::function<int()> clickTimes);
  static std::string GetVideoExtra();
  static int GetClickTimes();
};
