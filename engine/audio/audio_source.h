// AudioSource: plays clips on one voice of the installed audio back end.
#pragma once

#include "engine/audio/audio_backend.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource : public Behaviour<AudioSource> {
 public:
  AudioSource() = default;
  // A copy gets its own voice.
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  AudioClipRef clip;
  bool playOnAwake = false;

  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  float volume() const { return volume_; }
  // Clamped to 0..1.
  void SetVolume(float volume);
  bool mute() const { return mute_; }
  void SetMute(bool mute);

  void Play();
  // Plays `clip` once on this source's voice at a volume scale (does not change `clip`).
  void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1);
  void Pause();
  void UnPause();
  void Stop();
  bool isPlaying() const;
  bool isPaused() const;

  void Awake() override;
  void OnDisable() override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  VoiceId Voice();
  float Effective(float scale = 1) const { return mute_ ? 0.0f : volume_ * scale; }
  VoiceId voice_ = 0;
  AudioBackend* backend_ = nullptr;  // the back end the voice belongs to
  bool loop_ = false;
  float volume_ = 1;
  bool mute_ = false;
};

}  // namespace engine
