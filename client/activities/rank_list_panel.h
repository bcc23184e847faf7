// RankListPanel: what the ranking's main page and yesterday's page share — two tabs (point and
// lucky), a page of the tab's list in a recycling table, paging and the page text. Each tab
// keeps its own page; the pages of a day are cached by page number.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "client/activities/invite_rank_api.h"
#include "client/activities/invite_rank_item.h"
#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class Image;
class TableView;
class Text;
}  // namespace engine

namespace InviteRank {

using PageCache = std::map<int32_t, std::shared_ptr<InviteRankList>>;

class RankListPanel : public UIBase {
 public:
  int32_t index = -1;
  int32_t lucky_page = 1;
  int32_t score_page = 1;
  int32_t lucky_per_page = 100;
  int32_t score_per_page = 100;
  std::string select = "rank_tab_select";
  std::string normal = "rank_tab_normal";
  engine::Ref<engine::TableView> tableView;
  engine::Ref<InviteRankItem> item;  // the row template
  engine::Ref<engine::Text> page_txt;
  engine::Ref<engine::Image> tab_lucky;
  engine::Ref<engine::Image> tab_score;

  // The total of the tab's first cached page over the per-page count, rounded up.
  static int32_t TotalPages(const PageCache& cache, int32_t perPage);
  // The cached page, or null.
  static std::shared_ptr<InviteRankList> Cached(const PageCache& cache, int32_t page);

  void SelectTab(int32_t tab);
  void PreviousPage();
  void NextPage();
  int32_t CurrentPage() const { return index == kLucky ? lucky_page : score_page; }
  int32_t PerPage() const { return index == kLucky ? lucky_per_page : score_per_page; }
  int32_t TotalPages() { return TotalPages(CacheOf(index), PerPage()); }
  // The table's rows: the current page's list.
  int RowCount();
  void ReloadTable();

  // Makes this page the table's data source, once its references are bound.
  void EnsureTable();
  void Start() override;
  void OnCloned(const engine::CloneMap& map) override;

 protected:
  virtual PageCache& CacheOf(int32_t type) = 0;
  virtual bool IsToday() const = 0;
  virtual void OnTabSelected() {}
  virtual void Redraw();
  virtual void LoadCheck() = 0;
  void WireTabs(const char* lucky, const char* point);

 private:
  int32_t& Page() { return index == kLucky ? lucky_page : score_page; }
  engine::TableViewCell* CellAt(int row);
  bool tableReady_ = false;
  void SelectLucky() { SelectTab(kLucky); }
  void SelectPoint() { SelectTab(kPoint); }
};

}  // namespace InviteRank
