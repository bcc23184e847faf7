#include "client/net/api_manager.h"

#include "client/net/slice_service.h"
#include "client/net/wire/deployment_settings.h"
#include "client/net/wire/verification_point.h"
#include "client/player/local_player.h"
#include "client/startup/sdk_manager.h"
#include "client/startup/splash.h"
#include "client/ui/toast.h"
#include "engine/core/log.h"

#include <charconv>
#include <limits>

namespace {

wire::LevelCuts Level_Cut;
wire::LevelCuts Level_Cut_Fixed;
int flyerCompletedState = 0;
int fixityCompletedState = 0;
// The level report in order: the level record the reports are made against, the largest
// positions the callers named, whether a report is out and whether another waits for it.
// `reportEpoch` tells a late answer of an earlier level from one of this level.
std::shared_ptr<Game> reportGame;
int32_t requestedPosition = 0;
int32_t requestedFixedPosition = 0;
bool reportInFlight = false;
int reportSentAt = 0;  // Networking::cancellations() when the report left
bool reportPending = false;
int reportEpoch = 0;
int64_t verification_seed = 0;

wire::VerificationPoint Point() {
  return wire::VerificationPoint(wire::DeploymentSettings::Current().verificationArgs, verification_seed);
}

// The seed travels as text or a number; anything that is not a whole 64-bit number clears it.
int64_t ParseSeed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '"')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '"')) --end;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, value);
  if (ec != std::errc() || ptr != text.data() + end) return 0;
  return value;
}

void ApplyNotification(const NotificationBean& notification) {
  if (notification.name == "chips_box") {
    LocalPlayer::UpdateChipsBoxInfo(JsonInterface::ToObject<ChipsBoxInfo>(notification.value));
  } else if (notification.name == "task_update") {
    LocalPlayer::UpdateTaskItemInfo(JsonInterface::ToObject<TaskItemInfo>(notification.value));
  } else if (notification.name == "verification_check") {
    verification_seed = ParseSeed(notification.value);
  }
}

template <class T>
ResponseHandler Global(ApiManager::Callback<T> callback) {
  return ApiManager::OnGlobalServerResponse<T>(std::move(callback), ApiManager::kRetryForever);
}

// Replaces the map stored under `position`, keeping the position's place in the report.
void Store(wire::LevelCuts& cuts, int32_t position, const wire::ItemCuts& items) {
  wire::ItemCuts& slot = cuts[position];
  slot.clear();
  for (const auto& [item, times] : items) slot[item] = times;
}

int32_t MaxKey(const wire::LevelCuts& cuts, int32_t start) {
  int32_t best = start;
  for (const auto& [position, items] : cuts) best = std::max(best, position);
  return best;
}

struct ReportScope {
  int32_t maxPosition = 0;
  int32_t maxFixedPosition = 0;
  bool flyersDone = false;
  bool fixitiesDone = false;
};

// What a report made now covers, against the level record it is made for.
ReportScope Scope() {
  ReportScope scope;
  const int32_t gamePosition = reportGame ? reportGame->position : 0;
  const int32_t gameCount = reportGame ? reportGame->count : 0;
  const std::shared_ptr<Fixed> fixities = reportGame ? reportGame->fixities : nullptr;
  scope.maxPosition = MaxKey(Level_Cut, std::max(requestedPosition, gamePosition));
  scope.maxFixedPosition =
      MaxKey(Level_Cut_Fixed, std::max(requestedFixedPosition, fixities ? fixities->position : 0));
  scope.flyersDone = scope.maxPosition >= gameCount;
  scope.fixitiesDone = !fixities || scope.maxFixedPosition >= fixities->count;
  return scope;
}

void ClearLevelReport() {
  Level_Cut.clear();
  Level_Cut_Fixed.clear();
  flyerCompletedState = 0;
  fixityCompletedState = 0;
  reportGame.reset();
  requestedPosition = 0;
  requestedFixedPosition = 0;
  reportPending = false;
  ++reportEpoch;
}

