#include "client/game/topbar.h"

#include "engine/anim/skeleton_animation.h"

#include <algorithm>
#include <cmath>

#include "client/config/collection_type.h"
#include "client/config/config_manager.h"
#include "client/config/sprite_manager.h"
#include "client/game/game_controller.h"
#include "client/game/red_packet.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/startup/loading_server.h"
#include "client/startup/sdk_manager.h"
#include "client/ui/messenger.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "client/util/time_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

engine::Text* ChildText(engine::GameObject* go, const char* path) {
  engine::Transform* t = go ? go->transform()->Find(path) : nullptr;
  return t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }

glm::vec4 Colour(int r, int g, int b) { return RedPacket::Colour(r, g, b); }

engine::Ref<engine::GameObject> Copy(const engine::Ref<engine::GameObject>& model) {
  if (!model) return {};
  engine::GameObject* copy = engine::Instantiate(model.Get(), model->transform()->parent());
  copy->SetActive(false);
  return engine::Ref<engine::GameObject>(copy);
}

void Release(engine::Ref<engine::GameObject> go) {
  if (go) engine::Destroy(go.Get());
}

}  // namespace

float Topbar::ScoreBarWidth(int64_t score, int64_t target) {
  if (score <= 0) return 0.0f;
  // A target of 0 (no score packet configured) reads as reached rather than dividing by it.
  if (target <= 0) return kBarMax;
  const double w = std::floor(static_cast<double>(score) * kBarSpan / static_cast<double>(target)) + kBarStart;
  return static_cast<float>(std::min(w, static_cast<double>(kBarMax)));
}

void Topbar::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  for (auto* r : {&hit, &redeem, &moneyCanvas, &moneyTips, &cashTips, &signIn, &collections, &gainModel, &scoreTip, &lifeObj,
                  &lifeAdd, &cutGuide, &handGuide, &onlineSmall, &smallTip, &smallGray}) {
    map.Remap(*r);
  }
  for (auto* r : {&hitText, &money, &chips, &level, &tickets, &keys, &scoreCount, &life, &lifeTime, &cutText,
                  &smallTime}) {
    map.Remap(*r);
  }
  map.Remap(scorePro);
  map.Remap(cutImage);
  map.Remap(bubblePacket);
  map.Remap(scoreParent);
  for (auto& entry : entries) map.Remap(entry.second);
  // A copy makes its own pools and animations when it starts.
  moneyTipsPool_.reset();
  gainPool_.reset();
  scorePulse_ = engine::Tween();
  registered_ = false;
}

void Topbar::Start() {
  moneyTipsPool_ = std::make_shared<ObjectPool<engine::Ref<engine::GameObject>>>(
      [this]() { return Copy(moneyTips); }, &Release, 4);
  gainPool_ = std::make_shared<ObjectPool<engine::Ref<engine::GameObject>>>([this]() { return Copy(gainModel); },
                                                                             &Release, 3);
  if (bubblePacket) {
    normalPos = glm::vec2(bubblePacket->transform()->localPosition());
    bubblePacket->gameObject()->SetActive(false);
    if (bubbleTime <= 0) ShowBubble();
  }
  UIAdBase::Start();
  currentLevel = LocalPlayer::GetLevel();
  if (level) level->SetText("关卡 " + std::to_string(currentLevel));
  UpdateHit(0);
  RefreshSignIn();
  guideTime = 3;
  RefreshLife();
  if (hit) hit->SetActive(false);

  bool popped = false;
  if (first) {
    first = false;
    popped = PopStep(0);
  }
  SetActive(lifeObj, !LocalPlayer::IsLifeRemove());
  UIManager* ui = GameController::GetUIManager();
  if (!popped && !Player::IsGuide(3) && LocalPlayer::GetChips() >= 3000 && ui && ui->GetPanel("guidePanel")) {
    Player::SetGuide(3);
    ui->ShowGuide();
  }
  Messenger::Register(LocalPlayer::kAutoCutChanged, this, &Topbar::RefreshAutoCut);
  registered_ = true;
  // Entries of activities this scene cannot open stay hidden.
  for (auto& [field, button] : entries) {
    if (!button) continue;
    bool enabled = ui != nullptr && ui->GetPanel(field) != nullptr;
    if (field == "seckillPanel") enabled = enabled && LocalPlayer::IsSeckillEnable();
    if (field == "blindboxPanel") enabled = enabled && LocalPlayer::IsMysteryEnable();
    if (field == "inviteNewPanel") enabled = enabled && LocalPlayer::IsInviteEnable();
    button->gameObject()->SetActive(enabled);
    const std::string target = field;
    button->onClick.AddListener([this, target]() { OpenEntry(target); });
  }
  BindButtons();
  RefreshAutoCut();
  RefreshCollections();
}

