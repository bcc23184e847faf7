/*
 * Runs a nine-cell ticket lottery from the button press to the marked cells. A press reaches Draw,
 * which saves the outcomes already held locally, starts a repeating light and sends the request.
 * Answered records the result and stores the new balance and box. LightStep watches the loading
 * flag that Answered clears and hands over to EndLight, which marks cells from the saved outcomes.
 * They must be saved before the request goes out, since the answer updates the box data they come
 * from.
 */
#include "client/rewards/piggy_reward.h"

#include <cmath>
#include <map>
#include <utility>

#include "client/game/armature_controller.h"
#include "client/net/api_manager.h"
#include "client/net/slice_service.h"
#include "client/net/wire/answer_records.h"
#include "client/player/local_player.h"
#include "client/startup/loading_server.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/random_tool.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace {
constexpr float kOverlayDelay = 2.0f;

engine::GameObject* Child(engine::Image* cell, const char* name) {
  if (cell == nullptr) return nullptr;
  engine::Transform* found = cell->transform()->Find(name);
  return found ? found->gameObject() : nullptr;
}

template <class C>
C* ChildComponent(engine::Image* cell, const char* name) {
  engine::GameObject* go = Child(cell, name);
  return go ? go->GetComponent<C>() : nullptr;
}

std::string Chips(int64_t amount) { return std::to_string(amount) + "红包券"; }
}  // namespace

// Works on a copy and returns it unshuffled unless it holds exactly nine entries, because the
// fixed indexes below rely on that size. Null entries are tolerated and moved like the others.
std::vector<wire::Ptr<RewardInfo>> PiggyReward::Arrange(const std::vector<wire::Ptr<RewardInfo>>& configured) {
  std::vector<wire::Ptr<RewardInfo>> cells = configured;
  if (cells.size() != kCells) return cells;
  for (int i = kCells - 1; i >= 0; --i) {
    if (cells[i] && cells[i]->order == "9") {
      std::swap(cells[i], cells[kMiddle]);
      break;
    }
  }
  // The partner index runs from 5 to 8, so the middle cell is left alone. Two cells may pick the
  // same partner: if 0 and then 1 both swap with 6, cell 1 ends up with what cell 0 held, and 6
  // with what cell 1 held.
  for (int i = 0; i < kMiddle; ++i) {
    if (RandomTool::Get(0, 2) == 0) std::swap(cells[i], cells[RandomTool::Get(kMiddle + 1, kCells)]);
  }
  return cells;
}

// Each upper bound belongs to the lower picture: 200 gives 1, 201 gives 2, and anything above 500
// gives 4.
int PiggyReward::PictureIndex(float amount) {
  if (amount <= 100) return 0;
  if (amount <= 200) return 1;
  if (amount <= 300) return 2;
  if (amount <= 500) return 3;
  return 4;
}

// Clipped to the outcomes at hand, so the iterator cannot pass the end: with 12 left, a draw of
// twenty returns 12 instead of 25.
std::vector<int32_t> PiggyReward::Revealed(const std::vector<int32_t>& next, int draws) {
  const size_t n = static_cast<size_t>(draws >= 20 ? draws + 5 : draws);
  return std::vector<int32_t>(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(std::min(n, next.size())));
}

void PiggyReward::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(armature);
  for (auto& cell : items) map.Remap(cell);
  map.Remap(surplus);
  map.Remap(balance);
  map.Remap(pig);
  map.Remap(oneButton);
  map.Remap(twentyButton);
  map.Remap(closeButton);
  // The clone arranges its own cells, starts without a running light and lets its Awake add its
  // own listeners.
  rewards.clear();
  light_ = {};
  listening_ = false;
}

void PiggyReward::Awake() {
  if (listening_) return;
  listening_ = true;
  if (oneButton) oneButton->onClick.AddListener(this, &PiggyReward::OnDraw);
  if (twentyButton) twentyButton->onClick.AddListener(this, &PiggyReward::OnDraw20);
  if (closeButton) closeButton->onClick.AddListener(this, &PiggyReward::Close);
}