// Sends the statistics as they stand; on the answer, the report that waited (if any) goes.
void SendReport() {
  const ReportScope scope = Scope();
  const int epoch = reportEpoch;
  const int32_t level = reportGame ? reportGame->level : LocalPlayer::GetLevel();
  reportInFlight = true;
  reportSentAt = Networking::cancellations();
  reportPending = false;
  SliceService::GamePlay(
      level, scope.maxPosition, wire::LevelReport::ToText(Level_Cut), scope.maxFixedPosition,
      wire::LevelReport::ToText(Level_Cut_Fixed),
      Global<LifeGameBalance>([scope, epoch](std::shared_ptr<LifeGameBalance> record) {
        reportInFlight = false;
        if (record) {
          // An answer for a level that has since been left may predate the next level's
          // start; the level record it carries is no news then.
          const bool current = epoch == reportEpoch;
          if (current && scope.flyersDone) flyerCompletedState = 2;
          if (current && scope.fixitiesDone) fixityCompletedState = 2;
          LocalPlayer::UpdateBalance(record->balance);
          if (current) LocalPlayer::UpdateGameInfo(record->game, false);
          LocalPlayer::UpdateLifeBean(record->life);
        }
        if (reportPending) SendReport();
      }));
}

}  // namespace

bool ApiManager::ApplyEnvelope(const EnvelopeView& envelope) {
  LocalPlayer::UpdateServerTime(envelope.time);
  if (envelope.events != nullptr && *envelope.events) {
    for (const std::string& name : **envelope.events) SdkManager::TrackEvent(name);
  }
  if (envelope.notification != nullptr && *envelope.notification) {
    for (const auto& notification : **envelope.notification) {
      if (notification) ApplyNotification(*notification);
    }
  }
  switch (envelope.code) {
    case wire::code::kSuccess:
      return true;
    case wire::code::kLoginExpired:
    case wire::code::kLoginInvalid:
      Splash::Restart();
      return false;
    case wire::code::kAnomaly:
      Toast::Message("发现异常，无法进入游戏");
      return false;
    case wire::code::kCashOutFailed:
      Toast::Message("提现失败");
      return false;
    case wire::code::kVideoRefused:
      Toast::Message("视频播放失败，\n请重新观看视频领取奖励");
      return false;
    default:
      Toast::Message("Server Error!");
      return false;
  }
}

// ---- logins and start-up ----

ApiManager::Callback<LoginBean> ApiManager::LoginHandling(Callback<LoginBean> callback) {
  return [callback = std::move(callback)](std::shared_ptr<LoginBean> login) {
    if (login) {
      verification_seed = login->verification_check;
      LocalPlayer::UpdateLoginData(login);
    }
    if (callback) callback(login);
  };
}

void ApiManager::UpgradeCheck(Callback<::UpgradeCheck> callback) {
  SliceService::UpgradeCheck(Global<::UpgradeCheck>(std::move(callback)));
}

void ApiManager::Login(Callback<LoginBean> callback) {
  SliceService::Login(Global<LoginBean>(LoginHandling(std::move(callback))));
}

void ApiManager::WXLogin(const std::string& code, Callback<LoginBean> callback) {
  SliceService::WeixinLogin(code, Global<LoginBean>(LoginHandling(std::move(callback))));
}

void ApiManager::PassDayLogin(Callback<LoginBean> callback) {
  SliceService::PassDayLogin(Global<LoginBean>(LoginHandling(std::move(callback))));
}

void ApiManager::GetConfigs(Callback<ConfigBean> callback) {
  SliceService::GetConfigs(Global<Configs>([callback = std::move(callback)](std::shared_ptr<Configs> configs) {
    std::shared_ptr<ConfigBean> config = configs ? configs->config : nullptr;
    if (config) LocalPlayer::UpdateConfigData(config);
    if (callback) callback(config);
  }));
}

// ---- level loop ----

void ApiManager::GameStart(Callback<LifeGameBalance> callback) {
  ClearLevelReport();
  SliceService::GameStart(Global<LifeGameBalance>(std::move(callback)));
}

