/*
 * Builds one large login reply as records in memory and turns it into JSON text for the wire
 * benchmarks to decode and write again. The player's data is filled in first, one side record
 * after another, then placed in the server's envelope with a code, time, events and notifications.
 * Side records are pointers and most lists and maps are optional, so each is created before
 * anything is stored in it. Values are constants or follow from a loop index, with no clock or
 * random source, so repeated calls build the same content.
 */
#include "bench/net_wire/login_fixture.h"

#include "client/net/wire/json_interface.h"
#include "client/net/wire/records.h"

namespace bench_wire {

std::string MakeLoginAnswer() {
  auto login = std::make_shared<LoginBean>();
  // Larger than 32 bits can hold, so the reply includes an integer that needs 64.
  login->user_id = 1234567890123;
  // Comes to 146 characters: 15 with the user id, 120 of filler and 11 with the time.
  login->authorization = "u1234567890123_" + std::string(120, 'k') + "_1766460000";
  login->country = "CN";
  login->country_code = 86;
  login->date = 20261223;
  login->verification_check = 987654321;
  login->abtest_tags.emplace();
  // Values cycle through A to F, so each letter appears 25 times among the 150 tags.
  for (int i = 0; i < 150; ++i) (*login->abtest_tags)["test_name_" + std::to_string(i)] = std::string(1, 'A' + i % 6);

  login->balance = std::make_shared<Balance>();
  login->balance->chips = 123456;
  login->balance->rp_normal = 300;
  login->balance->rp_large = 3000;
  login->balance->video_ad_chance = 45;
  login->balance->recent_worth = 0.0123f;
  auto ad2chips = std::make_shared<Ad2Chips>();
  // Loops over the addresses of the two fields, so assigning through rpf gives each its own record
  // with equal contents.
  for (auto* rpf : {&ad2chips->rpf_large, &ad2chips->rpf_normal}) {
    *rpf = std::make_shared<RpfBean>();
    (*rpf)->type = "float";
    (*rpf)->value = 100;
    (*rpf)->switchs = std::make_shared<RpfSwitch>();
    (*rpf)->switchs->target = "worth";
    (*rpf)->switchs->operation = ">=";
    (*rpf)->switchs->options.emplace();
    // Twelve pairs rising in even steps, from {0, 1} at i = 0 to {0.055, 3.75} at i = 11.
    for (int i = 0; i < 12; ++i) (*rpf)->switchs->options->push_back({0.005f * i, 1.0f + 0.25f * i});
  }
  ad2chips->ad_level = 2;
  ad2chips->ad_judge_level = 3;
  login->balance->ad2chips = ad2chips;

  login->life = std::make_shared<LifeBean>();
  login->life->timestamp = 1766460000;
  login->life->extra = 2;
  login->life->ad_remain = 5;

  login->game = std::make_shared<Game>();
  login->game->position = 12;
  // Equals the length of orders filled below; change the two together. The count of 500 in
  // fixities matches its own list in the same way.
  login->game->count = 1400;
  login->game->level = 321;
  login->game->start = 1;
  login->game->orders.emplace();
  login->game->rp_normal.emplace();
  login->game->rp_large.emplace();
  for (int i = 0; i < 1400; ++i) login->game->orders->push_back(1 + i % 37);
  // 37 shares no factor with 500, so the values run through all of 300 to 799 before repeating; i
  // = 14 gives 318.
  for (int i = 0; i < 1400; ++i) login->game->rp_normal->push_back(300 + (i * 37) % 500);
  // Stays within 3000 to 4999 with no repeats among the 400 entries; i = 22 gives 3002.
  for (int i = 0; i < 400; ++i) login->game->rp_large->push_back(3000 + (i * 91) % 2000);
  login->game->rp_score = std::make_shared<Score>();
  login->game->rp_score->level = 3;
  login->game->rp_score->value = 4200;
  login->game->rp_score->target = 10000;
  login->game->fixities = std::make_shared<Fixed>();
  login->game->fixities->count = 500;
  login->game->fixities->orders.emplace();
  for (int i = 0; i < 500; ++i) login->game->fixities->orders->push_back(1 + i % 11);

  login->sign = std::make_shared<SignBean>();
  login->sign->orders.emplace();
  for (int i = 0; i < 30; ++i) login->sign->orders->push_back(i + 1);
  login->sign->sign_chance = 1;
  login->cash = std::make_shared<CashBean>();
  login->cash->count.emplace();
  // Gives 141 entries. The ids become text because JSON object keys are strings.
  for (int id = 499; id < 640; ++id) (*login->cash->count)[std::to_string(id)] = id % 3;
  login->cash->user_worth = 1.25f;
  login->redeem = std::make_shared<RedeemBean>();
  login->redeem->cash = "0.30";
  login->redeem->items.emplace();
  for (int i = 1003; i <= 1019; ++i) (*login->redeem->items)[std::to_string(i)] = i % 4;
  login->weixin = std::make_shared<Weixin>();
  login->weixin->nickname = "切切乐玩家";
  login->weixin->headimgurl = "https://thirdwx.qlogo.cn/mmopen/vi_32/" + std::string(96, 'Q') + "/132";
  login->weixin->unionid = std::string(28, 'o');
  // This record is present but keeps its default field values, as online_small does below.
  login->rp_offline_normal = std::make_shared<RpOfflineNormal>();
  login->chips_box = std::make_shared<ChipsBoxInfo>();
  login->chips_box->next_reward = std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9};
  login->online_small = std::make_shared<OnlineSmall>();
  login->task = std::make_shared<TaskInfo>();
  login->task->progress = std::make_shared<TaskProgress>();
  for (auto* p : {&login->task->progress->sign, &login->task->progress->ad, &login->task->progress->ingot,
                  &login->task->progress->spin}) {
    *p = std::make_shared<TaskProgressInfo>();
    (*p)->target = 10;
  }
  // The parentheses matter: they make twenty zeros, while braces would make a list of two
  // elements, 20 and 0.
  login->task->redeemed = std::vector<int32_t>(20, 0);

  ServerBean<LoginBean> bean;
  bean.code = 0;
  bean.time = 1766460000;
  bean.message = "success";
  bean.data = login;
  bean.events = std::vector<std::string>{"login_success", "day_1"};
  bean.notification.emplace();
  auto verification = std::make_shared<NotificationBean>();
  verification->name = "verification_check";
  // The same number as verification_check in the login data, here as text.
  verification->value = "987654321";
  bean.notification->push_back(verification);
  auto chipsBox = std::make_shared<NotificationBean>();
  chipsBox->name = "chips_box";
  // The value is a string that itself holds JSON, so its quotes have to be escaped when the reply
  // is written.
  chipsBox->value = R"({"chips":1200,"key_count":2,"chance":1,"next_reward":[1,2,3]})";
  bean.notification->push_back(chipsBox);
  return JsonInterface::ToString(bean);
}

}  // namespace bench_wire
