// The invite ranking's pages and the chat group's screen, built from their layouts under
// assets/ui and handed to the panel manager, which shows them by field name ("inviteRank",
// "inviteRankLast", "inviteRankReward", "inviteRankTips", "inviteRankInfo", "chatPanel").
#pragma once

namespace engine {
class GameObject;
}
class UIManager;

class RankChatLayouts {
 public:
  // Registers the components with the layout loader; safe to call more than once.
  static void RegisterComponents();
  // Builds each page under the canvas, attaches it to the manager and gives the manager the
  // ranking's reward-table hooks.
  static void Build(engine::GameObject* canvas, UIManager* ui);
};
