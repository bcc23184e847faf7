// AudioBackend: where sources' sounds go. Voices are numbered channels a source owns; the
// back end plays a clip on a voice once or looping, at a volume, and says whether it still
// plays. The null back end keeps time with a clock so headless runs see the same "is it
// still playing" answers as the window build; the SDL2 back end mixes into the sound card.
#pragma once

#include "engine/audio/audio_clip.h"

#include <functional>
#include <memory>

namespace engine {

using VoiceId = int;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;
  virtual VoiceId CreateVoice() = 0;
  virtual void DestroyVoice(VoiceId voice) = 0;
  // Starts the clip from its beginning, replacing whatever the voice played.
  virtual void Play(VoiceId voice, AudioClipRef clip, bool loop, float volume) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void Pause(VoiceId voice) = 0;
  virtual void Resume(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  virtual void SetLoop(VoiceId voice, bool loop) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  virtual bool IsPaused(VoiceId voice) const = 0;
  virtual int voiceCount() const = 0;

  // The back end sources use; the null one until a host installs another.
  static AudioBackend& Current();
  static void Install(std::unique_ptr<AudioBackend> backend);
};

// Plays nothing; a voice "plays" for its clip's length of the clock it was given (real time
// by default: sound does not slow down with the game's time scale).
class NullAudioBackend final : public AudioBackend {
 public:
  explicit NullAudioBackend(std::function<double()> clock = {});
  ~NullAudioBackend() override;
  const char* name() const override { return "null"; }
  VoiceId CreateVoice() override;
  void DestroyVoice(VoiceId voice) override;
  void Play(VoiceId voice, AudioClipRef clip, bool loop, float volume) override;
  void Stop(VoiceId voice) override;
  void Pause(VoiceId voice) override;
  void Resume(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  void SetLoop(VoiceId voice, bool loop) override;
  bool IsPlaying(VoiceId voice) const override;
  bool IsPaused(VoiceId voice) const override;
  int voiceCount() const override;

  // Clips started so far, for tests that check what was heard.
  int playCount() const { return playCount_; }

 private:
  struct Voice;
  Voice* Find(VoiceId id) const;
  double Now() const;
  std::function<double()> clock_;
  std::vector<std::unique_ptr<Voice>> voices_;
  VoiceId nextId_ = 1;
  int playCount_ = 0;
};

// Opens the default output device; nullptr when SDL has none (headless machines).
std::unique_ptr<AudioBackend> CreateSdlAudioBackend();

}  // namespace engine
