// AttributionSdk: the attribution SDK stand-in. It keeps the player's ad worth as the report
// server last gave it, which a real attribution SDK uses to rank the install's campaign.
#pragma once

namespace engine {

class AttributionSdk {
 public:
  static void TrackWorth(double worth);
  // The install's conversion data is asked for after each login; the stand-in has none to
  // give and only counts the questions.
  static void RequestConversionData();
  static int conversionRequests();
  static double worth();
  static int updates();
};

}  // namespace engine
