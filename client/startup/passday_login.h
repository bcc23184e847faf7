// PassdayLogin: logs in again whenever the server's day changes. One persistent object
// ("PassDayLogin"), from the first completed start-up until the app ends; a restart keeps it.
//
// Its loop waits on real time: a panel left open over midnight holds the game's time scale
// at 0, and the day-change login must still happen. Each pass walks a copy of the login
// list, since the login it triggers may replace the record it came from. Each day-change
// time is logged in for once: the login's own answer resets the server time, which may step
// back by up to a second and would otherwise bring the same time into the window again.
#pragma once

#include "client/net/wire/records.h"
#include "engine/core/component.h"

#include <memory>
#include <set>

class PassdayLogin : public engine::Behaviour<PassdayLogin> {
 public:
  static constexpr const char* kObjectName = "PassDayLogin";
  // How far past a day-change time a pass still logs in, in seconds.
  static constexpr int64_t kWindow = 3;

  static PassdayLogin* Instance();
  static void StartLoop();

  std::shared_ptr<ConfigRefresh> refresh;

  void Start() override;
  void OnDestroy() override;
  void OnServerReturned(std::shared_ptr<LoginBean> login);
  // Day-change logins sent so far (diagnostics, tests).
  int logins() const { return logins_; }

 private:
  engine::Routine Loop();
  int logins_ = 0;
  std::set<int64_t> handled_;
};
