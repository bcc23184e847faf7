/*
 * Keeps the invitation state the pages read and runs the requests that change it. Enabling the
 * component or calling FetchInviteInfo requests the record and both histories; the record, like
 * the answer to a claim, goes through OnFetchInfo, which rebuilds the two friend lists and then
 * calls the single main_ui_callback. Claims share PaidAnswer, which takes the paid amount from
 * config, so config has to be set, as UpdateConfig does, for amounts other than 0. Answers arrive
 * later, so their callbacks check that a controller still exists before changing its state.
 */
#include "client/activities/invite_controller.h"

#include <ctime>

#include "client/config/constants.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "client/util/time_utils.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/random.h"
#include "engine/platform/wechat_sdk.h"

namespace Com::Invite {

namespace {

engine::Ref<InviteController>& TheInstance() {
  static engine::Ref<InviteController> instance;
  return instance;
}

// The SDK wants a message handler; the invitation pages send nothing that comes back.
class ShareHandler : public engine::wechat::IWXAPIEventHandler {
 public:
  void OnReq(const engine::wechat::BaseReq*) override {}
  void OnResp(const engine::wechat::BaseResp*) override {}
};

// Seconds since the epoch of "yyyy-MM-dd HH:mm:ss" (a "T" between date and time and a
// trailing "Z" allowed) read as UTC; none when the text is not such a time.
std::optional<int64_t> ParseUtc(const std::string& text) {
  std::tm tm{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char sep = 0;
  int used = 0;
  // %n stores how many characters were read without adding to the return value, so a full match is
  // 7, not 8. For the usual 19-character form used becomes 19, and rest holds just what follows.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day, &sep, &hour, &minute, &second,
                  &used) != 7) {
    return std::nullopt;
  }
  if (sep != ' ' && sep != 'T') return std::nullopt;
  const std::string rest = text.substr(static_cast<size_t>(used));
  if (!rest.empty() && rest != "Z") return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  // std::tm counts years from 1900 and months from 0, so March goes in as 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm takes the fields as UTC; mktime would shift them by the device's zone.
  return static_cast<int64_t>(timegm(&tm));
}

// The answer to a redeem or a task claim: the new record is taken in first, then the amount
// paid, read from the configuration, is told; no record is a failure.
InviteController::InfoCallback PaidAnswer(InviteController* controller,
                                          std::function<float(const InviteController&)> amount,
                                          InviteController::AmountCallback callback, std::function<void()> failed) {
  engine::Ref<InviteController> self(controller);
  return [self, amount = std::move(amount), callback = std::move(callback),
          failed = std::move(failed)](std::shared_ptr<InviteInfoBean> info) {
    if (!self) return;
    if (!info) {
      if (failed) failed();
      return;
    }
    // OnFetchInfo calls main_ui_callback, so the main page has the new record before the claim's
    // own callback hears the amount. The amount is read at this point, from the config in force
    // when the answer arrives.
    self->OnFetchInfo(info);
    if (callback) callback(amount(*self.Get()));
  };
}

}  // namespace

InviteController* InviteController::Instance() { return TheInstance().Get(); }

// Built on the first call and then shared by reference. GetOneUserName cuts entries by their UTF-8
// bytes, so the text must stay in that encoding.
const std::vector<std::string>& InviteController::names() {
  static const std::vector<std::string> list = {
      "王小明", "李思雨", "张浩然", "刘欣怡", "陈子轩", "杨梦琪", "赵一鸣", "黄雅婷", "周俊杰", "吴佳怡",
      "徐天宇", "孙诗涵", "胡志强", "朱晓燕", "高文博", "林静怡", "何家豪", "郭美玲", "马云飞", "罗雨欣",
      "梁宇航", "宋佳琪", "郑凯文", "谢婉清", "韩晓东", "唐诗琪", "冯振宇", "于欣然", "董建华", "萧雅琳",
      "程浩宇", "曹梦瑶", "袁志明", "邓丽君", "许家乐", "傅晓峰", "沈梓涵", "曾国华", "彭思远", "吕欣妍",
      "苏明轩", "卢婷婷", "蒋伟杰", "蔡佳慧", "贾志远", "丁晓雯", "魏子豪", "薛诗雨", "叶天翔", "阎美琪",
      "余浩文", "潘雨萱", "杜俊熙", "戴雅静", "夏明阳", "钟晓琳", "汪子墨", "田佳欣", "任天佑", "姜雨彤",
      "范志豪", "方静雯", "石俊宇", "姚思琪", "谭浩然", "廖梦婷", "邹建国", "熊欣怡", "金子涵", "陆宇轩",
      "郝雅琪", "孔令辉", "白晓雪", "崔志刚", "康佳怡", "毛浩宇", "邱诗琪", "秦天明", "江雨涵", "史俊峰",
      "顾晓慧", "侯志伟", "邵梦洁", "孟子健", "龙雅欣", "万浩轩", "段思彤", "雷振华", "钱佳琳", "汤宇飞",
      "尹晓婷", "黎俊凯", "易雨菲", "常浩东", "武梦琪", "乔志鹏", "贺雅楠", "赖子轩", "龚晓蕾", "文浩博",
      "庞雨婷", "樊俊豪", "兰诗雅", "殷天成", "施佳宁", "陶明哲", "洪雨桐"};
  return list;
}

