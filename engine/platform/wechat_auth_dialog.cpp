/*
 * Shows an in-game authorization page and turns the player's press into one WeChatAnswer. Layout
 * describes the page as JSON, Open builds it and ties its two buttons to a shared pending reply,
 * and Prompt wraps Open as a WXApi::Prompt. The node names in the layout and the paths looked up
 * in Open have to agree. A press answers some time after Open has returned, while a page that
 * fails to build is answered before it returns.
 */
#include "engine/platform/wechat_auth_dialog.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_layout.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace engine::wechat {

namespace {

// WeChat's own page: white card, green accept button, grey refuse button.
nlohmann::json Layout(const std::string& appName) {
  using nlohmann::json;
  auto text = [](const std::string& t, int size, const char* color) {
    return json{{"type", "Text"}, {"text", t}, {"fontSize", size}, {"color", color}, {"alignment", "MiddleCenter"}};
  };
  // x is measured from the card's bottom centre: at -200 and 200 the two 340-wide buttons leave
  // 400 - 340 = 60 between them. The label's anchors run from 0 to 1 with zero size, so it fills
  // the button. json::array is spelled out so that a list of one element stays a list.
  auto button = [&](const char* name, const char* label, float x, const char* color, const char* labelColor) {
    return json{{"name", name},
                {"rect", {{"anchorMin", {0.5, 0}}, {"anchorMax", {0.5, 0}}, {"pos", {x, 120}}, {"size", {340, 120}}}},
                {"components", json::array({{{"type", "Image"}, {"sprite", "white"}, {"color", color}}, {{"type", "Button"}}})},
                {"children", json::array({{{"name", "Text"},
                                           {"rect", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"size", {0, 0}}}},
                                           {"components", json::array({text(label, 44, labelColor)})}}})}};
  };
  return json{
      {"name", "WeChatAuthorization"},
      {"rect", {{"anchorMin", {0, 0}}, {"anchorMax", {0, 0}}, {"size", {1080, 1920}}}},
      {"components", json::array({{{"type", "Canvas"}, {"sortingOrder", 5000}, {"overrideSorting", true}},
                                  {{"type", "CanvasScaler"}, {"referenceResolution", {1080, 1920}}, {"match", 0}},
                                  {{"type", "Image"}, {"sprite", "white"}, {"color", "#000000A0"}}})},
      {"children",
       json::array({{{"name", "Card"},
                     {"rect", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 0}}, {"pos", {0, 400}}, {"size", {0, 800}}}},
                     {"components", json::array({{{"type", "Image"}, {"sprite", "white"}, {"color", "#FFFFFFFF"}}})},
                     {"children", json::array({
                                      {{"name", "App"},
                                       {"rect", {{"anchorMin", {0.5, 1}}, {"anchorMax", {0.5, 1}}, {"pos", {0, -140}}, {"size", {900, 100}}}},
                                       {"components", json::array({text(appName + " 申请", 52, "#111111")})}},
                                      {{"name", "Scope"},
                                       {"rect", {{"anchorMin", {0.5, 1}}, {"anchorMax", {0.5, 1}}, {"pos", {0, -300}}, {"size", {900, 160}}}},
                                       {"components", json::array({text("获得你的公开信息（昵称、头像等）", 40, "#555555")})}},
                                      button("Refuse", "拒绝", -200, "#F2F2F2FF", "#07C160"),
                                      button("Accept", "允许", 200, "#07C160FF", "#FFFFFF"),
                                  })}}})}};
}

}  // namespace

GameObject* AuthorizationDialog::Open(const std::string& appName, std::function<void(WeChatAnswer)> answer) {
  GameObject* root = UILayout::BuildFromText(Layout(appName).dump(), nullptr, "wechat authorization");
  if (root == nullptr) {
    // Without a page to ask on, the player cannot have agreed.
    Log::Warning("wechat: the authorization page could not be built; the request is cancelled");
    answer(WeChatAnswer::Cancel);
    return nullptr;
  }
  // Shared by both buttons: whichever is pressed first answers, and the page goes away.
  auto pending = std::make_shared<std::function<void(WeChatAnswer)>>(std::move(answer));
  // The listeners hold a Ref instead of the raw pointer, and choose tests it, since the page may
  // already be gone when a press arrives.
  Ref<GameObject> page(root);
  auto choose = [pending, page](WeChatAnswer choice) {
    if (!*pending) return;
    // The reply is taken out and the shared slot cleared before anything else runs, so a second
    // press finds it empty and stops above. The explicit nullptr matters because a moved-from
    // std::function is left in an unspecified state. Held in a local, the reply can still be
    // called after the page is destroyed.
    auto reply = std::move(*pending);
    *pending = nullptr;
    if (GameObject* go = page.Get()) Destroy(go);
    reply(choice);
  };
  // Cancel has no button; here it is only the answer for a page that could not be built.
  for (auto [name, choice] : {std::pair{"Card/Accept", WeChatAnswer::Accept}, std::pair{"Card/Refuse", WeChatAnswer::Refuse}}) {
    Transform* t = root->transform()->Find(name);
    Button* b = t ? t->gameObject()->GetComponent<Button>() : nullptr;
    if (b) b->onClick.AddListener([choose, choice = choice]() { choose(choice); });
  }
  return root;
}

// The returned function keeps its own copy of appName, so it can be called later and more than
// once; it ignores its first argument and drops the page Open returns.
WXApi::Prompt AuthorizationDialog::Prompt(std::string appName) {
  return [appName](const std::string&, std::function<void(WeChatAnswer)> answer) { Open(appName, std::move(answer)); };
}

}  // namespace engine::wechat
