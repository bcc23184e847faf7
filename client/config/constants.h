// Identifiers of the app and of the outside services.
//
// The install-source names are fixed texts. The services' public identifiers (app ids,
// placement ids) are read from the catalogue's constants.json; their keys are deployment
// settings (the attribution keys through the wire library's settings, the others from the
// environment) and are never written into the data or the logic. Nothing here may be logged
// except the public identifiers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class Constants {
 public:
  static constexpr std::string_view ocean = "ocean";
  static constexpr std::string_view topon = "topon";
  static constexpr std::string_view share = "share";
  static constexpr std::string_view tencent = "tencent";
  static constexpr std::string_view tencent_source_1 = "tencent_source_1";
  static constexpr std::string_view tencent_source_2 = "tencent_source_2";
  static constexpr std::string_view kuaishou = "kuaishou";

  // The install source of this copy; start-up replaces it with the package's channel name.
  static std::string isource;

  // Public identifiers.
  static std::string WX_APPID;
  static std::string ATTRIBUTION_BASE_URL;
  static std::string ATTRIBUTION_STRING_FOR_IV;
  static std::string CRASH_REPORTER_APPID;
  static std::string TOPON_APPID;
  static std::string TOPON_VIDEO, TOPON_INTER, TOPON_INTER_FULL, TOPON_NATIVE;
  static std::string RANGERS_APP_LOG_APPID;
  static std::string RANGERS_APP_LOG_CHANNEL;
  static bool USE_TONGDUN;
  static std::string APP_NAME;
  static std::string TERMS_URL, PRIVACY_URL;

  // Keys: deployment settings, empty when the deployment gives none.
  static std::string ATTRIBUTION_APP_KEY();     // LUNAVEO_ATTRIBUTION_APP_KEY / settings file
  static std::string ATTRIBUTION_SECRET_KEY();  // LUNAVEO_ATTRIBUTION_SECRET_KEY / settings file
  static std::string TOPON_APPKEY();            // LUNAVEO_TOPON_APPKEY
  static std::string ALIYUN_DEVICE();           // LUNAVEO_ALIYUN_DEVICE
  static std::string SHUZILM_APIKEY();          // LUNAVEO_SHUZILM_APIKEY

  // Reads the public identifiers from <catalogue>/constants.json; throws CatalogueError when
  // the file is malformed, keeps the built-in forms when it is missing.
  static void Load(const std::filesystem::path& catalogueFolder);
};
