// A ranking row as the ranking pages draw it from the layout's row: medal or place, what the
// place earns from the day's reward table, the day's wording, the player's own row, a row
// without a table hidden and shown again when its cell is reused, and names shown as typed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/activities/invite_rank_item.h"
#include "client/activities/invite_rank_panel.h"
#include "client/activities/rank_chat_layouts.h"
#include "client/net/wire/digest.h"
#include "client/net/wire/json_interface.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/ui/image.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "tests/client/ui/client_ui_fixture.h"

namespace {

using namespace InviteRank;

// The default rules' reward tables.
constexpr const char* kConfig = R"({
  "invite": [{"rank": [1, 1], "amount": 50}, {"rank": [2, 3], "amount": 20}, {"rank": [4, 10], "amount": 5},
             {"rank": [11, 300], "amount": 0.5}],
  "point": [{"rank": [1, 1], "amount": 30}, {"rank": [2, 3], "amount": 10}, {"rank": [4, 10], "amount": 3},
            {"rank": [11, 500], "amount": 0.3}, {"rank": [7]}]})";

// The place is text, as the model holds it, so an empty or unreadable one can be passed too. The
// avatar address is left unset unless a test fills it in.
std::shared_ptr<InviteRankItemModel> Entry(const std::string& rank, double score, const std::string& name = "小明") {
  auto e = std::make_shared<InviteRankItemModel>();
  e->rank = rank;
  e->score = score;
  e->nickname = name;
  return e;
}

// The row under test is a copy of the one the ranking page uses for its table, so the links from
// its fields to the layout's objects are tested along with the drawing code.
class InviteRankItemTest : public clientuitest::ClientUIFixture {
 protected:
  void SetUp() override {
    ClientUIFixture::SetUp();
    RankChatLayouts::Build(root, manager);
    config = JsonInterface::ToObject<InviteRankConfig>(kConfig);
    ASSERT_TRUE(config);
    auto* page = dynamic_cast<InviteRankPanel*>(manager->GetPanel("inviteRank"));
    ASSERT_TRUE(page && page->item);
    // The copy hangs under the root and not in the page's table, so nothing but the test fills it.
    // It is switched on explicitly, so the checks do not depend on whether the page keeps its
    // original hidden.
    row = engine::Instantiate(page->item.Get(), root->transform())->GetComponent<InviteRankItem>();
    row->gameObject()->SetActive(true);
  }

  // Folds missing and hidden into one "-", so the case tables can state that a text must not show.
  // The text a hidden object still holds from an earlier row does not count.
  static std::string Shown(const engine::Ref<engine::Text>& t) { return t && t->gameObject()->activeSelf() ? t->text() : "-"; }
  // Names the medal by its sprite, with "-" when the image is missing, hidden or without a sprite.
  std::string Medal() const {
    return row->rank_img && row->rank_img->gameObject()->activeSelf() && row->rank_img->sprite()
               ? row->rank_img->sprite()->name
               : "-";
  }

  std::shared_ptr<InviteRankConfig> config;
  InviteRankItem* row = nullptr;
};

// One row object draws all the cases in turn, as a reused table cell does, so anything left from
// the case before shows up as a failure: place 4 right after place 3 must lose the medal.
TEST_F(InviteRankItemTest, RowTextsByPlaceOnBothTabs) {
  struct Case {
    int32_t type;
    const char* rank;
    const char* rankText;  // "-" hidden
    const char* medal;
    const char* rewardDesc;
    const char* reward;
  };
  // The limits differ by tab. Place 301 lies past the lucky table's last range, which ends at 300,
  // so no amount shows, while the point table runs to 500 and still pays 0.3. At 501 both tabs
  // give up the number and show their own limit with a plus.
  const Case cases[] = {
      {kLucky, "1", "-", "rank_medal_1", "预计获得", "50元"},
      {kLucky, "3", "-", "rank_medal_3", "预计获得", "20元"},
      {kLucky, "4", "4", "-", "预计获得", "5元"},
      {kLucky, "300", "300", "-", "预计获得", "0.5元"},
      {kLucky, "301", "301", "-", "预计获得", "-"},
      {kLucky, "501", "300+", "-", "暂无奖励", "-"},
      {kPoint, "1", "-", "rank_medal_1", "预计获得", "30元"},
      {kPoint, "3", "-", "rank_medal_3", "预计获得", "10元"},
      {kPoint, "4", "4", "-", "预计获得", "3元"},
      {kPoint, "300", "300", "-", "预计获得", "0.3元"},
      {kPoint, "301", "301", "-", "预计获得", "0.3元"},
      {kPoint, "501", "500+", "-", "暂无奖励", "-"},
      // A range without both ends is skipped, not read past its end.
      {kPoint, "7", "7", "-", "预计获得", "3元"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type == kLucky ? "lucky " : "point ") + c.rank);
    row->SetContent(Entry(c.rank, 12), true, c.type, config.get(), false);
    EXPECT_FALSE(row->hidden());
    EXPECT_EQ(Shown(row->rank), c.rankText);
    EXPECT_EQ(Medal(), c.medal);
    EXPECT_EQ(Shown(row->reward_desc), c.rewardDesc);
    EXPECT_EQ(Shown(row->reward), c.reward);
    EXPECT_EQ(Shown(row->name_txt), "小明");
    EXPECT_EQ(Shown(row->desc_txt),
              std::string("今日") + (c.type == kLucky ? "幸运" : "积分") + " <color=#FE256E>12</color>");
  }
  // The second argument false turns the wording to yesterday: the reward counts as received and no
  // longer as expected. A score of 7.5 keeps its decimal, where 12 above shows none.
  row->SetContent(Entry("2", 7.5), false, kLucky, config.get(), false);
  EXPECT_EQ(Shown(row->reward_desc), "获得奖励");
  EXPECT_EQ(Shown(row->desc_txt), "昨日幸运 <color=#FE256E>7.5</color>");
  EXPECT_EQ(Medal(), "rank_medal_2");
}