void ApiManager::GamePlay(int32_t position, const wire::ItemCuts* cut, int32_t fixed_position,
                          const wire::ItemCuts* fixed_cut) {
  // The level being reported is the one played, whatever answers arrive meanwhile: a report
  // that clears the level brings the next level's record before a late group is reported.
  if (!reportGame) reportGame = LocalPlayer::GameInfo();
  if (cut != nullptr) Store(Level_Cut, position, *cut);
  if (fixed_cut != nullptr) Store(Level_Cut_Fixed, fixed_position, *fixed_cut);
  requestedPosition = std::max(requestedPosition, position);
  requestedFixedPosition = std::max(requestedFixedPosition, fixed_position);
  const ReportScope scope = Scope();
  if (scope.flyersDone) flyerCompletedState = std::max(flyerCompletedState, 1);
  if (scope.fixitiesDone) fixityCompletedState = std::max(fixityCompletedState, 1);
  // One report at a time: each carries the whole statistics, so a report held back while
  // another is out loses nothing, and the server takes them in the order they were made.
  // A cancelled report (a new level's scene, a restart) never answers; it is not waited for.
  if (reportInFlight && reportSentAt == Networking::cancellations()) {
    reportPending = true;
    return;
  }
  SendReport();
}

void ApiManager::GameEnd() {
  if (flyerCompletedState != 0 && fixityCompletedState != 0) return;
  const std::shared_ptr<Game> game = reportGame ? reportGame : LocalPlayer::GameInfo();
  const int32_t count = game ? game->count : 0;
  const int32_t fixedCount = game && game->fixities ? game->fixities->count : 0;
  GamePlay(count, nullptr, fixedCount, nullptr);
}

// A report still out carries cuts the server has not stored: leaving the level now would
// cancel it with the scene and lose them, so the level is complete only once it is answered.
bool ApiManager::IsGameCompleted() {
  return flyerCompletedState == 2 && fixityCompletedState == 2 && !IsLevelReportOut();
}

bool ApiManager::IsLevelReportOut() {
  return reportPending || (reportInFlight && reportSentAt == Networking::cancellations());
}

// ---- pass-through operations: the caller's callback gets the record ----

#define LUNAVEO_PLAIN(Name, Record)                                 \
  void ApiManager::Name(Callback<Record> callback) {                \
    SliceService::Name(Global<Record>(std::move(callback)));        \
  }
#define LUNAVEO_AD(Name, Record)                                                                        \
  void ApiManager::Name(const std::string& ad_source, const std::string& network_id, double worth,    \
                        Callback<Record> callback) {                                                  \
    SliceService::Name(ad_source, network_id, worth, Global<Record>(std::move(callback)));            \
  }
#define LUNAVEO_ONE(Name, Arg, Record)                                  \
  void ApiManager::Name(int32_t arg, Callback<Record> callback) {       \
    SliceService::Name(arg, Global<Record>(std::move(callback)));       \
  }

LUNAVEO_AD(LifeAd, LifeBalance)
LUNAVEO_AD(AutoAd, LifeGameBalance)
LUNAVEO_PLAIN(AutoFree, LifeGameBalance)
LUNAVEO_PLAIN(Sign, SignBalance)
LUNAVEO_AD(Sign, SignBalance)
LUNAVEO_PLAIN(CashInfo, ::CashApply)
LUNAVEO_ONE(CashApply, cash_id, ::CashApply)
LUNAVEO_PLAIN(CashHistory, CashHistoryBean)
LUNAVEO_PLAIN(RedeemInfo, RedeemBalance)
LUNAVEO_PLAIN(RedeemApply, RedeemBalance)

void ApiManager::Redeem(int32_t order, const std::string& ad_source, const std::string& network_id, double worth,
                        Callback<RedeemBalance> callback) {
  SliceService::Redeem(order, ad_source, network_id, worth, Global<RedeemBalance>(std::move(callback)));
}

