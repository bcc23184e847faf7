// The ranking's main page against the reference server: opened from the HUD's operation with
// the reward table fetched at start-up, today's page and the pinned own row from the server, the
// page text and paging by the first page's total, the once-a-day reward notice, and refetches
// that wait longer after each failure instead of going out at every check.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client/activities/invite_rank_api.h"
#include "client/activities/invite_rank_last_panel.h"
#include "client/activities/invite_rank_panel.h"
#include "client/activities/invite_rank_reward_panel.h"
#include "client/activities/invite_rank_tips_panel.h"
#include "client/game/game_controller.h"
#include "client/game/topbar.h"
#include "engine/storage/key_value_store.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/table_view.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

using namespace InviteRank;

class InviteRankPanelTest : public ServerSceneTest {
 protected:
  void SetUp() override {
    InviteRankApi::config_data.reset();
    InviteRankPanel::ClearCache();
    InviteRankApi::answered.clear();
    ServerSceneTest::SetUp();
  }
  void TearDown() override {
    InviteRankApi::config_data.reset();
    InviteRankPanel::ClearCache();
    ServerSceneTest::TearDown();
  }
  InviteRankPanel* Open() {
    ui->ShowInviteRank();
    EXPECT_TRUE(StepUntil([this] { return dynamic_cast<InviteRankPanel*>(ui->Top()) != nullptr; }, 10));
    auto* page = dynamic_cast<InviteRankPanel*>(ui->Top());
    EXPECT_TRUE(StepUntil([page] { return page && page->index == kPoint; }, 2)) << "the show animation ends";
    return page;
  }
  bool Settled(InviteRankPanel* page) {
    return StepUntil([page] { return page->request_num == 0; }, 10);
  }
  // A page held already, fresh for the next hour.
  static std::shared_ptr<InviteRankList> HeldPage(int32_t total, int rows) {
    auto list = std::make_shared<InviteRankList>();
    list->total = total;
    list->page = 1;
    list->expire_timestamp = std::to_string(LocalPlayer::GetTimestamp() + 3600);
    list->list.emplace();
    for (int i = 0; i < rows; ++i) {
      auto e = std::make_shared<InviteRankItemModel>();
      e->rank = std::to_string(i + 1);
      e->score = 10 - i;
      list->list->push_back(e);
    }
    return list;
  }
  std::map<std::string, int32_t>& answered = InviteRankApi::answered;
};

TEST_F(InviteRankPanelTest, OpensWithTheRewardTableAndShowsTodaysPageWithTheOwnRowPinned) {
  InviteRankPanel* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(InviteRankApi::config_data && InviteRankApi::config_data->point);
  EXPECT_EQ(InviteRankApi::config_data->point->size(), 4u) << "the rules' table";
  ASSERT_TRUE(Settled(page));
  EXPECT_EQ(answered["api/custom_rank/configs"], 1);
  EXPECT_EQ(answered["api/custom_rank/info"], 1);
  EXPECT_EQ(answered["api/custom_rank/list"], 1);
  auto held = InviteRankPanel::scoreCache.at(1);
  ASSERT_TRUE(held && held->list);
  EXPECT_EQ(page->RowCount(), static_cast<int>(held->list->size()));
  EXPECT_EQ(page->page_txt->text(), std::to_string(std::min(1, page->TotalPages())) + "/" + std::to_string(page->TotalPages()));
  ASSERT_TRUE(InviteRankPanel::mineInfo && page->mine);
  // The player has cleared no level today: its pinned row has no place yet.
  EXPECT_EQ(page->mine->rank->text(), "500+");
  EXPECT_EQ(page->mine->reward_desc->text(), "暂无奖励");

  // The server's copy holds for 60 s: checks every 3 s send nothing until it has expired.
  StepFor(30);
  EXPECT_EQ(answered["api/custom_rank/list"], 1);
  StepFor(40);
  ASSERT_TRUE(Settled(page));
  EXPECT_EQ(answered["api/custom_rank/list"], 2);
  EXPECT_EQ(answered["api/custom_rank/info"], 2);

  // The lucky tab asks for its own page; the reward table is not fetched again on reopening.
  page->SelectTab(kLucky);
  ASSERT_TRUE(Settled(page));
  EXPECT_EQ(answered["api/custom_rank/list"], 3);
  EXPECT_EQ(page->mine->rank->text(), "300+");
  UIManager::Back(false);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(answered["api/custom_rank/configs"], 1);
}