void InviteController::Awake() {
  if (InviteController* other = TheInstance().Get(); other != nullptr && other != this) {
    engine::Destroy(other->gameObject());
  }
  TheInstance() = engine::Ref<InviteController>(this);
}

void InviteController::Start() {
  auto handler = std::make_shared<ShareHandler>();
  // A shared_ptr<void> still destroys the ShareHandler properly, and it keeps the handler alive as
  // long as this controller without showing the type in the header.
  handler_ = handler;
  api = engine::wechat::WXApi::CreateWXAPI(Constants::WX_APPID, handler);
}

// The nullptr also empties main_ui_callback, so a page that wants updates must register after the
// controller is enabled.
void InviteController::OnEnable() { FetchInviteInfo(nullptr); }

void InviteController::OnDestroy() {
  // By the time an older controller is destroyed, the reference may already name its successor,
  // which must not be cleared.
  if (TheInstance().Get() == this) TheInstance() = engine::Ref<InviteController>();
}

void InviteController::UpdateConfig() { config = LocalPlayer::GetInviteConfig(); }

void InviteController::FetchInviteInfo(InfoCallback callback) {
  // The callback is replaced, not added, and stays set after the answer: later claims call it too,
  // through OnFetchInfo. A null answer neither calls it nor touches data.
  main_ui_callback = std::move(callback);
  engine::Ref<InviteController> self(this);
  ApiManager::InviteInfo([self](std::shared_ptr<InviteInfoBean> info) {
    if (self && info) self->OnFetchInfo(std::move(info));
  });
  InviteRHistory(nullptr);
  InviteCHistory(nullptr);
}

// Sorts the invitees of a new record: active values 1, 0, 1 plus one unregistered friend give two
// entries in invite_success and two in invite_ing, the unregistered one last. A null info empties
// both lists.
void InviteController::OnFetchInfo(std::shared_ptr<InviteInfoBean> info) {
  data = info;
  invite_success.clear();
  invite_ing.clear();
  if (info && info->custom_invite) {
    const CustomInviteBean& record = *info->custom_invite;
    if (record.invites) {
      for (const auto& friendBean : *record.invites) {
        if (!friendBean) continue;
        if (friendBean->active == 1) {
          invite_success.push_back(friendBean);
        } else {
          // The beans are shared with the record, so the flag set here is also seen through data.
          friendBean->not_register = false;
          invite_ing.push_back(friendBean);
        }
      }
    }
    if (record.invites_not_register) {
      for (const auto& friendBean : *record.invites_not_register) {
        if (!friendBean) continue;
        friendBean->not_register = true;
        invite_ing.push_back(friendBean);
      }
    }
  }
  // Called last, so the page reads lists that match the record.
  if (main_ui_callback) main_ui_callback(info);
}

void InviteController::TryShowInviteTips() {
  ApiManager::InviteInfo([](std::shared_ptr<InviteInfoBean> info) {
    if (!info) return;
    // Looked up when the answer arrives, since this static method has no controller to hold and
    // the page set may have changed meanwhile.
    InviteController* controller = Instance();
    if (controller == nullptr) return;
    if (UIManager* ui = UIManager::Instance()) ui->ShowInviteTips();
    controller->OnFetchInfo(std::move(info));
  });
}

void InviteController::InviteRedeem(int32_t tier, AmountCallback callback, std::function<void()> failed) {
  // The table is keyed by text, so tier 5 is looked up as "5"; a missing table or tier gives 0,
  // and the success callback still runs.
  const auto yuan = [tier](const InviteController& controller) {
    const auto* tiers = controller.GetRedeemConfig();
    if (tiers == nullptr) return 0.0f;
    const auto it = tiers->find(std::to_string(tier));
    return it != tiers->end() ? it->second : 0.0f;
  };
  ApiManager::InviteRedeem(tier, PaidAnswer(this, yuan, std::move(callback), std::move(failed)));
}

void InviteController::InviteSmallTask(const std::string& key, AmountCallback callback, std::function<void()> failed) {
  int32_t order = 0;
  try {
    // The request takes the number while the config lookup uses the text. std::stoi throws when
    // the text has no leading number or the number is out of range; then no request is sent and
    // failed runs before this method returns.
    order = std::stoi(key);
  } catch (const std::exception&) {
    engine::Log::Warning("invite: small task key {} is not a number", key);
    if (failed) failed();
    return;
  }
  const auto reward = [key](const InviteController& controller) {
    const auto task = controller.GetSmallTaskConfigByKey(key);
    return task ? task->reward : 0.0f;
  };
  ApiManager::InviteSmallTask(order, PaidAnswer(this, reward, std::move(callback), std::move(failed)));
}