LUNAVEO_AD(RpScoreClaim, ScoreBean)
LUNAVEO_AD(PacketLarger, LifeBalance)
LUNAVEO_AD(PacketNormal, LifeBalance)
LUNAVEO_AD(GameAdEnd, LifeBalance)
LUNAVEO_PLAIN(RpOffline, LifeBalance)
LUNAVEO_AD(RpOfflineAd, LifeBalance)
LUNAVEO_PLAIN(CustomSignInfo, SpinSignBalance)
LUNAVEO_ONE(CustomSignApply, order, SpinSignBalance)
LUNAVEO_PLAIN(SpinInfo, SpinSignBalance)
LUNAVEO_AD(SpinPlay, SpinSignBalance)
LUNAVEO_PLAIN(SeckillInfo, SeckillBalance)
LUNAVEO_PLAIN(SeckillRegister, SeckillBalance)
LUNAVEO_AD(SeckillRegister, SeckillBalance)

void ApiManager::SeckillClaim(const std::string& ad_source, const std::string& network_id, double worth,
                              const std::string& choose, Callback<SeckillBalance> callback) {
  SliceService::SeckillClaim(ad_source, network_id, worth, choose, Global<SeckillBalance>(std::move(callback)));
}

LUNAVEO_PLAIN(InviteInfo, InviteInfoBean)
LUNAVEO_ONE(InviteRedeem, id, InviteInfoBean)
LUNAVEO_ONE(InviteSmallTask, id, InviteInfoBean)
LUNAVEO_PLAIN(InviteLargeTask, InviteInfoBean)
LUNAVEO_PLAIN(InviteRedeemHistory, InviteRHistoryBean)
LUNAVEO_PLAIN(InviteCashHistory, InviteCHistoryBean)
LUNAVEO_PLAIN(ChipsBoxClaim, ChipsBoxBean)
LUNAVEO_PLAIN(ChipsBoxKey, ChipsBoxBean)
LUNAVEO_PLAIN(ChipsBoxKey20, ChipsBoxBean)
LUNAVEO_PLAIN(OnlineSmall, OnlineSmallBean)

void ApiManager::TaskClaim(int32_t order, int32_t level, Callback<TaskBean> callback) {
  SliceService::TaskClaim(order, level, Global<TaskBean>(std::move(callback)));
}

void ApiManager::TaskClaim(int32_t order, int32_t level, const std::string& ad_source,
                           const std::string& network_id, double worth, Callback<TaskBean> callback) {
  SliceService::TaskClaim(order, level, ad_source, network_id, worth, Global<TaskBean>(std::move(callback)));
}

LUNAVEO_ONE(TaskRedeem, order, TaskBean)
LUNAVEO_PLAIN(FinalTarget, TextMap)

#undef LUNAVEO_PLAIN
#undef LUNAVEO_AD
#undef LUNAVEO_ONE

// ---- verification ----

bool ApiManager::NeedVerification() { return verification_seed != 0; }
int64_t ApiManager::GetVerificationWidth() { return Point().Width(); }
int64_t ApiManager::GetVerificationHeight() { return Point().Height(); }
int64_t ApiManager::GetVerificationRangeX() { return Point().RangeX(); }
int64_t ApiManager::GetVerificationRangeY() { return Point().RangeY(); }
int64_t ApiManager::GetVerificationX() { return Point().X(); }
int64_t ApiManager::GetVerificationY() { return Point().Y(); }
int64_t ApiManager::verificationSeed() { return verification_seed; }
void ApiManager::SetVerificationSeed(int64_t seed) { verification_seed = seed; }

const wire::LevelCuts& ApiManager::LevelCut() { return Level_Cut; }
const wire::LevelCuts& ApiManager::LevelCutFixed() { return Level_Cut_Fixed; }
int ApiManager::flyerCompleted() { return flyerCompletedState; }
int ApiManager::fixityCompleted() { return fixityCompletedState; }

void ApiManager::Reset() {
  ClearLevelReport();
  reportInFlight = false;
  verification_seed = 0;
}