void PiggyReward::OnShow(const std::any& data) {
  UIBase::OnShow(data);
  Refresh();
}

void PiggyReward::OnShowAnimatorFinished() {
  UIBase::OnShowAnimatorFinished();
  if (armature) armature->StartArmature();
}

void PiggyReward::OnHideAnimatorFinished() {
  UIBase::OnHideAnimatorFinished();
  if (armature) armature->StopArmature();
}

void PiggyReward::Refresh() {
  if (surplus) surplus->SetText("当前抽奖券：" + std::to_string(LocalPlayer::GetChipsBoxKeyCount()));
  if (balance) balance->SetText(std::to_string(LocalPlayer::GetChipsBoxChips()));
  // Cells are laid out once. Later calls stop here after updating the two texts, which keeps the
  // arrangement and the marks EndLight has put on the cells.
  if (!rewards.empty()) return;
  const wire::List<wire::Ptr<RewardInfo>> configured = LocalPlayer::GetChipsBoxRewardInfos();
  if (!configured || configured->size() != kCells) {
    if (UIManager* ui = UIManager::Instance()) ui->Clear();
    return;
  }
  rewards = Arrange(*configured);
  marked_.assign(kCells, 0);
  for (size_t i = 0; i < items.size() && i < rewards.size(); ++i) {
    engine::Image* cell = items[i].Get();
    if (cell == nullptr || !rewards[i]) continue;
    // Rounding comes first so that picture, text and colour agree: 100.4 becomes 100 and takes
    // picture 0, where the raw value would take picture 1.
    const float amount = std::round(rewards[i]->amount);
    if (auto* ic = ChildComponent<engine::Image>(cell, "ic")) {
      const size_t picture = static_cast<size_t>(PictureIndex(amount));
      if (picture < sprites.size()) ic->SetSprite(sprites[picture]);
      ic->SetNativeSize();
      ic->transform()->SetLocalScale(glm::vec3(1.5f));
    }
    if (auto* text = ChildComponent<engine::Text>(cell, "Text")) {
      text->SetText(Chips(static_cast<int64_t>(amount)));
      text->transform()->SetLocalPosition(glm::vec3(0, -62, 0));
    }
    cell->SetColor(amount >= kBigPrize ? big : nor);
    if (engine::GameObject* count = Child(cell, "Count")) count->SetActive(false);
    SetMask(static_cast<int>(i), false);
  }
}

void PiggyReward::OnDraw() {
  // loading drops as soon as the answer arrives, while the light may go on to its three-second
  // minimum; both must be over before another draw.
  if (loading || LightRunning()) return;
  if (LocalPlayer::GetChipsBoxKeyCount() < 1) {
    Toast::Message("抽奖券不足");
    return;
  }
  Draw(1);
}

void PiggyReward::OnDraw20() {
  if (loading || LightRunning()) return;
  if (LocalPlayer::GetChipsBoxKeyCount() < 20) {
    Toast::Message("抽奖券不足");
    return;
  }
  Draw(20);
}

void PiggyReward::Draw(int count) {
  Refresh();
  loading = true;
  success = false;
  const wire::List<int32_t> next = LocalPlayer::GetNextChipsBoxOrder();
  revealing_ = Revealed(next ? *next : std::vector<int32_t>{}, count);
  lightStarted_ = engine::Time::realtimeSinceStartupAsDouble();
  light_ = engine::Scheduler::Current().Repeat(kLightStep, engine::TimeKind::Realtime, [this] { LightStep(); }, this);
  LoadingServer::Show(kOverlayDelay);
  // The answer may arrive after the panel is gone, so the callback holds a Ref and checks it
  // before use.
  engine::Ref<PiggyReward> self(this);
  auto answered = [self](std::shared_ptr<ChipsBoxBean> answer) {
    if (PiggyReward* panel = self.Get()) panel->Answered(answer);
  };
  auto handler = ApiManager::OnGlobalServerResponse<ChipsBoxBean>(std::move(answered), kTransferRetries);
  if (count >= 20) SliceService::ChipsBoxKey20(std::move(handler));
  else SliceService::ChipsBoxKey(std::move(handler));
}