void Topbar::BindButtons() {
  auto bind = [this](engine::Component* on, void (Topbar::*handler)()) {
    if (auto* button = on ? on->GetComponent<engine::Button>() : nullptr) button->onClick.AddListener(this, handler);
  };
  bind(scoreParent.Get(), &Topbar::OnScoreClicked);
  bind(bubblePacket.Get(), &Topbar::OnBubbleClick);
  bind(cutImage.Get(), &Topbar::AutoCut);
  if (lifeAdd) bind(lifeAdd->transform(), &Topbar::OnLobbyLifeAdd);
  if (onlineSmall) bind(onlineSmall->transform(), &Topbar::OnSmallTarget);
}

void Topbar::OnDestroy() {
  UIAdBase::OnDestroy();
  if (registered_) Messenger::UnRegister(LocalPlayer::kAutoCutChanged, this, &Topbar::RefreshAutoCut);
  registered_ = false;
}

void Topbar::OnApplicationFocus(bool hasFocus) {
  if (hasFocus) GameController::PauseBecauseAd(false);
}

bool Topbar::PopStep(int32_t step) {
  UIManager* ui = GameController::GetUIManager();
  if (ui == nullptr) return false;
  for (int32_t k = step;; ++k) {
    const UIBase* before = ui->Top();
    if (k == 0) {
      if (LocalPlayer::HasChipsBoxChance()) ui->ShowPiggy();
    } else if (k == 1) {
      if (LocalPlayer::HasOffline()) {
        ui->ShowLuckyBag();
      } else {
        LocalPlayer::UpdateRpOfflineNormal(nullptr);
      }
    } else if (k == 2) {
      if (Player::GetInvite() <= 2 && ui->GetPanel("inviteTipsPanel") != nullptr) {
        Player::IncreaseInvite();
        ui->ShowInviteTips();
      }
    } else {
      return false;
    }
    // Only a panel that really opened is waited for.
    if (ui->Top() != nullptr && ui->Top() != before) {
      engine::Ref<Topbar> self(this);
      const int32_t next = k + 1;
      ui->SetIdleListener([self, next]() {
        if (Topbar* hud = self.Get()) hud->PopStep(next);
        return false;
      });
      return true;
    }
  }
}

void Topbar::Update() {
  RefreshMoney();
  UpdateChips(false);
  const float dt = engine::Time::deltaTime();
  const float unscaled = engine::Time::unscaledDeltaTime();
  const bool press = engine::Input::GetMouseButtonDown(0) ||
                     (engine::Input::touchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Began);
  if (currentLevel == 1 && !GameController::IsGameStarted() && !Player::IsGuide(1) && handGuide) {
    if (press) {
      StopPulse(handGuide->transform());
      handGuide->SetActive(false);
      guideTime = 0;
    } else if (guideTime > 0) {
      guideTime -= unscaled;
      if (guideTime <= 0 && !hintShown_) {
        hintShown_ = true;
        handGuide->SetActive(true);
        Pulse(handGuide->transform(), 0.8f);
        Toast::Message(kStartHint);
      }
    }
  }
  const int before = static_cast<int>(lifeTrigger);
  lifeTrigger += unscaled;
  if (static_cast<int>(lifeTrigger) != before) RefreshLife();
  if (bubbleTime > 0) {
    bubbleTime -= dt;
    if (bubbleTime <= 0) ShowBubble();
  }
  if (scoreCountTime > 0) {
    scoreCountTime -= dt;
    if (scoreCountTime <= 0 && scoreTip) {
      engine::Tweens::Kill(scoreTip->transform());
      scoreTip->SetActive(false);
    }
  }
  if (cutGuideTime > 0) {
    cutGuideTime -= dt;
    if (cutGuideTime <= 0) {
      cutGuideTime = -kCutGuideShow;
      if (cutGuide) {
        cutGuide->SetActive(true);
        cutGuide->transform()->SetLocalPosition(glm::vec3(60, 30, 0));
        Bob(cutGuide->transform(), 30, 45, 0.5f);
      }
    }
  } else if (cutGuideTime < 0) {
    cutGuideTime += dt;
    if (cutGuideTime >= 0) {
      cutGuideTime = kCutGuideCycle;
      if (cutGuide) {
        engine::Tweens::Kill(cutGuide->transform());
        cutGuide->SetActive(false);
      }
    }
  }
}