void InviteController::InviteLargeTask(AmountCallback callback, std::function<void()> failed) {
  const auto reward = [](const InviteController& controller) {
    const auto task = controller.GetLargeTaskConfig();
    return task ? task->reward : 0.0f;
  };
  ApiManager::InviteLargeTask(PaidAnswer(this, reward, std::move(callback), std::move(failed)));
}

void InviteController::InviteRHistory(std::function<void(std::shared_ptr<InviteRHistoryBean>)> callback) {
  engine::Ref<InviteController> self(this);
  ApiManager::InviteRedeemHistory([self, callback](std::shared_ptr<InviteRHistoryBean> answer) {
    // The callback runs even on a null answer or after the controller is gone, and before the
    // field is updated, so it must use its argument rather than redeemHistory.
    if (callback) callback(answer);
    if (self && answer) self->redeemHistory = answer;
  });
}

void InviteController::InviteCHistory(std::function<void(std::shared_ptr<InviteCHistoryBean>)> callback) {
  engine::Ref<InviteController> self(this);
  ApiManager::InviteCashHistory([self, callback](std::shared_ptr<InviteCHistoryBean> answer) {
    if (callback) callback(answer);
    if (self && answer) self->cashHistory = answer;
  });
}

void InviteController::SendImageInvite2Wx(int scene, const std::string& path) {
  // The SDK of this build has no share request: only the phone's WeChat app takes pictures.
  engine::Log::Info("invite: sharing a picture to WeChat scene {} needs the Android build", scene);
  (void)path;
}

void InviteController::SendTextInvite2Wx(int scene, const std::string& text) {
  engine::Log::Info("invite: sharing a text to WeChat scene {} needs the Android build", scene);
  (void)text;
}

std::string InviteController::GetInviteUrl() const {
  return data && data->custom_invite ? data->custom_invite->invite_url : std::string();
}

float InviteController::GetInviteMoney() const { return data && data->custom_invite ? data->custom_invite->invite_cash : 0; }

float InviteController::GetTodayReward() const {
  return data && data->custom_invite ? data->custom_invite->invite_cash_today : 0;
}

const wire::OrderedMap<int32_t>* InviteController::GetRedeemData() const {
  if (!data || !data->custom_invite || !data->custom_invite->redeem_chance) return nullptr;
  // The pointer reaches into the current record and is good only while that record lives; callers
  // must not keep it past the next OnFetchInfo.
  return &*data->custom_invite->redeem_chance;
}

int32_t InviteController::GetLargeTaskStatus() const {
  return data && data->custom_invite ? data->custom_invite->task_claim_large : 0;
}

std::tuple<int32_t, int32_t, float> InviteController::GetLargeTaskProcess() const {
  const int32_t successes = data && data->custom_invite ? data->custom_invite->invite_success : 0;
  const auto task = GetLargeTaskConfig();
  // The cast drops the fraction: a target of 3.9 reads as 3.
  return {successes, task ? static_cast<int32_t>(task->target) : 0, task ? task->reward : 0.0f};
}

std::shared_ptr<InviteTaskBean> InviteController::GetSmallTaskConfigByKey(const std::string& key) const {
  if (!config || !config->small_task) return nullptr;
  auto it = config->small_task->find(key);
  return it == config->small_task->end() ? nullptr : it->second;
}

std::shared_ptr<InviteTaskBean> InviteController::GetLargeTaskConfig() const { return config ? config->large_task : nullptr; }

const wire::OrderedMap<float>* InviteController::GetRedeemConfig() const {
  return config && config->redeem ? &*config->redeem : nullptr;
}

std::shared_ptr<InviteFriendsBean> InviteController::GetFriendsNameByID(const std::string& id) const {
  if (!data || !data->custom_invite || !data->custom_invite->invites) return nullptr;
  // Searches the registered invitees; friends listed in invites_not_register are not found here.
  for (const auto& friendBean : *data->custom_invite->invites) {
    if (friendBean && friendBean->user_id == id) return friendBean;
  }
  return nullptr;
}

std::string InviteController::ConvertUtcTime2LocalTime(const std::string& text) {
  if (text.empty()) return "";
  const auto seconds = ParseUtc(text);
  // A time the server wrote in some other shape shows as nothing rather than as a wrong date.
  if (!seconds) return "";
  return TimeUtils::GetTimestampFormat(*seconds, "yyyy-MM-dd HH:mm:ss");
}

std::string InviteController::GetOneUserName() {
  const auto& list = names();
  // list.size() is one past the last index, so this relies on Range leaving out its upper bound.
  const std::string& name = list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
  // The first character, whole: the names are UTF-8.
  size_t length = 1;
  // Where char is signed, a lead byte would be negative without the cast and miss the thresholds
  // below. A lead byte of 0xE6 falls in the 0xE0 case, so three bytes are kept and the result is
  // one character plus "xxx".
  const auto lead = static_cast<unsigned char>(name[0]);
  if (lead >= 0xF0) length = 4;
  else if (lead >= 0xE0) length = 3;
  else if (lead >= 0xC0) length = 2;
  return name.substr(0, length) + "xxx";
}

}  // namespace Com::Invite
