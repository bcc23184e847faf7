// ExploreGifts: the headless run's visit to the gifts between levels, through the panels a
// player uses: it empties the piggy bank when it can be emptied, draws the lottery with the
// tickets it holds (twenty at once when it has them), claims the returning player's red
// packet when one waits, and claims every new-user task day and redemption that is due.
#pragma once

#include <functional>
#include <string>

#include "client/app/explorer.h"

class ExploreGifts {
 public:
  // `count` tallies one answer with a record for a server path.
  using Counter = std::function<void(const std::string& path)>;

  static void Visit(const Explorer::Stepper& step, const Counter& count);

 private:
  static void ClaimPiggy(const Explorer::Stepper& step, const Counter& count);
  static void DrawLottery(const Explorer::Stepper& step, const Counter& count);
  static void ClaimLuckyBag(const Explorer::Stepper& step, const Counter& count);
  static void ClaimNewUserGifts(const Explorer::Stepper& step, const Counter& count);
};
