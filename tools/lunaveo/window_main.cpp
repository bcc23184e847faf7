// The window mode: the run's servers and data folder (as for a headless run), a window with
// the GL renderer and SDL audio, the two scenes, and a frame loop paced by vsync and the
// engine's target frame rate.
//
// Screenshot runs step the engine's virtual clock by exactly 1/60 s a frame and let no frame
// pass while a server answer is on its way, so frame N shows the same moment of play on any
// machine, however fast it draws; interactive runs use the real clock.
#include "tools/lunaveo/window_main.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include "client/app/developer_overlay.h"
#include "client/app/game_scene.h"
#include "client/app/headless_bot.h"
#include "client/app/lunaveo_app.h"
#include "client/app/play_environment.h"
#include "client/app/splash_scene.h"
#include "client/config/reward_config.h"
#include "client/game/game_controller.h"
#include "client/ui/ui_manager.h"
#include "engine/audio/audio_backend.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/main_thread.h"
#include "engine/core/object_ops.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/http/http_client.h"
#include "engine/platform/desktop_native_part.h"
#include "engine/platform/local_notifications.h"
#include "engine/platform/native_bridge.h"
#include "engine/platform/wechat_auth_dialog.h"
#include "engine/render/game_window.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The bot's demo: it plays level after level for as long as the window is open.
class DemoDriver : public engine::Behaviour<DemoDriver> {
 public:
  engine::Ref<HeadlessBot> bot;
  void Update() override {
    if (!bot) return;
    if (!armed_ && GameController::Instance() != nullptr && !bot->leaving()) {
      bot->BeginLevel();
      armed_ = true;
    } else if (armed_ && bot->levelDone()) {
      bot->NextLevel();
      armed_ = false;
    }
  }

 private:
  bool armed_ = false;
};

// Opens one panel over the first level, a second after the game scene is up, in place of
// whatever the level opened by itself; the sign-in box, a copy per showing, opens on a reward.
class PanelOpener : public engine::Behaviour<PanelOpener> {
 public:
  std::string field;
  std::shared_ptr<bool> failed;  // set when the panel could not be opened
  void Update() override {
    if (done_ || GameController::Instance() == nullptr || UIManager::Instance() == nullptr) return;
    if (++frames_ < 60) return;
    done_ = true;
    UIManager* ui = UIManager::Instance();
    ui->Clear();
    const bool known = field == "signInBox" || ui->GetPanel(field) != nullptr;
    if (field == "signInBox") {
      ui->ShowSignInBox("icon_gift", "icon_gift", RewardConfig(RewardType::Chips, 3000));
    } else if (known) {
      ui->ShowPanel(ui->GetPanel(field), true, {}, SingleMode::SingleTop);
    }
    if (ui->Top() != nullptr && ui->Top()->gameObject()->activeSelf()) {
      std::printf("panel %s opened\n", field.c_str());
      return;
    }
    std::fprintf(stderr, known ? "lunaveo: the panel \"%s\" did not open\n"
                               : "lunaveo: the game scene has no panel \"%s\"\n",
                 field.c_str());
    if (failed) *failed = true;
  }

 private:
  bool done_ = false;
  int frames_ = 0;
};

}  // namespace