// A null answer counts as failure: loading still ends, letting the light stop, but the stored
// balance and box stay as they were. The texts follow when EndLight calls Refresh.
void PiggyReward::Answered(const std::shared_ptr<ChipsBoxBean>& answer) {
  success = answer != nullptr;
  loading = false;
  LoadingServer::Hide();
  if (!answer) return;
  LocalPlayer::UpdateBalance(answer->balance);
  LocalPlayer::UpdateChipsBoxInfo(answer->chips_box);
}

bool PiggyReward::LightRunning() const { return light_.valid(); }

void PiggyReward::LightStep() {
  // An answer after 1.2 seconds leaves the light running until the first step at or past 3
  // seconds; one after 4.1 seconds ends it on the next step.
  if (!loading && engine::Time::realtimeSinceStartupAsDouble() - lightStarted_ >= kLightMinimum) {
    EndLight();
    return;
  }
  SetMask(last, false);
  last = RandomTool::Get(0, kCells);
  SetMask(last, true);
}

void PiggyReward::EndLight() {
  engine::Scheduler::Current().Cancel(light_);
  light_ = {};
  SetMask(last, false);
  if (success) {
    std::map<std::string, int> drawn;
    // Orders are counted as text because a reward's order is a string: 3, 9, 3 gives "3" twice and
    // "9" once, so the cell of order "3" shows 2.
    for (int32_t order : revealing_) ++drawn[std::to_string(order)];
    marked_.assign(kCells, 0);
    for (size_t i = 0; i < items.size() && i < rewards.size(); ++i) {
      if (!rewards[i]) continue;
      auto found = drawn.find(rewards[i]->order);
      if (found == drawn.end()) continue;
      marked_[i] = found->second;
      engine::Image* cell = items[i].Get();
      if (cell == nullptr) continue;
      cell->SetColor(sel);
      if (engine::GameObject* count = Child(cell, "Count")) {
        count->SetActive(true);
        if (engine::Transform* text = count->transform()->Find("Text")) {
          if (auto* words = text->gameObject()->GetComponent<engine::Text>()) words->SetText(std::to_string(found->second));
        }
      }
      FlyToPig(cell);
    }
  }
  Refresh();
}

void PiggyReward::FlyToPig(engine::Image* cell) {
  engine::GameObject* ic = Child(cell, "ic");
  if (ic == nullptr || !pig) return;
  engine::GameObject* copy = engine::Instantiate(ic, transform());
  copy->transform()->SetPosition(ic->transform()->position());
  engine::Transform* moving = copy->transform();
  engine::Ref<engine::GameObject> owned(copy);
  // Wait, flight and shrinking follow one another, 0.2 + 0.8 + 0.8 = 1.8 seconds, on unscaled
  // time. The copy is destroyed at the end if it still exists.
  engine::Tweens::Sequence()
      .AppendInterval(0.2f)
      .Append(engine::Tweens::Move(moving, pig->position(), 0.8f).SetEase(engine::Ease::Linear))
      .Append(engine::Tweens::Scale(moving, 0.2f, 0.8f).SetEase(engine::Ease::Linear))
      .OnComplete([owned] {
        if (engine::GameObject* go = owned.Get()) engine::Destroy(go);
      })
      .SetUpdate(engine::TimeKind::Unscaled)
      .SetTarget(moving);
}

// Indexes outside items are ignored, which covers both the initial -1 in last and a layout with
// fewer than nine cells.
void PiggyReward::SetMask(int cell, bool on) {
  if (cell < 0 || static_cast<size_t>(cell) >= items.size()) return;
  if (engine::GameObject* mask = Child(items[static_cast<size_t>(cell)].Get(), "Mask")) mask->SetActive(on);
}

// An unanswered claim holds the panel open; a light still running out its minimum does not.
void PiggyReward::Close() {
  if (loading) return;
  UIManager::Back(true);
}
