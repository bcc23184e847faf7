// AudioClip: decoded sound, 16-bit PCM at its own rate and channel count. Clips are shared
// by handle between sources; the data never changes once loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples);

  // Reads a RIFF WAVE file of 8- or 16-bit PCM; nullptr (and a log line) when it is not one.
  static std::shared_ptr<AudioClip> LoadWav(const std::string& path);
  static std::shared_ptr<AudioClip> FromWavBytes(const std::string& name, const std::vector<uint8_t>& bytes);
  // 16-bit PCM RIFF WAVE bytes of this clip.
  std::vector<uint8_t> ToWavBytes() const;

  const std::string& name() const { return name_; }
  int frequency() const { return sampleRate_; }
  int channels() const { return channels_; }
  // Sample frames (one sample per channel each).
  int64_t samples() const { return channels_ > 0 ? static_cast<int64_t>(data_.size()) / channels_ : 0; }
  double length() const { return sampleRate_ > 0 ? static_cast<double>(samples()) / sampleRate_ : 0; }
  const std::vector<int16_t>& data() const { return data_; }

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<int16_t> data_;
};

using AudioClipRef = std::shared_ptr<AudioClip>;

}  // namespace engine