bool ParseWindowSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  try {
    size_t used = 0;
    const int w = std::stoi(text.substr(0, x), &used);
    if (used != x) return false;
    const int h = std::stoi(text.substr(x + 1), &used);
    if (used != text.size() - x - 1) return false;
    if (w < 64 || h < 64 || w > 8192 || h > 8192) return false;
    width = w;
    height = h;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int RunWindow(const WindowPlayOptions& options) {
  if (options.screenshots.size() != options.screenshotFrames.size()) {
    std::fprintf(stderr, "lunaveo: give one --screenshot-frame for each --screenshot\n");
    return 2;
  }
  std::vector<std::pair<std::string, int64_t>> debugCommands;
  for (const std::string& text : options.debugCommands) {
    const size_t at = text.rfind('@');
    int64_t when = 0;
    try {
      size_t used = 0;
      if (at != std::string::npos && at > 0) when = std::stoll(text.substr(at + 1), &used);
      if (used == 0 || at + 1 + used != text.size() || when < 1) when = 0;
    } catch (const std::exception&) {
      when = 0;
    }
    if (when == 0) {
      std::fprintf(stderr, "lunaveo: --debug-command wants NAME@FRAME, not \"%s\"\n", text.c_str());
      return 2;
    }
    debugCommands.emplace_back(text.substr(0, at), when);
  }
  const bool scripted = !options.screenshots.empty() || options.frames > 0;
  int64_t lastFrame = options.frames;
  for (int64_t f : options.screenshotFrames) lastFrame = std::max(lastFrame, f);

  std::string error;
  std::unique_ptr<PlayEnvironment> env = PlayEnvironment::Prepare(options.play, &error);
  if (!env) {
    std::fprintf(stderr, "lunaveo: %s\n", error.c_str());
    return 1;
  }

  int exitCode = 0;
  {
    engine::WindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    auto window = engine::GameWindow::Open(windowOptions, &error);
    std::unique_ptr<engine::GlRenderer> renderer = window ? engine::GlRenderer::Create() : nullptr;
    if (!window || !renderer) {
      std::fprintf(stderr, "lunaveo: no window: %s\n", window ? "the GL ES 3 renderer did not start" : error.c_str());
      exitCode = 1;
    } else {
      std::printf("window %dx%d on %s, renderer %s\n", window->width(), window->height(),
                  window->videoDriver().c_str(), renderer->name());
      std::fflush(stdout);
      engine::Engine engine(scripted ? engine::ClockKind::Virtual : engine::ClockKind::Real);
      if (options.play.seed) engine::Random::Seed(*options.play.seed);
      engine::Screen::SetResolution(window->width(), window->height());
      engine::RenderSystem& render = engine.GetSubsystem<engine::RenderSystem>();
      render.SetRenderer(std::move(renderer));
      if (auto audio = engine::CreateSdlAudioBackend()) engine::AudioBackend::Install(std::move(audio));
      LunaveoApp::Initialise(env->dataDir());

      // A desktop: its own native part, notifications through the desktop's service, and
      // the WeChat authorization asked in a dialog unless the bot plays.
      engine::NativeBridge::Install(std::make_shared<engine::DesktopNativePart>());
      engine::LocalNotifications::UseDesktopService(true);
      if (options.bot) {
        engine::GameObject* demo = engine::GameObject::Create("BotDemo");
        engine::DontDestroyOnLoad(demo);
        auto* bot = demo->AddComponent<HeadlessBot>();
        bot->seed = options.play.seed.value_or(std::random_device{}());
        bot->onScreenOnly = true;
        bot->BeginStartup();
        // With a panel to open the bot only logs in: playing, it would close the panel.
        if (options.openPanel.empty()) demo->AddComponent<DemoDriver>()->bot = engine::Ref<HeadlessBot>(bot);
      } else {
        engine::wechat::WXApi::SetPrompt(engine::wechat::AuthorizationDialog::Prompt("Lunaveo"));
      }
      auto panelFailed = std::make_shared<bool>(false);
      if (!options.openPanel.empty()) {
        engine::GameObject* opener = engine::GameObject::Create("PanelOpener");
        engine::DontDestroyOnLoad(opener);
        auto* open = opener->AddComponent<PanelOpener>();
        open->field = options.openPanel;
        open->failed = panelFailed;
      }
      if (!debugCommands.empty()) DeveloperOverlay::Install();
      engine::SceneManager::LoadScene(SplashScene::kName);

      int64_t frame = 0;
      auto frameStart = std::chrono::steady_clock::now();
      while (window->PumpEvents(engine)) {
        if (scripted) {
          // Frame N must show the same moment of play however fast the server answers: a
          // frame waits (in real time) until every request out has its answer queued.
          const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (engine::HttpClient::Instance().Pending() > engine::MainThread::pendingCount() &&
                 std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          engine.Step(kFrame);
        } else {
          engine.RunFrame();
        }
        ++frame;
        for (const auto& [name, when] : debugCommands) {
          if (when == frame && !DeveloperOverlay::Run(name)) {
            std::fprintf(stderr, "lunaveo: no developer command \"%s\"\n", name.c_str());
          }
        }
        for (size_t k = 0; k < options.screenshots.size(); ++k) {
          if (options.screenshotFrames[k] != frame) continue;
          if (render.renderer().SaveScreenshot(options.screenshots[k])) {
            std::printf("frame %lld written to %s\n", static_cast<long long>(frame), options.screenshots[k].c_str());
          } else {
            std::fprintf(stderr, "lunaveo: could not write %s\n", options.screenshots[k].c_str());
            exitCode = 1;
          }
        }
        window->Present();
        if (scripted && frame >= lastFrame) break;
        if (!scripted) {
          // Vsync paces most displays; the target frame rate holds where it does not.
          const int fps = engine::Time::targetFrameRate();
          if (fps > 0) {
            const auto due = frameStart + std::chrono::microseconds(1000000 / fps);
            std::this_thread::sleep_until(due);
          }
          frameStart = std::chrono::steady_clock::now();
        }
      }
      // Pictures of a panel that could not be opened would mislead.
      if (*panelFailed) exitCode = 1;
      std::fflush(stdout);
      engine::HttpClient::Instance().CancelAll();
      engine::wechat::WXApi::SetPrompt(nullptr);
      engine::AudioBackend::Install(nullptr);
    }
  }
  return exitCode;
}