TEST_F(InviteRankPanelTest, TheHudsRankingButtonOpensThePage) {
  Topbar* hud = GameController::GetTopbar();
  ASSERT_NE(hud, nullptr);
  StepFor(0.1);  // the HUD connects its entries when it starts
  engine::Button* button = nullptr;
  for (auto& [field, entry] : hud->entries)
    if (field == "inviteRank") button = entry.Get();
  ASSERT_NE(button, nullptr) << "the HUD has a ranking entry";
  EXPECT_EQ(button->gameObject()->GetComponent<engine::Image>()->sprite()->name, "icon_rank");
  button->onClick.Invoke();
  ASSERT_TRUE(StepUntil([this] { return dynamic_cast<InviteRankPanel*>(ui->Top()) != nullptr; }, 10));
}

TEST_F(InviteRankPanelTest, PagesFollowTheFirstPagesTotal) {
  InviteRankPanel::scoreCache[1] = HeldPage(250, 3);
  InviteRankPanel::mineInfo = std::make_shared<InviteRankInfo>();
  InviteRankPanel* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Settled(page));
  EXPECT_EQ(page->page_txt->text(), "1/3");
  EXPECT_EQ(page->tableView->visibleCells().size(), 3u) << "every row of a short page shows";
  // The layout's paging buttons, as a player taps them.
  auto tap = [page](const char* path) {
    engine::Transform* t = page->transform()->Find(path);
    ASSERT_NE(t, nullptr) << path;
    t->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
  };
  const char* forward[] = {"2/3", "3/3", "3/3"};
  for (const char* text : forward) {
    tap("bottom/btn_r");
    ASSERT_TRUE(Settled(page));
    EXPECT_EQ(page->page_txt->text(), text);
  }
  EXPECT_EQ(page->score_page, 3) << "next stops at the last page";
  for (int i = 0; i < 3; ++i) tap("bottom/btn_l");
  EXPECT_EQ(page->score_page, 1);
  EXPECT_EQ(page->page_txt->text(), "1/3");
  // The lucky tab keeps a page of its own; coming back finds the point tab where it was.
  tap("content/tab_r");
  EXPECT_EQ(page->index, kLucky);
  EXPECT_EQ(page->lucky_page, 1);
  ASSERT_TRUE(Settled(page));
  tap("content/tab_l");
  EXPECT_EQ(page->page_txt->text(), "1/3");
  tap("header/btn_back");
  StepFor(1);
  EXPECT_EQ(ui->Top(), nullptr);
}

TEST_F(InviteRankPanelTest, YesterdaysPageAndTheRewardTableOpenFromTheMainPage) {
  InviteRankPanel* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Settled(page));
  auto tap = [this](const char* path) {
    engine::Transform* t = ui->Top()->transform()->Find(path);
    ASSERT_NE(t, nullptr) << path;
    t->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
    StepFor(0.6);
  };
  const int lists = answered["api/custom_rank/list"];
  tap("bottom/btn_rank");
  auto* last = dynamic_cast<InviteRankLastPanel*>(ui->Top());
  ASSERT_NE(last, nullptr);
  ASSERT_TRUE(StepUntil([last] { return last->scoreCache.count(1) > 0; }, 10)) << "yesterday's first page";
  EXPECT_EQ(answered["api/custom_rank/list"], lists + 1);
  EXPECT_EQ(last->page_txt->text(), "0/0") << "nobody cleared a level yesterday";
  tap("img_bg/tab_r");
  ASSERT_TRUE(StepUntil([last] { return last->luckyCache.count(1) > 0; }, 10));
  tap("img_bg/tab_l");
  StepFor(1);
  EXPECT_EQ(answered["api/custom_rank/list"], lists + 2) << "a page held is not asked again";
  tap("img_bg/btn_close");
  ASSERT_EQ(ui->Top(), page);

  tap("header/btn_info");
  auto* table = dynamic_cast<InviteRankRewardPanel*>(ui->Top());
  ASSERT_NE(table, nullptr);
  auto rows = [table] {
    std::vector<std::string> out;
    for (int i = 0; i < table->content->childCount(); ++i) {
      engine::GameObject* row = table->content->GetChild(i)->gameObject();
      if (!row->activeSelf()) continue;
      out.push_back(row->transform()->Find("rank")->gameObject()->GetComponent<engine::Text>()->text() + " " +
                    row->transform()->Find("reward")->gameObject()->GetComponent<engine::Text>()->text());
    }
    return out;
  };
  EXPECT_EQ(rows(), (std::vector<std::string>{"第1名 30元", "第2-3名 10元", "第4-10名 3元", "第11-500名 0.3元"}));
  tap("img_bg/tab_r");
  EXPECT_EQ(rows(), (std::vector<std::string>{"第1名 50元", "第2-3名 20元", "第4-10名 5元", "第11-300名 0.5元"}));
  tap("img_bg/btn_close");
  EXPECT_EQ(ui->Top(), page);
}