void Topbar::Bob(engine::Transform* t, float low, float high, float seconds) {
  engine::Tweens::Kill(t);
  engine::Tweens::Sequence()
      .Append(engine::Tweens::LocalMoveY(t, high, seconds).SetEase(engine::Ease::Linear))
      .Append(engine::Tweens::LocalMoveY(t, low, seconds).SetEase(engine::Ease::Linear))
      .SetLoops(-1)
      .SetUpdate(engine::TimeKind::Unscaled)
      .SetTarget(t);
}

void Topbar::RefreshMoney() {
  const int64_t a = LocalPlayer::GetChips();
  if (a != lastMoney) {
    if (money) money->SetText(FormatUtils::FormatF2(static_cast<float>(a) / 10000.0f) + "元");
    if (lastMoney >= 0 && a > lastMoney) ShowMoneyTip(a - lastMoney);
    lastMoney = a;
    if (!cashTipShowed) {
      cashTipShowed = LocalPlayer::IsCashEnough();
      SetActive(cashTips, cashTipShowed);
    } else {
      SetActive(cashTips, false);
    }
  }
  const int32_t k = LocalPlayer::GetChipsBoxKeyCount();
  if (k != lastKeys) {
    lastKeys = k;
    if (keys) keys->SetText(std::to_string(k));
  }
  const int64_t t = LocalPlayer::GetChipsBoxChips();
  if (t != lastTickets) {
    lastTickets = t;
    if (tickets) tickets->SetText(std::to_string(t));
  }
}

