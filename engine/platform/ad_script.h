// AdScript: how the simulated ad networks behave. Deployments set it from a JSON text (the
// "ads" setting); tests build it directly.
//
//   { "seed": 7, "load_latency": 1.0, "fill_rate": 1.0, "fail_loads": 0,
//     "video_seconds": 15, "interstitial_seconds": 5, "early_close_rate": 0,
//     "early_closes": 0, "close_after": 5, "click_rate": 0, "auto_close": true,
//     "native_impression_after": 1,
//     "firms": [ { "firm": 15, "adsource_id": "9011", "weight": 1,
//                  "revenue": [0.01, 0.05] } ] }
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

struct AdFirm {
  int32_t firm = 0;         // the network-firm code the callbacks report
  std::string adsourceId;   // the network's placement id
  double weight = 1;        // share of the fills this firm wins
  double revenueMin = 0;    // publisher revenue in yuan, drawn uniformly from [min, max]
  double revenueMax = 0;
};

struct AdScript {
  uint64_t seed = 0;
  double loadLatency = 1.0;         // seconds from a load to its answer
  double fillRate = 1.0;            // share of loads that fill
  int failLoads = 0;                // the next loads that fail whatever the fill rate
  double videoSeconds = 15.0;       // a rewarded video's length
  double interstitialSeconds = 5.0; // an interstitial's length
  double earlyCloseRate = 0.0;      // share of videos the viewer leaves before the end
  int earlyCloses = 0;              // the next videos the viewer leaves early
  double closeAfter = 5.0;          // when an early leaver closes
  double clickRate = 0.0;           // share of shown ads clicked once
  bool autoClose = true;            // the viewer closes a finished ad (false: CloseShowing)
  double nativeImpressionAfter = 1.0;
  std::vector<AdFirm> firms;        // empty: the built-in mix

  // The built-in mix of the six networks the game knows and an unknown one.
  static std::vector<AdFirm> DefaultFirms();
  // Throws std::invalid_argument on malformed text or an out-of-range value.
  static AdScript FromJson(const std::string& text);
};

}  // namespace engine