TEST_F(InviteRankPanelTest, YesterdaysRewardIsToldOnceADayAndNotAtAllWhenNothingWasEarned) {
  struct Case {
    const char* invite;  // yesterday's places
    const char* point;
    const char* notice;  // "" for none
  };
  const Case cases[] = {{"1", "", "+500,000"}, {"2", "4", "+230,000"}, {"", "501", ""}, {"301", "", ""}};
  InviteRankApi::UpdateInviteRankConfig(nullptr);
  ASSERT_TRUE(StepUntil([] { return InviteRankApi::config_data != nullptr; }, 10));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.invite) + "/" + c.point);
    engine::KeyValueStore::Instance().SetInt(InviteRankPanel::TipsKey(), 0);
    for (int showing = 0; showing < 2; ++showing) {
      auto info = std::make_shared<InviteRankInfo>();
      info->custom_rank = std::make_shared<InviteRankMine>();
      info->custom_rank->yesterday = std::make_shared<InviteRankDay>();
      info->custom_rank->yesterday->invite = std::make_shared<InviteRankItemModel>();
      info->custom_rank->yesterday->invite->rank = c.invite;
      info->custom_rank->yesterday->point = std::make_shared<InviteRankItemModel>();
      info->custom_rank->yesterday->point->rank = c.point;
      InviteRankPanel::mineInfo = info;
      InviteRankPanel* page = Open();
      ASSERT_NE(page, nullptr);
      auto* tips = dynamic_cast<InviteRankTipsPanel*>(ui->Top());
      if (*c.notice && showing == 0) {
        ASSERT_NE(tips, nullptr) << "the notice opens over the page";
        EXPECT_EQ(tips->reward->text(), c.notice);
        StepFor(0.5);
        tips->transform()->Find("img_bg/Button")->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
        StepFor(0.5);
        EXPECT_EQ(ui->Top(), page) << "its button closes the notice";
      } else {
        EXPECT_EQ(tips, nullptr);
      }
      EXPECT_EQ(engine::KeyValueStore::Instance().GetInt(InviteRankPanel::TipsKey()), *c.notice ? 1 : 0);
      ASSERT_TRUE(Settled(page));
      // Left on the other tab, so the next showing selects the point tab and draws afresh.
      page->SelectTab(kLucky);
      ASSERT_TRUE(Settled(page));
      EXPECT_EQ(ui->Top(), page) << "no second notice";
      ui->Clear();
      StepFor(0.5);
    }
  }
}

// Another page than the server serves fails every time; the page keeps its counter right and
// waits 6, 12, 24, then 48 s between tries instead of asking at every 3 s check.
TEST_F(InviteRankPanelTest, FailedFetchesWaitLongerEachTime) {
  InviteRankPanel* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Settled(page));
  const int before = answered["api/custom_rank/info"];
  page->score_page = 200000;
  page->ReloadTable();
  page->LoadCheck();
  ASSERT_TRUE(Settled(page));
  EXPECT_EQ(page->RowCount(), 0);
  EXPECT_EQ(page->backoff(), InviteRankPanel::kFirstBackoff);
  EXPECT_EQ(InviteRankPanel::scoreCache.count(200000), 0u) << "a failed page is not held";
  StepFor(90);
  ASSERT_TRUE(Settled(page));
  // Tries at 0, ~6, ~18, ~42 and ~90 s: five, where a check every 3 s would have made thirty.
  const int tries = answered["api/custom_rank/info"] - before;
  EXPECT_GE(tries, 4);
  EXPECT_LE(tries, 5);
  EXPECT_EQ(page->backoff(), std::min(InviteRankPanel::kMaxBackoff, InviteRankPanel::kFirstBackoff * (1 << (tries - 1))));
  EXPECT_EQ(page->request_num, 0);
}

}  // namespace
