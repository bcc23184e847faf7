/*
 * Runs a paged, two-tab ranking list on a recycling table. `index` chooses the tab, and with it
 * the cache, the page number and the page size that everything else reads. Selecting a tab or
 * turning a page changes that state first, then reloads the table, rewrites the page text and
 * lastly calls LoadCheck, which the derived page supplies.
 */
#include "client/activities/rank_list_panel.h"

#include "client/activities/button_wiring.h"
#include "client/util/text_format.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/table_view.h"
#include "engine/ui/text.h"

namespace InviteRank {

// Any cached page can supply the total, so the lowest-numbered one is used. A total of 250 at 100
// per page gives (250 + 99) / 100 = 3; a negative total counts as 0.
int32_t RankListPanel::TotalPages(const PageCache& cache, int32_t perPage) {
  if (cache.empty() || perPage <= 0 || !cache.begin()->second) return 0;
  const int32_t total = std::max(0, cache.begin()->second->total);
  return (total + perPage - 1) / perPage;
}

std::shared_ptr<InviteRankList> RankListPanel::Cached(const PageCache& cache, int32_t page) {
  auto it = cache.find(page);
  return it == cache.end() ? nullptr : it->second;
}

void RankListPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(tableView);
  map.Remap(item);
  map.Remap(page_txt);
  map.Remap(tab_lucky);
  map.Remap(tab_score);
  // The copied flag would claim that the clone's table is set up; clearing it makes the clone
  // install callbacks that refer to itself.
  tableReady_ = false;
}

void RankListPanel::WireTabs(const char* lucky, const char* point) {
  activities::WireButton(this, lucky, &RankListPanel::SelectLucky);
  activities::WireButton(this, point, &RankListPanel::SelectPoint);
}

void RankListPanel::Start() { EnsureTable(); }

void RankListPanel::EnsureTable() {
  engine::TableView* table = tableView.Get();
  // An unbound table leaves the flag unset, so a later call can still do the work.
  if (table == nullptr || tableReady_) return;
  tableReady_ = true;
  engine::Ref<RankListPanel> self(this);
  table->numberOfCells = [self](engine::TableView&) { return self ? self->RowCount() : 0; };
  table->cellSize = [](engine::TableView&, int) { return InviteRankItem::kHeight; };
  table->cellAtIndex = [self](engine::TableView&, int row) { return self ? self->CellAt(row) : nullptr; };
}

int RankListPanel::RowCount() {
  // No tab is chosen yet, so there is no cache to ask for.
  if (index < 0) return 0;
  auto page = Cached(CacheOf(index), CurrentPage());
  return page && page->list ? static_cast<int>(page->list->size()) : 0;
}

engine::TableViewCell* RankListPanel::CellAt(int row) {
  auto page = Cached(CacheOf(index), CurrentPage());
  if (!page || !page->list || row < 0 || row >= static_cast<int>(page->list->size())) return nullptr;
  engine::TableView* table = tableView.Get();
  auto* cell = dynamic_cast<InviteRankItem*>(table->DequeueReusableCell(InviteRankItem::kReuseIdentifier));
  // With no parked row to reuse, the template is cloned under the scroll content, or under the
  // table itself if there is none.
  if (cell == nullptr && item) {
    engine::ScrollRect* scroll = table->GetComponent<engine::ScrollRect>();
    engine::Transform* content = scroll && scroll->content() ? scroll->content()->transform() : table->transform();
    cell = engine::Instantiate(item.Get(), content)->GetComponent<InviteRankItem>();
  }
  if (cell == nullptr) return nullptr;
  cell->SetContent((*page->list)[static_cast<size_t>(row)], IsToday(), index, InviteRankApi::config_data.get(), false);
  return cell;
}

void RankListPanel::ReloadTable() {
  EnsureTable();
  if (tableView) tableView->ReloadData();
}

void RankListPanel::SelectTab(int32_t tab) {
  // `index` starts at -1, so the first selection of either tab always goes through, while
  // repeating it does nothing.
  if (tab == index) return;
  index = tab;
  PaintTabs((tab == kLucky ? tab_lucky : tab_score).Get(), (tab == kLucky ? tab_score : tab_lucky).Get(), select, normal);
  OnTabSelected();
  ReloadTable();
  Redraw();
  LoadCheck();
}

void RankListPanel::Redraw() {
  if (index < 0) return;
  const int32_t total = TotalPages();
  // The page is capped by the total: before anything is cached, page 1 of 0 reads "0/0" and not
  // "1/0".
  if (page_txt) page_txt->SetText(TextFormat::Format("{0}/{1}", std::min(CurrentPage(), total), total));
}

void RankListPanel::PreviousPage() {
  if (index < 0 || Page() <= 1) return;
  // Page() returns a reference to the current tab's counter, so the other tab keeps its place.
  --Page();
  ReloadTable();
  Redraw();
  LoadCheck();
}

void RankListPanel::NextPage() {
  // With nothing cached the total is 0, so the page cannot advance until a first page has arrived.
  if (index < 0 || Page() >= TotalPages()) return;
  ++Page();
  ReloadTable();
  Redraw();
  LoadCheck();
}

}  // namespace InviteRank