void Topbar::ShowMoneyTip(int64_t gain) {
  if (!moneyTipsPool_ || !moneyTips) return;
  engine::Ref<engine::GameObject> tip = moneyTipsPool_->Offer();
  if (!tip) return;
  tip->transform()->SetParent(moneyTips->transform()->parent(), false);
  if (engine::Text* words = ChildText(tip.Get(), "Text")) words->SetText("+" + std::to_string(gain));
  tip->SetActive(true);
  if (auto* rect = tip->GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition(glm::vec2(0, -80));
  engine::Ref<Topbar> self(this);
  engine::Tweens::LocalMoveY(tip->transform(), 0, 0.4f)
      .SetEase(engine::Ease::Linear)
      .SetUpdate(engine::TimeKind::Unscaled)
      .OnComplete([self, tip]() {
        if (!tip) return;
        tip->SetActive(false);
        if (Topbar* hud = self.Get(); hud && hud->moneyTipsPool_) hud->moneyTipsPool_->Into(tip);
      });
}

void Topbar::UpdateChips(bool force) {
  const int64_t a = LocalPlayer::GetScore();
  if (!force && a == lastChips) return;
  lastChips = a;
  if (chips) chips->SetText("积分：" + FormatUtils::FormatThousand(a));
  if (auto* rect = scorePro ? scorePro->GetComponent<engine::RectTransform>() : nullptr) {
    rect->SetSizeDelta(glm::vec2(ScoreBarWidth(a, LocalPlayer::GetTargetScore()), kBarHeight));
  }
  const int32_t p = LocalPlayer::GetScoreRedPacketCount();
  const int32_t shown = std::min(p, kMaxShownPackets);
  if (scoreCount) scoreCount->SetText(std::to_string(shown));
  if (scoreParent) scoreParent->SetInteractable(p % 5 != 0);
  if (shown > lastScoreCount && shown > 0 && scoreTip && !scoreTip->activeSelf()) {
    scoreTip->SetActive(true);
    scoreTip->transform()->SetLocalPosition(glm::vec3(250, 0, 0));
    scoreCountTime = 6;
    Bob(scoreTip->transform(), 0, 15, 0.5f);
  }
  lastScoreCount = shown;
  if (!scoreParent) return;
  engine::Transform* t = scoreParent->transform();
  if (shown <= 0) {
    if (scorePulse_.IsActive()) scorePulse_.Kill();
    t->SetLocalScale(glm::vec3(1));
  } else if (!scorePulse_.IsActive()) {
    scorePulse_ = engine::Tweens::Sequence()
                      .Append(engine::Tweens::Scale(t, 0.9f, 0.5f))
                      .Append(engine::Tweens::Scale(t, 1.0f, 0.5f))
                      .SetLoops(-1)
                      .SetUpdate(engine::TimeKind::Unscaled)
                      .SetTarget(t);
  }
}

void Topbar::RefreshLife() {
  const int32_t a = LocalPlayer::GetLife();
  const int32_t b = LocalPlayer::GetMaxLife();
  SetActive(lifeAdd, a < b);
  if (life) life->SetText(std::to_string(a));
  if (lifeTime) lifeTime->SetText(a < b ? TimeUtils::GetMinSec(LocalPlayer::GetNextLifeTime()) : kLivesFull);
  RefreshSmallTarget();
  RefreshSeckillEntry();
}

void Topbar::RefreshSeckillEntry() {
  const auto info = LocalPlayer::GetCustomSeckillInfo();
  const bool normal = !(info && info->CanClaim(LocalPlayer::GetTimestamp()));
  if (normal == seckillNormal) return;
  seckillNormal = normal;
  for (auto& [field, button] : entries) {
    if (field != "seckillPanel" || !button) continue;
    if (auto* anim = button->gameObject()->GetComponent<engine::SkeletonAnimation>()) anim->Play(normal ? "normal" : "seckill");
  }
}

void Topbar::RefreshSmallTarget() {
  const int32_t c = LocalPlayer::GetOnlineSmallChance();
  SetActive(onlineSmall, c > 0);
  if (c <= 0) return;
  const int64_t s = smallTimestamp - LocalPlayer::GetTimestamp();
  if (s > 0) {
    if (smallTip) {
      engine::Tweens::Kill(smallTip->transform());
      smallTip->SetActive(false);
    }
    SetActive(smallGray, true);
    if (smallTime) {
      smallTime->gameObject()->SetActive(true);
      smallTime->SetText(TimeUtils::GetMinSec(s));
    }
    if (engine::Transform* pro = smallGray ? smallGray->transform()->Find("Pro") : nullptr) {
      if (auto* fill = pro->gameObject()->GetComponent<engine::Image>()) {
        fill->SetFillAmount(std::min(1.0f, static_cast<float>(std::max<int64_t>(kSmallCooldown - s, 0)) / kSmallCooldown));
      }
    }
    return;
  }
  if (smallTip && !smallTip->activeSelf()) {
    smallTip->SetActive(true);
    smallTip->transform()->SetLocalPosition(glm::vec3(0, 120, 0));
    Bob(smallTip->transform(), 100, 120, 0.5f);
  }
  SetActive(smallGray, false);
  if (smallTime) smallTime->gameObject()->SetActive(false);
}

void Topbar::OnSmallTarget() {
  if (LocalPlayer::GetOnlineSmallChance() <= 0 || smallLoding) return;
  if (smallTimestamp - LocalPlayer::GetTimestamp() > 0) return;
  smallLoding = true;
  LoadingServer::Show(2);
  engine::Ref<Topbar> self(this);
  ApiManager::OnlineSmall([self](std::shared_ptr<OnlineSmallBean> record) {
    LoadingServer::Hide();
    Topbar* hud = self.Get();
    if (hud) hud->smallLoding = false;
    if (!record) return;
    smallTimestamp = LocalPlayer::GetTimestamp() + kSmallCooldown;
    RedPacket packet;
    packet.chips = LocalPlayer::GetInlineSmallChips();
    LocalPlayer::UpdateOnlineSmall(record->online_small);
    LocalPlayer::UpdateBalance(record->balance);
    if (hud) hud->RefreshSmallTarget();
    if (UIManager* ui = UIManager::Instance()) ui->ShowCommonReward(std::any(packet));
  });
}

void Topbar::RefreshAutoCut() {
  const bool on = LocalPlayer::IsAutoCut();
  if (cutImage) cutImage->SetSprite(on ? cutSelect : cutNormal);
  if (cutText) {
    cutText->SetText(on ? "自动切除中" : "自动切除");
    if (auto* outline = cutText->GetComponent<engine::Outline>()) {
      outline->SetEffectColor(on ? Colour(153, 15, 61) : Colour(107, 15, 153));
    }
  }
  if (on) {
    cutGuideTime = 0;
    if (cutGuide) {
      engine::Tweens::Kill(cutGuide->transform());
      cutGuide->SetActive(false);
    }
  } else if (cutGuideTime == 0) {
    cutGuideTime = kCutGuideCycle;
  }
}

void Topbar::AutoCut() {
  if (LocalPlayer::GetAutoCutCount() <= 0) {
    if (UIManager* ui = GameController::GetUIManager()) ui->ShowAutoCut();
    return;
  }
  LocalPlayer::SetAutoCut(!LocalPlayer::IsAutoCut());
}

void Topbar::OnLobbyLifeAdd() {
  if (LocalPlayer::GetLifeAdLeftTimes() <= 0) {
    Toast::Message(kNoLifeChances);
    return;
  }
  UIManager* ui = GameController::GetUIManager();
  if (UIBase* quick = ui ? ui->GetPanel("lobbyLifeAd") : nullptr) quick->Show(std::any(), false);
}

void Topbar::OnTokenCLicked() {
  if (!GameController::IsGameStarted()) SdkManager::TrackEvent("Home_Redeem_click");
}

void Topbar::OpenEntry(const std::string& field) {
  UIManager* ui = GameController::GetUIManager();
  if (ui == nullptr) return;
  if (field == "wxCashPanel") {
    SdkManager::TrackEvent("Home_Cash_click");
    SetMoneyCanvas(0);
    UIManager::Back(true);
    ui->ShowWXCash();
  } else if (field == "settingPanel") {
    ui->ShowSetting();
  } else if (field == "piggyReward") {
    ui->ShowPiggyReward();
  } else if (field == "spinPanel") {
    ui->ShowWheel();
  } else if (field == "customSignPanel") {
    ui->ShowCustomSign();
  } else if (field == "seckillPanel") {
    ui->ShowSeckill();
  } else if (field == "inviteNewPanel") {
    ui->ShowInvite();
  } else if (field == "blindboxPanel") {
    ui->ShowBlindBox();
  } else if (field == "signPanel") {
    ui->ShowSign();
  } else if (field == "piggy") {
    ui->ShowPiggy();
  } else if (field == "newUser") {
    ui->ShowNewUser();
  } else if (field == "inviteRank") {
    ui->ShowInviteRank();
  } else if (field == "finalTarget") {
    ui->ShowFinalTarget();
  } else if (field == "collectionPanel") {
    ui->ShowCollectionsPanel();
  }
}

void Topbar::SetMoneyCanvas(int order) {
  if (!moneyCanvas) return;
  engine::Canvas* own = moneyCanvas->GetComponent<engine::Canvas>();
  if (own != nullptr) {
    if (order == 0) {
      engine::DestroyImmediate(own);
    } else {
      own->SetSortingOrder(order);
    }
    return;
  }
  if (order == 0) return;
  own = moneyCanvas->AddComponent<engine::Canvas>();
  own->SetOverrideSorting(true);
  own->SetSortingOrder(order);
}

void Topbar::RefreshSignIn() {
  if (engine::Transform* dot = signIn ? signIn->transform()->Find("Dot") : nullptr) {
    dot->gameObject()->SetActive(!Player::IsSignToday());
  }
}

void Topbar::RefreshCollections() {
  if (!collections) return;
  const int32_t n = ConfigManager::CollectionsRedeemConfig().GetCollectionsReachCount();
  engine::Transform* shine = collections->transform()->Find("Shine");
  engine::Transform* dot = collections->transform()->Find("Dot");
  if (shine) {
    shine->gameObject()->SetActive(n > 0);
    engine::Tweens::Kill(shine);
    if (n > 0) {
      engine::Tweens::LocalRotate(shine, glm::vec3(0, 0, -360), 3.6f, engine::RotateMode::FastBeyond360)
          .SetEase(engine::Ease::Linear)
          .SetLoops(-1)
          .SetRelative(true);
    }
  }
  if (dot) dot->gameObject()->SetActive(n > 0);
  if (engine::Text* count = ChildText(collections.Get(), "Dot/Text")) count->SetText(std::to_string(n));
}

void Topbar::ShowCollectionsGain(int32_t type, int32_t count) {
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  const double delay = std::max(lastCanShowTime - now, 0.0);
  lastCanShowTime = (delay > 0 ? lastCanShowTime : now) + 0.2;
  engine::Ref<Topbar> self(this);
  engine::Tweens::DelayedCall(static_cast<float>(delay), [self, type, count]() {
    if (Topbar* hud = self.Get()) hud->ShowGain(type, count);
  });
}

void Topbar::ShowGain(int32_t type, int32_t count) {
  if (!gainPool_ || !collections) return;
  engine::Ref<engine::GameObject> item = gainPool_->Offer();
  if (!item) return;
  item->SetActive(true);
  item->transform()->SetParent(collections->transform(), false);
  item->transform()->SetLocalPosition(glm::vec3(0));
  item->transform()->SetLocalScale(glm::vec3(1));
  engine::Transform* icon = item->transform()->Find("Icon");
  SpriteManager* sprites = SpriteManager::Instance();
  if (icon && sprites) {
    if (auto* image = icon->gameObject()->GetComponent<engine::Image>()) {
      image->SetSprite(sprites->GetCollectionSprite(static_cast<CollectionType>(type)));
    }
  }
  if (engine::Text* words = ChildText(item.Get(), "Text")) words->SetText("+" + std::to_string(count));
  engine::Tweens::LocalMoveY(item->transform(), 180, 0.6f).SetUpdate(engine::TimeKind::Unscaled);
  engine::Ref<Topbar> self(this);
  engine::Tweens::DelayedCall(1.5f, [self, item]() {
    if (!item) return;
    item->SetActive(false);
    if (Topbar* hud = self.Get(); hud && hud->gainPool_) hud->gainPool_->Into(item);
  });
}

bool Topbar::bubbleShown() const { return bubblePacket && bubblePacket->gameObject()->activeSelf(); }
bool Topbar::handGuideShown() const { return Active(handGuide); }
bool Topbar::cutGuideShown() const { return Active(cutGuide); }

void Topbar::ShowBubble() {
  bubbleTime = 0;
  bubbleType = engine::Random::Range(0, 9) < 2 ? 7 : 8;
  if (!bubblePacket) return;
  if (SpriteManager* sprites = SpriteManager::Instance()) {
    bubblePacket->SetSprite(SpriteManager::Art(bubbleType == 7 ? sprites->goldenMoneySprite : sprites->moneySprite));
  }
  bubblePacket->gameObject()->SetActive(true);
  engine::Transform* t = bubblePacket->transform();
  engine::Tweens::Kill(t);
  t->SetLocalPosition(glm::vec3(normalPos, t->localPosition().z));
  engine::Tweens::Sequence()
      .Append(engine::Tweens::LocalMoveY(t, normalPos.y - 50, 2.0f).SetEase(engine::Ease::Linear))
      .Append(engine::Tweens::LocalMoveY(t, normalPos.y, 2.4f).SetEase(engine::Ease::Linear))
      .SetLoops(-1)
      .SetUpdate(engine::TimeKind::Unscaled)
      .SetTarget(t);
}

void Topbar::HideBubble() {
  if (!bubblePacket) return;
  engine::Transform* t = bubblePacket->transform();
  engine::Tweens::Kill(t);
  t->SetLocalPosition(glm::vec3(normalPos, t->localPosition().z));
  bubblePacket->gameObject()->SetActive(false);
}

void Topbar::OnBubbleClick() {
  if (bubbleTime > 0) ShowBubble();
  if (bubbleType != 7 && bubbleType != 8) bubbleType = 7;
  RedPacket packet;
  packet.title = "气泡红包";
  packet.chips = 0;
  packet.big = bubbleType == 7;
  packet.ad = true;
  packet.adType = "12";
  engine::Ref<Topbar> self(this);
  packet.open = [self](RedPacket& opening) {
    LoadingServer::Show(2);
    const bool large = opening.big;
    const double worth = opening.adInfo.network_worth;
    RedPacket shown = opening;
    auto done = [self, large, worth, shown](std::shared_ptr<LifeBalance> record) mutable {
      LoadingServer::Hide();
      if (!record) {
        if (shown.opened) shown.opened(false);
        return;
      }
      if (shown.opened) shown.opened(true);
      shown.chips = large ? LocalPlayer::GetNextRpLarge(static_cast<float>(worth))
                          : LocalPlayer::GetNextRpNormal(static_cast<float>(worth));
      if (Topbar* hud = self.Get()) hud->HideBubble();
      bubbleTime = kBubbleDelay;
      LocalPlayer::UpdateBalance(record->balance);
      if (UIManager* ui = UIManager::Instance()) ui->ShowRedPacketReward(std::any(shown));
    };
    const AdInfo& ad = opening.adInfo;
    if (large) {
      ApiManager::PacketLarger(ad.ad_source, ad.network_id, ad.network_worth, done);
    } else {
      ApiManager::PacketNormal(ad.ad_source, ad.network_id, ad.network_worth, done);
    }
  };
  if (UIManager* ui = GameController::GetUIManager()) ui->ShowRedPacket(std::any(packet));
}

void Topbar::OnScoreClicked() {
  const int32_t p = LocalPlayer::GetScoreRedPacketCount();
  if (p <= 0) {
    Toast::Message(kNoScorePackets);
    return;
  }
  RedPacket packet;
  packet.title = "积分红包";
  packet.chips = 0;
  packet.big = p % 5 == 0;
  packet.ad = true;
  packet.adType = "11";
  engine::Ref<Topbar> self(this);
  packet.open = [self](RedPacket& opening) {
    LoadingServer::Show(2);
    const double worth = opening.adInfo.network_worth;
    RedPacket shown = opening;
    const AdInfo& ad = opening.adInfo;
    ApiManager::RpScoreClaim(ad.ad_source, ad.network_id, ad.network_worth,
                             [self, worth, shown](std::shared_ptr<ScoreBean> record) mutable {
                               LoadingServer::Hide();
                               if (!record) {
                                 if (shown.opened) shown.opened(false);
                                 return;
                               }
                               if (shown.opened) shown.opened(true);
                               LocalPlayer::UpdateScore(record->rp_score);
                               LocalPlayer::UpdateScoreNormal(record->rp_score_normal);
                               shown.chips = LocalPlayer::GetNextRpNormal(static_cast<float>(worth));
                               if (Topbar* hud = self.Get()) hud->UpdateChips(true);
                               LocalPlayer::UpdateBalance(record->balance);
                               if (UIManager* ui = UIManager::Instance()) ui->ShowRedPacketReward(std::any(shown));
                             });
  };
  if (UIManager* ui = GameController::GetUIManager()) ui->ShowRedPacket(std::any(packet));
}

void Topbar::StartGame() {
  if (redeem) redeem->SetActive(false);
}

void Topbar::HitSlice() { UpdateHit(hitCount + 1); }

void Topbar::UpdateHit(int32_t n) {
  if (n == 0) {
    if (hitText) hitText->SetText("0");
  } else if (n != hitCount) {
    if (hit) hit->SetActive(true);
    if (hitText) {
      hitText->SetText(std::to_string(std::min(n, kMaxShownHits)));
      // The pop is a HUD effect: unscaled, so it plays even while a panel pauses the game.
      engine::Transform* t = hitText->transform();
      engine::Tweens::Kill(t);
      t->SetLocalScale(glm::vec3(0.6f, 0.6f, 1.0f));
      engine::Tweens::Sequence()
          .Append(engine::Tweens::Scale(t, glm::vec3(1.1f, 1.1f, 1.0f), 0.2f).SetEase(engine::Ease::Linear))
          .Append(engine::Tweens::Scale(t, glm::vec3(1.0f), 0.05f).SetEase(engine::Ease::Linear))
          .SetUpdate(true);
    }
  }
  hitCount = n;
}
