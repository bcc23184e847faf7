/*
 * Lists withdrawals from an answer kept between shows. OnShow requests a new list and draws the
 * kept one meanwhile; OnHistory stores the answer and redraws if the panel is still showing. Draw
 * reuses pooled rows, adding some when there are too few and hiding the surplus.
 */
#include "client/rewards/cash_record.h"

#include "client/rewards/panel_nodes.h"

#include "client/net/api_manager.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "client/util/time_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

using panel_nodes::SetChildText;

std::string CashRecord::StatusText(int32_t status) {
  if (status == 3) return "已到账";
  if (status == 4) return "失败";
  return "提现中";
}

// The layout's close button, found by name.
void CashRecord::Awake() {
  if (wired_) return;
  wired_ = true;
  if (auto* close = panel_nodes::Child<engine::Button>(gameObject(), "Content/Close")) {
    close->onClick.AddListener(this, &CashRecord::Close);
  }
}

void CashRecord::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  wired_ = false;
  // Without the remapping the clone would draw into the rows of the panel it was copied from.
  for (auto& r : pool) map.Remap(r);
  map.Remap(item);
  map.Remap(content);
}

engine::RectTransform* CashRecord::GetAniRectTransform() {
  engine::Transform* t = transform()->Find("Content");
  return t ? t->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}

void CashRecord::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  if (UIManager* ui = UIManager::Instance()) ui->SetTitleSibing(transform());
  // The answer may come after the panel is gone; the reference then tests false and the answer is
  // dropped.
  engine::Ref<CashRecord> self(this);
  ApiManager::CashHistory([self](std::shared_ptr<CashHistoryBean> answer) {
    if (self) self->OnHistory(answer);
  });
  Draw();
}

void CashRecord::OnHideAnimatorFinished() {
  UIAdBase::OnHideAnimatorFinished();
  if (UIManager* ui = UIManager::Instance()) ui->ResetTitleSibing();
}

void CashRecord::Draw() {
  // No answer yet, or one without a list, counts as 0 and hides all the rows.
  const size_t n = histories && histories->cash_history ? histories->cash_history->size() : 0;
  while (pool.size() < n && item) pool.emplace_back(engine::Instantiate(item.Get(), content ? content->transform() : nullptr));
  for (size_t i = 0; i < pool.size(); ++i) {
    engine::GameObject* row = pool[i].Get();
    if (row == nullptr) continue;
    // With 5 pooled rows and 3 records, rows 3 and 4 are hidden but kept for a longer list.
    if (i >= n) {
      row->SetActive(false);
      continue;
    }
    const auto& h = (*histories->cash_history)[i];
    if (content && row->transform()->parent() != content->transform()) row->transform()->SetParent(content->transform());
    row->SetActive(true);
    if (!h) continue;
    SetChildText(row, "Date", TimeUtils::GetTimestampFormat(h->timestamp, "yyyy-MM-dd HH:mm"));
    SetChildText(row, "Count", FormatUtils::Format("{0}元", h->money));
    SetChildText(row, "Status", StatusText(h->status));
  }
  // The content keeps its width and grows with the records: 3 of them make 3 * 174 = 522.
  if (content) content->SetSizeDelta({content->sizeDelta().x, kRowHeight * static_cast<float>(n)});
}

void CashRecord::OnHistory(const std::shared_ptr<CashHistoryBean>& answer) {
  // A failed request keeps the former list and does not claim that there are no withdrawals.
  if (!answer) return;
  // Stored even while hidden, so the next show starts from it.
  histories = answer;
  if (!showing) return;
  Draw();
  if (!answer->cash_history || answer->cash_history->empty()) Toast::Message(kEmpty);
}

void CashRecord::Close() {
  UIManager::Back(true);
  ShowInterstitial("1001", false);
}
