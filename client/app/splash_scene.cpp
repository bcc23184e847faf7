// SplashScene: the first scene, built from its layout.
#include "client/app/splash_scene.h"

#include "client/startup/startup_layouts.h"
#include "client/ui/client_layouts.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

void SplashScene::Build() {
  StartupLayouts::RegisterComponents();
  // Registration is skipped once the name is known, so a repeated Build does not run RegisterAll
  // again. A null Instantiate is only logged; Build still returns normally.
  if (!engine::Resources::IsRegistered(kName)) ClientLayouts::RegisterAll();
  if (engine::Resources::Instantiate(kName) == nullptr) engine::Log::Error("splash scene: no \"{}\" layout", kName);
}
