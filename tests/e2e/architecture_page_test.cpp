// The architecture page's map of folders stays current: every module folder of the source
// tree (a folder with a CMakeLists.txt under engine/, client/, server/ or tools/) is named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// "engine/" then "  core/" gives "engine/core"; entries are the first word of a line of the
// page's folder block.
std::set<std::string> PageFolders(const std::filesystem::path& page) {
  std::set<std::string> folders;
  std::ifstream file(page);
  bool inBlock = false;
  std::string top;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("```", 0) == 0) {
      if (inBlock) break;
      inBlock = true;
      continue;
    }
    if (!inBlock || line.empty()) continue;
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    std::string word = line.substr(start, line.find(' ', start) - start);
    if (word.empty() || word.back() != '/') continue;
    word.pop_back();
    if (start == 0) {
      top = word;
      folders.insert(top);
    } else if (start == 2 && !top.empty()) {
      folders.insert(top + "/" + word);
    }
  }
  return folders;
}

TEST(ArchitecturePage, NamesEveryModuleFolder) {
  const char* root = std::getenv("LUNAVEO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::filesystem::path source(root);
  const auto documented = PageFolders(source / "docs" / "architecture.md");
  ASSERT_FALSE(documented.empty()) << "no folder map on docs/architecture.md";
  for (const char* top : {"engine", "client", "server", "tools"}) {
    EXPECT_TRUE(documented.count(top)) << top;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / top)) {
      if (entry.path().filename() != "CMakeLists.txt") continue;
      const std::string folder = std::filesystem::relative(entry.path().parent_path(), source).string();
      EXPECT_TRUE(documented.count(folder)) << folder << " is a module but not on the architecture page";
    }
  }
}

}  // namespace
