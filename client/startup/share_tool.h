// ShareTool: the native sharing helpers of the invitation panel (clipboard, gallery, opening
// QQ or WeChat). Every call passes the current activity first.
#pragma once

#include <string>

class ShareTool {
 public:
  static constexpr const char* kClass = "com.share.tool.ShareTools";

  static void SetClipText(const std::string& text);
  // Granted exactly when the native part answers "Y".
  static bool IsFilePermission();
  static void ScanFile(const std::string& path);
  static void Jump2QQ();
  static void Jump2Wx();
};
