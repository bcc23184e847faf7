#pragma once
// Today's ad-related counts (identifier 10: invitation tips shown today) and the number of
// rewarded videos skipped in a row, which has no day rule.

#include <cstdint>

#include "client/player/base_date_limit.h"

class AdTrigger : public BaseDateLimit {
 public:
  static constexpr const char* kKey = "ad_trigger";
  static constexpr int32_t kInviteTipId = 10;

  int32_t novideo = 0;

  void IncreaseNoVideo();
  void ResetNoVideo();
  // From the second skip in a row an interstitial stands in for the missed video.
  bool GetNoVideoInter() const { return novideo > 1; }

  void Save() override;
  void Restore() override;
};
