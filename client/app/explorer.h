// Explorer: the headless run's visit to the reward features between levels. Through the same
// panels a player uses it signs in when today's sign-in is open, spins the wheel while spins
// are left, claims a streak milestone it has reached, and withdraws the first cash tier whose
// checks pass; it exchanges the collections it can afford, withdraws their rebate, looks at
// the cash goal, and opens the invite ranking with yesterday's page and its reward table. It
// tallies, per server path, the answers that came back with a record (the facade hands a
// record only for code 0).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "client/ui/ui_manager.h"

class Explorer {
 public:
  // Seconds a video and its claim may take in game time: the video plays a few seconds, the
  // wheel turns a few more, the lottery's light runs at least three.
  static constexpr double kClaimSeconds = 40.0;

  // The scene's panel of that field as its class; null when the scene has none.
  template <class T>
  static T* Panel(UIManager* ui, const std::string& field) {
    return ui ? dynamic_cast<T*>(ui->GetPanel(field)) : nullptr;
  }

  // Steps frames until the condition holds or the virtual seconds ran out; false on time-out.
  using Stepper = std::function<bool(const std::function<bool()>& done, double virtualSeconds)>;

  explicit Explorer(Stepper step) : step_(std::move(step)) {}

  // One visit; the game scene must be loaded with no level under way.
  void Visit();
  // The invitation pages alone (explore_invite.cpp); Visit includes them.
  void Invite();

  // Server path -> answers with a record, over every visit.
  const std::map<std::string, int32_t>& answered() const { return answered_; }
  // The player's invitation address as the share page showed it; empty before a visit.
  const std::string& inviteUrl() const { return inviteUrl_; }

 private:
  void Refresh();
  void SignIn();
  void Spin();
  void ClaimStreak();
  void Withdraw();
  void VisitRank();  // explore_rank.cpp
  // The collections and the cash goal (explore_collections.cpp).
  void VisitCollections();
  void Count(const std::string& path) { ++answered_[path]; }

  Stepper step_;
  std::map<std::string, int32_t> answered_;
  std::string inviteUrl_;
};
