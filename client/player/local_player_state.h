/*
 * Holds the single set of records that LocalPlayer's operations read and write through S(), and
 * reaches the key-value store through Store(). Record pointers start null, which the queries test
 * before they answer a default. Nothing here locks, and a reference taken to a member sees later
 * updates to it, so copy a shared pointer to keep the record it holds now.
 */
#pragma once
// The one instance behind LocalPlayer's static operations, shared by its source files.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/player/local_player.h"
#include "engine/storage/key_value_store.h"

namespace local_player {

struct State {
  int64_t userId = 0;
  std::optional<std::string> authorization;
  std::shared_ptr<Balance> balance;
  int64_t moneyAdded = 0;  // money granted locally since the process started
  int32_t maxLife = 0;
  std::string country;
  int32_t countryCode = 0;
  int32_t date = 0;
  std::shared_ptr<LifeBean> life;
  std::shared_ptr<ConfigBean> configBean;
  std::shared_ptr<LoginBean> loginBean;
  std::shared_ptr<SignBean> signBean;
  std::shared_ptr<Game> game;
  std::shared_ptr<Score> score;
  int32_t scoreNormal = 0;
  std::shared_ptr<std::vector<int32_t>> rpLarge;
  std::shared_ptr<std::vector<int32_t>> rpNormal;
  std::shared_ptr<CashBean> cashBean;
  std::shared_ptr<RedeemBean> redeemBean;
  std::shared_ptr<SpinInfo> spinInfo;
  std::shared_ptr<CustomSign> customSign;
  std::shared_ptr<CustomSeckillInfo> customSeckillInfo;
  std::shared_ptr<BlindBox> blindBox;
  std::shared_ptr<RpOfflineNormal> rpOfflineNormal;
  std::shared_ptr<ChipsBoxInfo> chipsBoxInfo;
  std::shared_ptr<OnlineSmall> onlineSmall;
  std::shared_ptr<TaskInfo> taskInfo;
  bool autoCut = false;
  int64_t deltaTime = 0;
  LocalPlayer::Hooks hooks;
};

inline State& S() {
  // Created on the first call, so code running during static initialisation can already use it.
  static State state;
  return state;
}

inline engine::KeyValueStore& Store() { return engine::KeyValueStore::Instance(); }

}  // namespace local_player
