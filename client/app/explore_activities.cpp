#include "client/app/explore_activities.h"

#include <memory>

#include "client/activities/blind_box_panel.h"
#include "client/activities/blind_box_reward_panel.h"
#include "client/activities/seckill_panel.h"
#include "client/player/local_player.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"

namespace {

// Game seconds a video with its claim, or the boxes' animation, may take.
constexpr double kClaimSeconds = 40.0;
// Game seconds to wait for a registered round to start: rounds start on the hour, so only a
// server whose rules make them short is waited for.
constexpr double kRoundWait = 300.0;

using Count = std::function<void(const std::string&)>;

void Done() {
  if (UIManager* now = UIManager::Instance()) now->Clear();
}

void OpenBlindBox(const Explorer::Stepper& step, const Count& count) {
  UIManager* ui = UIManager::Instance();
  auto* panel = Explorer::Panel<BlinkBox::BlindBoxPanel>(ui, "blindboxPanel");
  if (panel == nullptr) return;
  engine::Ref<BlinkBox::BlindBoxPanel> ref(panel);
  ui->Clear();
  ui->ShowBlindBox();
  const auto stored = ref->blindBoxInfo;
  step([ref] { return !ref || !ref->loading; }, kClaimSeconds);
  if (!ref || !ref->blindBoxInfo) return Done();
  if (ref->blindBoxInfo != stored) count("api/custom_mystery/info");

  const int32_t life = ref->blindBoxInfo->life;
  if (life > 0) {
    ref->OnClickOpen();
    // No video came (none ready, or today's allowance spent): no opening this time.
    if (step([ref] { return !ref || ref->loading; }, kClaimSeconds) &&
        step([ref] { return !ref || (!ref->loading && !ref->playing); }, kClaimSeconds) && ref &&
        ref->blindBoxInfo && ref->blindBoxInfo->life < life) {
      count("api/custom_mystery/claim");
    }
    // The prize's panel sits on top: back to the box, which asks for its record again.
    if (UIManager* now = UIManager::Instance(); now && ref && !now->IsTop(ref.Get())) UIManager::Back(false);
    step([ref] { return !ref || !ref->loading; }, kClaimSeconds);
  }

  auto* history = Explorer::Panel<BlinkBox::BlindBoxRewardPanel>(ui, "blindboxRewardPanel");
  if (history != nullptr && ref) {
    engine::Ref<BlinkBox::BlindBoxRewardPanel> list(history);
    const int32_t before = list->answers;
    ref->OnClickList();
    if (step([list, before] { return !list || list->answers > before; }, kClaimSeconds)) count("api/custom_mystery/history");
  }
  Done();
}

void JoinSeckill(const Explorer::Stepper& step, const Count& count) {
  UIManager* ui = UIManager::Instance();
  auto* panel = Explorer::Panel<CustomSeckill::SeckillPanel>(ui, "seckillPanel");
  if (panel == nullptr) return;
  engine::Ref<CustomSeckill::SeckillPanel> ref(panel);
  ui->Clear();
  const auto stored = LocalPlayer::GetCustomSeckillInfo();
  ui->ShowSeckill();
  // Switched off, the server answers no record and the panel closes itself.
  step([ref, stored] {
    return !ref || !ref->gameObject()->activeInHierarchy() || LocalPlayer::GetCustomSeckillInfo() != stored;
  }, kClaimSeconds);
  const auto info = LocalPlayer::GetCustomSeckillInfo();
  if (!info || info == stored || !ref || !ref->behaviour) return Done();
  count("api/custom_seckill/info");
  engine::Ref<CustomSeckill::SeckillBehaviour> view = ref->behaviour;

  if (!view->info || !view->info->my || view->info->my->round == 0) {
    if (!view->register_ || !view->register_->activeSelf() || !view->info || view->info->life <= 0) return Done();
    view->OnRegisterClicked();
    step([view] { return !view || (view->info && view->info->my && view->info->my->round != 0); }, kClaimSeconds);
    if (!view || !view->info || !view->info->my || view->info->my->round == 0) return Done();
    count("api/custom_seckill/register");
  }

  const int64_t start = view->info->my->end_timestamp;
  if (!step([start] { return LocalPlayer::GetTimestamp() >= start + 1; }, kRoundWait)) return Done();
  // The second refresh runs once a second; let it see the round start.
  step([view] { return !view || !view->seckillStarted || view->seckillStarted->activeSelf(); }, 3.0);
  if (!view) return Done();
  view->OnGrab(1);
  if (step([view] { return !view || (view->result && view->result->activeSelf()); }, kClaimSeconds) && view) {
    count("api/custom_seckill/claim");
  }
  Done();
}

}  // namespace

void ExploreActivities(const Explorer::Stepper& step, const Count& count) {
  OpenBlindBox(step, count);
  JoinSeckill(step, count);
}
