/*
 * Forwards the blind box requests to SliceService, moving the caller's callback into ApiManager's
 * response wrapper, so answers reach the caller only through that wrapper.
 */
#include "client/activities/blind_box_api.h"

#include "client/net/slice_service.h"

#include <utility>

namespace BlinkBox {

void BlindBoxApi::GetBlindBoxInfo(ApiManager::Callback<BlindBoxInfo> callback) {
  SliceService::GetBlinkBoxInfo(ApiManager::OnGlobalServerResponse<BlindBoxInfo>(std::move(callback)));
}

void BlindBoxApi::BlindBoxClaim(const std::string& ad_source, const std::string& network_id, double value,
                                ApiManager::Callback<BlindBoxInfo> callback) {
  SliceService::BlindBoxClaim(ad_source, network_id, value,
                              ApiManager::OnGlobalServerResponse<BlindBoxInfo>(std::move(callback)));
}

// The leading :: is needed: inside this class the plain name BlindBoxHistory means the method, not
// the record.
void BlindBoxApi::BlindBoxHistory(ApiManager::Callback<::BlindBoxHistory> callback) {
  SliceService::BlindBoxHistory(ApiManager::OnGlobalServerResponse<::BlindBoxHistory>(std::move(callback)));
}

}  // namespace BlinkBox
