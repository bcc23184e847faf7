/*
 * Holds two getters and calls them afresh on each read, caching no result; SetSource replaces
 * both, and an empty one brings back its default.
 */
#include "client/net/ad_extras.h"

namespace {

std::function<std::string()> sVideoExtra;
std::function<int()> sClickTimes;

}  // namespace

void AdExtras::SetSource(std::function<std::string()> videoExtra, std::function<int()> clickTimes) {
  sVideoExtra = std::move(videoExtra);
  sClickTimes = std::move(clickTimes);
}

std::string AdExtras::GetVideoExtra() { return sVideoExtra ? sVideoExtra() : std::string(); }

int AdExtras::GetClickTimes() { return sClickTimes ? sClickTimes() : 0; }
