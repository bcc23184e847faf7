// The settings panel in the game scene: who the player is (nickname or "游客", id, version, the
// head image through the image downloader), the sound switch and its survival into the first
// scene of the next run, the pages and contact it opens, and the exit to the login flow.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/app/game_scene.h"
#include "client/config/constants.h"
#include "client/net/image_downloader.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/rewards/setting_panel.h"
#include "client/startup/splash.h"
#include "client/startup/utils.h"
#include "client/ui/audio_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/http/http_client.h"
#include "engine/platform/native_bridge.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"
#include "tests/support/scripted_server.h"

namespace {

void AppendBytes(void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size); }

std::string Png(int w, int h) {
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4, 200);
  std::string out;
  stbi_write_png_to_func(&AppendBytes, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

class SettingSceneTest : public ServerSceneTest {
 protected:
  void SetUp() override {
    ServerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    SettleRequests();
    panel = dynamic_cast<SettingPanel*>(ui->GetPanel("settingPanel"));
    ASSERT_NE(panel, nullptr);
  }
  void Open() {
    ui->Clear();
    ui->ShowSetting();
    StepFor(0.5);
    ASSERT_EQ(ui->Top(), panel);
  }
  // The last call of that method across the native bridge, or none.
  static std::optional<engine::NativeCall> LastCall(const std::string& className, const std::string& method) {
    const auto calls = engine::NativeBridge::Calls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->className == className && it->method == method) return *it;
    }
    return std::nullopt;
  }

  SettingPanel* panel = nullptr;
};

TEST_F(SettingSceneTest, TheIdentityReadsTheNicknameOrGuestWithTheIdAndVersion) {
  ASSERT_NE(LocalPlayer::loginBean(), nullptr);
  auto& weixin = LocalPlayer::loginBean()->weixin;
  if (!weixin) weixin = std::make_shared<Weixin>();
  const std::pair<const char*, const char*> names[] = {{"", "游客"}, {"小明", "小明"}, {"Ann 2", "Ann 2"}};
  for (const auto& [nickname, shown] : names) {
    SCOPED_TRACE(nickname);
    weixin->nickname = nickname;
    Open();
    ASSERT_TRUE(panel->userName && panel->id && panel->version);
    EXPECT_EQ(panel->userName->text(), shown);
    EXPECT_EQ(panel->id->text(), "ID: " + std::to_string(LocalPlayer::GetUserId()));
    EXPECT_GT(LocalPlayer::GetUserId(), 0);
    EXPECT_EQ(panel->version->text(), "版本" + Utils::GetVersionName());
    EXPECT_FALSE(Utils::GetVersionName().empty());
    // The native ad, when one shows, pushes the content up to make room.
    EXPECT_EQ(panel->aniRect->anchoredPosition().y, panel->native ? SettingPanel::kNativeLift : 0.0f);
  }
}

TEST_F(SettingSceneTest, TheHeadImageArrivesThroughTheImageDownloader) {
  tests_support::ScriptedServer pictures;
  pictures.SetReply("head.png", {200, Png(4, 4), "image/png"});
  ASSERT_NE(LocalPlayer::loginBean(), nullptr);
  auto& weixin = LocalPlayer::loginBean()->weixin;
  if (!weixin) weixin = std::make_shared<Weixin>();
  weixin->headimgurl = pictures.Url("head.png");
  Open();
  ASSERT_NE(panel->avater, nullptr);
  const auto before = panel->avater->sprite();
  // The picture's download is not a game-server request: wait for it on real time.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (panel->avater->sprite() == before && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StepFor(kFrame);
  }
  ASSERT_NE(panel->avater->sprite(), nullptr);
  EXPECT_EQ(panel->avater->sprite()->texture.rfind(ImageDownloader::kTexturePrefix, 0), 0u)
      << panel->avater->sprite()->texture;
  // The layout's size stays: the picture is fitted into the frame.
  EXPECT_EQ(panel->avater->GetComponent<engine::RectTransform>()->sizeDelta(), glm::vec2(200, 200));
  // The cache write behind the delivery lands before the test's folder goes.
  ImageDownloader::SetCacheDirectory("");
}

