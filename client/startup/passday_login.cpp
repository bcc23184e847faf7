/*
 * Compares the server time with the day-change times of the config refresh record about once a
 * second and sends a login for each one just passed. StartLoop creates the object once or hands
 * the existing one the current record, and a successful login fetches the record again.
 */
#include "client/startup/passday_login.h"

#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"

namespace {
engine::Ref<PassdayLogin> gInstance;
}  // namespace

PassdayLogin* PassdayLogin::Instance() { return gInstance.Get(); }

void PassdayLogin::StartLoop() {
  if (PassdayLogin* existing = Instance()) {
    existing->refresh = LocalPlayer::GetConfigRefresh();
    return;
  }
  engine::GameObject* go = engine::GameObject::Create(kObjectName);
  engine::DontDestroyOnLoad(go);
  gInstance = engine::Ref<PassdayLogin>(go->AddComponent<PassdayLogin>());
}

void PassdayLogin::Start() {
  refresh = LocalPlayer::GetConfigRefresh();
  StartCoroutine(Loop());
}

void PassdayLogin::OnDestroy() {
  if (gInstance.Get() == this) gInstance.Reset();
}

void PassdayLogin::OnServerReturned(std::shared_ptr<LoginBean> login) {
  if (login) refresh = LocalPlayer::GetConfigRefresh();
}

engine::Routine PassdayLogin::Loop() {
  for (;;) {
    if (!refresh || !refresh->login) {
      co_await engine::WaitForSecondsRealtime{1};
      continue;
    }
    const int64_t now = LocalPlayer::GetTimestamp();
    const std::vector<int64_t> times = *refresh->login;
    // With kWindow at 3, an entry of 1000 matches at 1002 (difference 2) but not at 1004; at 999
    // the difference of -1 wraps to a huge unsigned number and is skipped.
    for (int64_t entry : times) {
      // Unsigned: a day change still ahead never matches.
      if (static_cast<uint64_t>(now - entry) > static_cast<uint64_t>(kWindow)) continue;
      // The time is marked before the request goes out, so this loop does not send it again even
      // if the login fails.
      if (!handled_.insert(entry).second) continue;
      ++logins_;
      engine::Ref<PassdayLogin> self(this);
      ApiManager::PassDayLogin([self](std::shared_ptr<LoginBean> login) {
        if (self) self->OnServerReturned(std::move(login));
      });
      co_await engine::WaitForSecondsRealtime{3};
    }
    co_await engine::WaitForSecondsRealtime{1};
  }
}
