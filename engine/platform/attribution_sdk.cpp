/*
 * Holds the latest worth and two call counters for the whole process; TrackWorth(3) followed by
 * TrackWorth(5) leaves worth() at 5 and updates() at 2.
 */
#include "engine/platform/attribution_sdk.h"

#include "engine/core/log.h"

namespace engine {

namespace {
double gWorth = 0;
int gUpdates = 0;
int gConversionRequests = 0;
}  // namespace

void AttributionSdk::TrackWorth(double worth) {
  gWorth = worth;
  ++gUpdates;
  Log::Debug("attribution: worth {}", worth);
}

double AttributionSdk::worth() { return gWorth; }

int AttributionSdk::updates() { return gUpdates; }

void AttributionSdk::RequestConversionData() { ++gConversionRequests; }

int AttributionSdk::conversionRequests() { return gConversionRequests; }

}  // namespace engine
