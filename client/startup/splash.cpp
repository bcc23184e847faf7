#include "client/startup/splash.h"

#include "client/net/image_downloader.h"
#include "client/net/networking.h"
#include "client/player/local_player.h"
#include "client/ui/messenger.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/tween/tweens.h"

namespace {

int sRestarts = 0;

}  // namespace

void Splash::Restart() {
  ++sRestarts;
  engine::Log::Info("restart to the splash scene");
  engine::Tweens::KillAll();
  ImageDownloader::CancelAll();
  ImageDownloader::ReleaseAll();
  Networking::CancelAllRequest();
  Messenger::UnRegisterAll();
  LocalPlayer::ClearAuthorization();
  engine::SceneManager::LoadScene(kSceneName);
}

int Splash::restartCount() { return sRestarts; }
