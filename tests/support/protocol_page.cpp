/*
 * Reads the endpoint tables out of the Markdown protocol page and turns each row into a
 * PageEndpoint. Tables() finds the section and cuts its rows into cells, Endpoints() gives the
 * cells of one table their meaning by position, and Form() expands a parameter cell into key
 * names. The page is read again on each call, with nothing cached but the two fixed ad parameter
 * lists. Text that cannot be understood is kept as a marker in angle brackets, so it shows up in a
 * comparison instead of vanishing.
 */
#include "tests/support/protocol_page.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tests_support {

namespace {

std::string Trim(const std::string& text) {
  const auto begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// Empty parts between separators are kept, but empty text gives no parts at all, and nothing is
// added for a separator at the very end.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) parts.push_back(Trim(part));
  return parts;
}

// "`order`, ad" -> {"order", "ad_source", ...}; "none" -> {}.
std::vector<std::string> Form(const std::string& cell) {
  std::vector<std::string> keys;
  if (cell == "none") return keys;
  for (const std::string& item : Split(cell, ',')) {
    if (item == "ad") {
      keys.insert(keys.end(), ProtocolPage::AdParameters().begin(), ProtocolPage::AdParameters().end());
    } else if (item == "ad′") {
      keys.insert(keys.end(), ProtocolPage::AdParametersWorthFirst().begin(),
                  ProtocolPage::AdParametersWorthFirst().end());
    } else if (item.size() > 2 && item.front() == '`' && item.back() == '`') {
      keys.push_back(item.substr(1, item.size() - 2));
    } else {
      // Keeping a marker in the item's place leaves the positions of the other keys unchanged.
      keys.push_back("<unreadable: " + item + ">");
    }
  }
  return keys;
}

std::string Unquote(const std::string& cell) {
  return cell.size() > 2 && cell.front() == '`' && cell.back() == '`' ? cell.substr(1, cell.size() - 2) : cell;
}

// The rows of the endpoint section's tables, split into cells; the first table is the game
// server's, the second the report server's.
std::vector<std::vector<std::vector<std::string>>> Tables() {
  std::vector<std::vector<std::vector<std::string>>> tables;
  const char* root = std::getenv("LUNAVEO_SOURCE_DIR");
  if (root == nullptr) return tables;
  std::ifstream file(std::string(root) + "/docs/protocol.md");
  std::string line;
  bool inSection = false, inTable = false;
  while (std::getline(file, line)) {
    // Any other "## " heading ends the section; a "### " heading does not match this prefix, so
    // subsections stay inside.
    if (line.rfind("## ", 0) == 0) inSection = line == "## 13. Endpoints";
    const bool row = inSection && line.rfind("| `api/", 0) == 0;
    if (row && !inTable) tables.emplace_back();
    // Only a row starting with an api path opens a table, so header and rule lines before it are
    // passed over. Once open, the table lasts while lines start with "|"; after any other line,
    // the next api row begins a new one.
    inTable = row || (inSection && line.rfind("|", 0) == 0 && inTable);
    if (!row) continue;
    // Cuts off the first and last character, the outer bars, which would otherwise produce an
    // empty first cell.
    std::vector<std::string> cells = Split(line.substr(1, line.size() - 2), '|');
    tables.back().push_back(std::move(cells));
  }
  return tables;
}

std::vector<PageEndpoint> Endpoints(std::size_t table, bool game) {
  std::vector<PageEndpoint> out;
  const auto tables = Tables();
  if (tables.size() <= table) return out;
  for (const auto& cells : tables[table]) {
    PageEndpoint e;
    // Game rows need six cells: path, method, forms, point, record, codes. Report rows need four,
    // with the record right after the forms.
    if (cells.size() < (game ? 6u : 4u)) {
      e.path = "<row with too few cells: " + (cells.empty() ? std::string() : cells[0]) + ">";
      out.push_back(e);
      continue;
    }
    e.path = Unquote(cells[0]);
    e.method = cells[1];
    for (const std::string& form : Split(cells[2], ';')) e.forms.push_back(Form(form));
    if (game) {
      e.point = cells[3] == "yes";
      e.record = Unquote(cells[4]);
      e.codes = cells[5];
    } else {
      e.record = cells[3];
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

// Returns one static vector, so Form() may take begin() and end() from two separate calls.
const std::vector<std::string>& ProtocolPage::AdParameters() {
  static const std::vector<std::string> keys = {"ad_source", "network_id", "network_extra_id", "network_click",
                                                "network_worth"};
  return keys;
}

const std::vector<std::string>& ProtocolPage::AdParametersWorthFirst() {
  static const std::vector<std::string> keys = {"ad_source", "network_id", "network_worth", "network_extra_id",
                                                "network_click"};
  return keys;
}

std::vector<PageEndpoint> ProtocolPage::GameEndpoints() { return Endpoints(0, true); }
std::vector<PageEndpoint> ProtocolPage::ReportEndpoints() { return Endpoints(1, false); }

}  // namespace tests_support
