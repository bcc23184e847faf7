// AuthorizationDialog: WeChat's authorization page as the window build shows it: the app's
// name, what it asks for, and the player's two choices, "拒绝" (refuse) and "允许" (accept).
// It is a top-most overlay of its own canvas; closing it answers the SDK once.
#pragma once

#include "engine/platform/wechat_sdk.h"

#include <string>

namespace engine {
class GameObject;
}

namespace engine::wechat {

class AuthorizationDialog {
 public:
  // A prompt for WXApi::SetPrompt that opens the dialog for `appName`.
  static WXApi::Prompt Prompt(std::string appName);
  // Opens the dialog now; `answer` hears the choice once. Returns the dialog's root.
  static GameObject* Open(const std::string& appName, std::function<void(WeChatAnswer)> answer);
};

}  // namespace engine::wechat
