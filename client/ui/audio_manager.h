// AudioManager: the game scene's sound-effect player. One-shot sounds take the first idle
// source of a pool (adding a source when all are busy); looping sounds get one source each,
// kept by clip. Muting follows the player's sound setting and also pauses the music.
//
// The named sounds are static so callers need no reference: they play through Instance and
// do nothing when the scene has no audio manager.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class AudioManager : public engine::Behaviour<AudioManager> {
 public:
  static AudioManager* Instance();
  // The player's sound setting (Player.IsSFX). The player module installs it while the program
  // starts, so the first scene's manager already reads the saved state. Unset: on.
  static std::function<bool()>& soundSetting();

  std::map<std::string, engine::Ref<engine::AudioSource>> loopSound;  // by clip name
  std::vector<engine::Ref<engine::AudioSource>> sourcePool;
  bool IsMute = false;
  engine::Ref<engine::AudioSource> bgm;

  // Clips (scene data); LoadDefaultClips fills the unset ones from assets/sounds.
  std::vector<engine::AudioClipRef> slash;
  engine::AudioClipRef notSlash, slots, completed, lossLife, btnClick, flyerCome, slotsDollar;
  void LoadDefaultClips();

  void PlayEffectSound(const engine::AudioClipRef& clip, bool loop, float volume);
  void PauseEffectSound(const engine::AudioClipRef& clip);
  // Sets IsMute and applies it to the music (paused while muted).
  void SetMute(bool mute);

  static void PlaySlash();
  static void PlayNotSlash();
  static void PlaySlots();
  static void PlayCompleted();
  static void PlayBtnClick();
  static void PlayFlyerCome();
  static void PlaySlotsDollar();
  static void PlayLossLife();

  AudioManager() = default;
  AudioManager(const AudioManager& other);
  void Awake() override;
  void OnDestroy() override;
  void OnCloned(const engine::CloneMap& map) override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  static void PlayOne(engine::AudioClipRef AudioManager::*clip);
  void ApplyMute();
};
