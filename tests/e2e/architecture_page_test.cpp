// The pages a newcomer reads first stay current: the architecture page names every module
// folder of the source tree (a folder with a CMakeLists.txt under engine/, client/, server/
// or tools/), and the README names every setting the programs read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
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

// Every "LUNAVEO_..." name the programs' sources quote is a setting they read from the
// environment; the README's settings table must list it.
TEST(Readme, NamesEverySettingTheProgramsRead) {
  const char* root = std::getenv("LUNAVEO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::filesystem::path source(root);
  std::ifstream readmeFile(source / "README.md");
  const std::string readme((std::istreambuf_iterator<char>(readmeFile)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(readme.empty());
  const std::regex quoted(R"re("(LUNAVEO_[A-Z0-9_]+)")re");
  std::set<std::string> names;
  for (const char* top : {"engine", "client", "server", "tools"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / top)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream file(entry.path());
      const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) names.insert((*it)[1]);
    }
  }
  EXPECT_GT(names.size(), 10u) << "the scan found almost no settings; is the source folder right?";
  for (const std::string& name : names) {
    EXPECT_NE(readme.find("`" + name + "`"), std::string::npos) << name << " is read but not in the README";
  }
}

}  // namespace
