// BlindBoxApi: the blind box's three game-server requests.
//
// Each goes through the facade's global response handling (server time, status codes, transfer
// retries) and hands the caller the record, or null when the request failed; any message the
// player needs was already shown by then.
#pragma once

#include "client/net/api_manager.h"
#include "client/net/wire/records.h"

#include <string>

namespace BlinkBox {

class BlindBoxApi {
 public:
  BlindBoxApi() = delete;

  static void GetBlindBoxInfo(ApiManager::Callback<BlindBoxInfo> callback);
  static void BlindBoxClaim(const std::string& ad_source, const std::string& network_id, double value,
                            ApiManager::Callback<BlindBoxInfo> callback);
  static void BlindBoxHistory(ApiManager::Callback<::BlindBoxHistory> callback);
};

}  // namespace BlinkBox
