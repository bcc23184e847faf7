/*
 * Turns a JSON text into the settings of the simulated ad networks, or refuses it with
 * std::invalid_argument. FromJson starts from a default AdScript and overwrites only the keys
 * present, so a partial text such as { "seed": 7 } keeps every other default. Numbers pass through
 * NonNegative, and shares through Share, which adds the upper limit of 1. A text without "firms"
 * leaves the list empty; DefaultFirms is not copied in here.
 */
#include "engine/platform/ad_script.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

double NonNegative(const nlohmann::json& j, const char* key, double fallback) {
  if (!j.contains(key)) return fallback;
  // The type is checked before the read, so a string or null is reported under its own key instead
  // of as a JSON library error.
  if (!j[key].is_number()) throw std::invalid_argument(std::string("ads.") + key + ": not a number");
  const double v = j[key].get<double>();
  // The finite test is needed beside v < 0, since that comparison is false for NaN and for
  // infinity.
  if (!std::isfinite(v) || v < 0) throw std::invalid_argument(std::string("ads.") + key + ": out of range");
  return v;
}

double Share(const nlohmann::json& j, const char* key, double fallback) {
  const double v = NonNegative(j, key, fallback);
  if (v > 1) throw std::invalid_argument(std::string("ads.") + key + ": above 1");
  return v;
}

}  // namespace

// The weights add up to 12.5, not 1: taken as relative shares, the first firm has 4 / 12.5 = 32%
// and the last 0.5 / 12.5 = 4%.
std::vector<AdFirm> AdScript::DefaultFirms() {
  return {
      {15, "945000001", 4, 0.010, 0.060},  // bytedance
      {8, "8000000001", 3, 0.008, 0.050},  // gdt
      {28, "5000000001", 2, 0.006, 0.040}, // kuaishou
      {6, "mtg-0001", 1, 0.005, 0.030},    // mintegral
      {22, "bd-0001", 1, 0.004, 0.030},    // baidu
      {29, "sg-0001", 1, 0.004, 0.020},    // sigmob
      {35, "x-0001", 0.5, 0.001, 0.010},   // a network the game has no name for
  };
}

AdScript AdScript::FromJson(const std::string& text) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(std::string("ads: ") + e.what());
  }
  if (!j.is_object()) throw std::invalid_argument("ads: not an object");
  AdScript s;
  if (j.contains("seed")) {
    // The parser stores only whole numbers without a minus sign as unsigned, so -1 and 7.0 are
    // both refused.
    if (!j["seed"].is_number_unsigned()) throw std::invalid_argument("ads.seed: not a count");
    s.seed = j["seed"].get<uint64_t>();
  }
  s.loadLatency = NonNegative(j, "load_latency", s.loadLatency);
  s.fillRate = Share(j, "fill_rate", s.fillRate);
  // The cast drops a fraction: 2.9 becomes 2.
  s.failLoads = static_cast<int>(NonNegative(j, "fail_loads", s.failLoads));
  s.videoSeconds = NonNegative(j, "video_seconds", s.videoSeconds);
  s.interstitialSeconds = NonNegative(j, "interstitial_seconds", s.interstitialSeconds);
  s.earlyCloseRate = Share(j, "early_close_rate", s.earlyCloseRate);
  s.earlyCloses = static_cast<int>(NonNegative(j, "early_closes", s.earlyCloses));
  s.closeAfter = NonNegative(j, "close_after", s.closeAfter);
  s.clickRate = Share(j, "click_rate", s.clickRate);
  s.nativeImpressionAfter = NonNegative(j, "native_impression_after", s.nativeImpressionAfter);
  if (j.contains("auto_close")) {
    if (!j["auto_close"].is_boolean()) throw std::invalid_argument("ads.auto_close: not a flag");
    s.autoClose = j["auto_close"].get<bool>();
  }
  if (j.contains("firms")) {
    if (!j["firms"].is_array()) throw std::invalid_argument("ads.firms: not a list");
    for (const auto& f : j["firms"]) {
      if (!f.is_object() || !f.contains("firm") || !f["firm"].is_number_integer())
        throw std::invalid_argument("ads.firms: each needs an integer \"firm\"");
      AdFirm firm;
      firm.firm = f["firm"].get<int32_t>();
      firm.adsourceId = f.value("adsource_id", std::string());
      firm.weight = NonNegative(f, "weight", 1);
      if (f.contains("revenue")) {
        const auto& r = f["revenue"];
        if (!r.is_array() || r.size() != 2 || !r[0].is_number() || !r[1].is_number())
          throw std::invalid_argument("ads.firms.revenue: needs [min, max]");
        firm.revenueMin = r[0].get<double>();
        firm.revenueMax = r[1].get<double>();
        // Written as a negated condition so that NaN fails too; [0.02, 0.02] passes, [0.05, 0.01]
        // does not.
        if (!(firm.revenueMin >= 0 && firm.revenueMax >= firm.revenueMin))
          throw std::invalid_argument("ads.firms.revenue: needs 0 <= min <= max");
      }
      s.firms.push_back(firm);
    }
  }
  return s;
}

}  // namespace engine