// Without a readable place the row falls back as a whole: the tab's limit with a plus, a score of
// 0 even though the third entry carries 3, and the default name even though the entries carry one.
// These descriptions have two spaces before the tag, where a placed row has one.
TEST_F(InviteRankItemTest, ARowWithoutAPlaceShowsNoneYetAndTheDefaultName) {
  struct Case {
    const char* name;
    std::shared_ptr<InviteRankItemModel> entry;
    int32_t type;
    const char* rankText;
    const char* desc;
  };
  const Case cases[] = {
      {"no entry", nullptr, kLucky, "300+", "今日幸运  <color=#FE256E>0</color>"},
      {"no place", Entry("", 0), kPoint, "500+", "今日积分  <color=#FE256E>0</color>"},
      {"unreadable place", Entry("first", 3), kPoint, "500+", "今日积分  <color=#FE256E>0</color>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    row->SetContent(Entry("1", 5), true, c.type, config.get(), false);  // a medal row first
    row->SetContent(c.entry, true, c.type, config.get(), true);
    EXPECT_EQ(Shown(row->rank), c.rankText);
    EXPECT_EQ(Medal(), "-");
    EXPECT_EQ(Shown(row->reward_desc), "暂无奖励");
    EXPECT_EQ(Shown(row->reward), "-");
    EXPECT_EQ(Shown(row->desc_txt), c.desc);
    EXPECT_EQ(Shown(row->name_txt), "游客");
  }
}

// A missing table hides the row's parts one by one and sets hidden(), while the object itself
// stays alive. The next SetContent with a table must then switch each part on again.
TEST_F(InviteRankItemTest, WithoutARewardTableTheRowIsHiddenAndComesBackWhenReused) {
  engine::Ref<InviteRankItem> ref(row);
  row->SetContent(Entry("4", 2), true, kPoint, nullptr, false);
  EXPECT_TRUE(row->hidden());
  for (const char* part : {"rank", "icon", "name_txt", "desc_txt", "reward"}) {
    EXPECT_FALSE(row->transform()->Find(part)->gameObject()->activeSelf()) << part;
  }
  // Destruction may be put off to a later step, so the reference is checked only after the scene
  // has run a little.
  StepFor(0.1);
  ASSERT_TRUE(ref) << "the cell stays for its table to reuse";
  row->SetContent(Entry("4", 2), true, kPoint, config.get(), false);
  EXPECT_FALSE(row->hidden());
  EXPECT_EQ(Shown(row->rank), "4");
  EXPECT_EQ(Shown(row->reward), "3元");
  EXPECT_TRUE(row->icon->gameObject()->activeSelf());
}

TEST_F(InviteRankItemTest, NamesShowAsTypedAndAnUnchangedAvatarIsNotLoadedAgain) {
  // Begins with a closing tag, which would end the row's own markup early if it went in unescaped.
  // Stripping the tags must give back exactly this text, so its brackets have to survive as plain
  // characters.
  const std::string name = "</color><b>大王</b>";
  auto entry = Entry("5", 1, name);
  entry->headimgurl = wire::Digest::Base64Encode("http://127.0.0.1:9/a.png");
  row->SetContent(entry, true, kPoint, config.get(), false);
  EXPECT_EQ(engine::RichText::StripTags(row->name_txt->text()), name);
  // The row remembers the address in its encoded form, as the entry gives it, and compares that to
  // decide whether the picture has changed.
  EXPECT_EQ(row->header_url, entry->headimgurl);
  ASSERT_TRUE(row->icon->sprite());
  // No step has run since the drawing, so this is the picture shown while the real one is still to
  // come.
  EXPECT_EQ(row->icon->sprite()->name, "rank_avatar_default");
  // Stands in for the downloaded picture: drawing the same address again keeps it.
  row->icon->SetSprite("rank_medal_2");
  row->SetContent(entry, true, kPoint, config.get(), false);
  EXPECT_EQ(row->icon->sprite()->name, "rank_medal_2");
  // Another address starts from the default; one that is not Base64 keeps it.
  auto other = Entry("6", 1);
  other->headimgurl = "%%% not base64";
  row->SetContent(other, true, kPoint, config.get(), false);
  EXPECT_EQ(row->icon->sprite()->name, "rank_avatar_default");
  // The address is remembered even though it cannot be decoded, so the row no longer stands for
  // the earlier entry's picture.
  EXPECT_EQ(row->header_url, other->headimgurl);
}

}  // namespace