TEST_F(SettingSceneTest, TheSoundSwitchFlipsTheSettingAndTheNextRunStartsWithIt) {
  Player::SetSFX(true);
  Open();
  ASSERT_TRUE(panel->btn && panel->btnIcon);
  EXPECT_EQ(panel->btn->sprite()->name, panel->btnSelected);
  EXPECT_EQ(panel->btnIcon->sprite()->name, panel->btnIconSelected);
  ASSERT_NE(AudioManager::Instance(), nullptr);
  EXPECT_FALSE(AudioManager::Instance()->IsMute);

  // The switch is the button the player presses.
  auto* press = panel->btn->GetComponent<engine::Button>();
  ASSERT_NE(press, nullptr);
  press->onClick.Invoke();
  EXPECT_FALSE(Player::IsSFX());
  EXPECT_EQ(panel->btn->sprite()->name, panel->btnUnselected);
  EXPECT_EQ(panel->btnIcon->sprite()->name, panel->btnIconUnselected);
  EXPECT_TRUE(AudioManager::Instance()->IsMute);

  // A new run: nothing of the player is in memory, and its first game scene is muted.
  Player::Release();
  engine::Ref<AudioManager> oldAudio(AudioManager::Instance());
  engine::Ref<UIManager> oldUi(ui);
  engine::SceneManager::LoadScene(GameScene::kName);
  ASSERT_TRUE(StepUntil([&] { return !oldAudio && !oldUi && AudioManager::Instance() && UIManager::Instance(); }, 10));
  EXPECT_TRUE(AudioManager::Instance()->IsMute);
  auto* again = dynamic_cast<SettingPanel*>(UIManager::Instance()->GetPanel("settingPanel"));
  ASSERT_NE(again, nullptr);
  UIManager::Instance()->ShowSetting();
  StepFor(0.5);
  ASSERT_TRUE(again->btn && again->btn->sprite());
  EXPECT_EQ(again->btn->sprite()->name, again->btnUnselected);
  again->OnSound();
  EXPECT_TRUE(Player::IsSFX());
  EXPECT_FALSE(AudioManager::Instance()->IsMute);
}

TEST_F(SettingSceneTest, PagesContactCloseAndExitDoWhatTheirButtonsSay) {
  Open();
  engine::NativeBridge::ClearCalls();
  const std::pair<void (SettingPanel::*)(), std::string> pages[] = {{&SettingPanel::OnTerms, Constants::TERMS_URL},
                                                                     {&SettingPanel::OnPrivacy, Constants::PRIVACY_URL}};
  for (const auto& [press, address] : pages) {
    ASSERT_FALSE(address.empty());
    (panel->*press)();
    const auto call = LastCall("Application", "OpenURL");
    ASSERT_TRUE(call.has_value());
    // The record writes each text argument quoted.
    EXPECT_EQ(call->args, std::vector<std::string>{"\"" + address + "\""});
  }
  EXPECT_NE(Constants::TERMS_URL, Constants::PRIVACY_URL);

  panel->OnContact();
  bool contacted = false;
  for (const auto& call : engine::NativeBridge::Calls()) {
    if (call.method == "contactUs") {
      contacted = true;
      ASSERT_FALSE(call.args.empty());
      EXPECT_EQ(call.args.back(), "\"\"") << "contact carries the empty text";
    }
  }
  EXPECT_TRUE(contacted);

  panel->Close();
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr);

  Open();
  const int restarts = Splash::restartCount();
  panel->Exit();
  EXPECT_EQ(Splash::restartCount(), restarts + 1);
  EXPECT_TRUE(LocalPlayer::GetAuthorization().empty()) << "the login is forgotten";
  StepFor(0.2);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, Splash::kSceneName);
}

}  // namespace
