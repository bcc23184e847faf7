// WeChat open SDK stand-in: registration, the installed check and the authorization request.
//
//   auto api = engine::wechat::WXApi::CreateWXAPI(appId, handler);
//   api->RegisterApp(appId);
//   if (api->IsWXAppInstalled()) api->SendReq(engine::wechat::SendAuthReq{"snsapi_userinfo", "slice"});
//
// The authorization is put to the player by the prompt: in a window a dialog they accept or
// refuse, headless the automatic answer of the settings. The answer travels back as WeChat's
// would: on the SDK worker thread, then posted to the main thread, where the handler's OnResp
// receives a SendAuthResp. An accepted authorization carries a code that the game server can
// exchange: the settings' code prefix followed by the device's WeChat account, so the same
// account always logs in as the same player.
#pragma once

#include "engine/platform/platform_settings.h"

#include <functional>
#include <memory>
#include <string>

namespace engine::wechat {

// WeChat's error codes.
enum ErrCode : int { ERR_OK = 0, ERR_COMM = -1, ERR_USER_CANCEL = -2, ERR_SENT_FAILED = -3, ERR_AUTH_DENIED = -4 };

struct BaseReq {
  virtual ~BaseReq() = default;
};

struct SendAuthReq : BaseReq {
  std::string scope;
  std::string state;
  SendAuthReq() = default;
  SendAuthReq(std::string s, std::string st) : scope(std::move(s)), state(std::move(st)) {}
};

struct BaseResp {
  int errCode = ERR_OK;
  std::string errStr;
  virtual ~BaseResp() = default;
};

struct SendAuthResp : BaseResp {
  std::string code;
  std::string state;
  std::string lang;
  std::string country;
};

class IWXAPIEventHandler {
 public:
  virtual ~IWXAPIEventHandler() = default;
  virtual void OnReq(const BaseReq* request) = 0;
  virtual void OnResp(const BaseResp* response) = 0;
};

class WXApi {
 public:
  // How the player is asked: call `answer` once, on the main thread, with their choice.
  using Prompt = std::function<void(const std::string& appId, std::function<void(WeChatAnswer)> answer)>;

  // The handler is kept weakly: a handler gone by the time the answer comes hears nothing.
  static std::shared_ptr<WXApi> CreateWXAPI(const std::string& appId, std::weak_ptr<IWXAPIEventHandler> handler);

  // True for a well-formed app id ("wx" and 16 hexadecimal digits).
  bool RegisterApp(const std::string& appId);
  bool IsWXAppInstalled() const;
  // False when the request cannot be sent: not registered, WeChat missing, no scope.
  bool SendReq(const SendAuthReq& request);

  // The window build puts its dialog here; unset, the settings' automatic answer is used.
  static void SetPrompt(Prompt prompt);
  // The account's code as an accepted authorization carries it.
  static std::string CodeFor(const PlatformSettings& settings);
  static bool IsValidAppId(const std::string& appId);

 private:
  WXApi(std::string appId, std::weak_ptr<IWXAPIEventHandler> handler)
      : appId_(std::move(appId)), handler_(std::move(handler)) {}

  std::string appId_;
  std::string registeredId_;
  std::weak_ptr<IWXAPIEventHandler> handler_;
};

}  // namespace engine::wechat
