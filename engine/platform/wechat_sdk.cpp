/*
 * Carries a WeChat authorization from request to response. SendReq checks the registration, the
 * installed flag and the scope, then gives an answer callback to the prompt, or calls it at once
 * with the settings' answer when no prompt is set. The callback fills a SendAuthResp, waits on
 * SdkWorker and posts to the main thread, where the handler's OnResp runs. RegisterApp must first
 * have accepted the same id the object was created with; the prompt is shared by all WXApi
 * objects.
 */
#include "engine/platform/wechat_sdk.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/random_text.h"
#include "engine/platform/sdk_worker.h"

#include <cctype>

namespace engine::wechat {

namespace {

WXApi::Prompt& ThePrompt() {
  static WXApi::Prompt prompt;
  return prompt;
}

// A device without a configured account still keeps one account for the whole run.
const std::string& RunAccount() {
  static const std::string account = "device_" + RandomHex(12);
  return account;
}

}  // namespace

std::shared_ptr<WXApi> WXApi::CreateWXAPI(const std::string& appId, std::weak_ptr<IWXAPIEventHandler> handler) {
  return std::shared_ptr<WXApi>(new WXApi(appId, std::move(handler)));
}

bool WXApi::IsValidAppId(const std::string& appId) {
  if (appId.size() != 18 || appId.compare(0, 2, "wx") != 0) return false;
  for (size_t i = 2; i < appId.size(); ++i) {
    // The cast matters: isxdigit is undefined for the negative values a plain char can hold.
    if (!std::isxdigit(static_cast<unsigned char>(appId[i]))) return false;
  }
  return true;
}

bool WXApi::RegisterApp(const std::string& appId) {
  if (!IsValidAppId(appId)) {
    Log::Warning("wechat: app id refused (not wx and 16 hexadecimal digits)");
    return false;
  }
  registeredId_ = appId;
  return true;
}

bool WXApi::IsWXAppInstalled() const { return PlatformSettings::Current().wechatInstalled; }

std::string WXApi::CodeFor(const PlatformSettings& settings) {
  return settings.wechatCodePrefix + (settings.wechatAccount.empty() ? RunAccount() : settings.wechatAccount);
}

void WXApi::SetPrompt(Prompt prompt) { ThePrompt() = std::move(prompt); }

bool WXApi::SendReq(const SendAuthReq& request) {
  // Registering a different id than the one given to CreateWXAPI also ends here, even when both
  // are well formed.
  if (registeredId_.empty() || registeredId_ != appId_) return false;
  if (!IsWXAppInstalled() || request.scope.empty()) return false;
  // The callback copies the weak handler and the request instead of capturing this, so the WXApi
  // may be destroyed while the player is still deciding.
  auto handler = handler_;
  auto answer = [handler, request](WeChatAnswer choice) {
    auto resp = std::make_shared<SendAuthResp>();
    resp->state = request.state;
    const PlatformSettings& settings = PlatformSettings::Current();
    switch (choice) {
      case WeChatAnswer::Accept:
        resp->errCode = ERR_OK;
        resp->code = CodeFor(settings);
        resp->lang = "zh_CN";
        resp->country = "CN";
        break;
      case WeChatAnswer::Refuse:
        resp->errCode = ERR_AUTH_DENIED;
        resp->errStr = "auth denied";
        break;
      case WeChatAnswer::Cancel:
        resp->errCode = ERR_USER_CANCEL;
        resp->errStr = "user cancel";
        break;
    }
    // Both lambdas share ownership of resp, which keeps the raw pointer passed to OnResp valid for
    // the length of that call.
    SdkWorker::After(settings.sdkDelaySeconds, [handler, resp]() {
      MainThread::Post([handler, resp]() {
        if (auto h = handler.lock()) h->OnResp(resp.get());
      });
    });
  };
  if (ThePrompt()) {
    ThePrompt()(appId_, answer);
  } else {
    answer(PlatformSettings::Current().wechatAnswer);
  }
  return true;
}

}  // namespace engine::wechat
