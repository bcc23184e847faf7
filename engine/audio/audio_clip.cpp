/*
 * Converts between RIFF/WAVE bytes and clips of 16-bit samples. LoadWav reads a file and passes
 * its bytes to FromWavBytes, which walks the chunks until it reaches the samples; ToWavBytes
 * writes a clip back out. The helpers handle numbers one byte at a time, lowest first, so the
 * result does not depend on the host's byte order. A failed load logs a warning and returns a null
 * pointer.
 */
#include "engine/audio/audio_clip.h"

#include "engine/core/log.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

// The top byte is widened to unsigned before the shift, because 0x80 or more would reach the sign
// bit of an int. Bytes 44 AC 00 00 (hex) give 44100.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), data_(std::move(samples)) {}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Warning("audio: cannot open {}", path);
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string name = path;
  // The directory goes first, so a dot in a folder name is not taken for the extension:
  // "sfx.v2/hit.wav" becomes "hit".
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos) name = name.substr(0, dot);
  return FromWavBytes(name, bytes);
}

std::shared_ptr<AudioClip> AudioClip::FromWavBytes(const std::string& name, const std::vector<uint8_t>& b) {
  auto fail = [&](const char* why) -> std::shared_ptr<AudioClip> {
    Log::Warning("audio: {} is not a usable WAVE file: {}", name, why);
    return nullptr;
  };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    return fail("no RIFF/WAVE header");
  }
  int channels = 0, rate = 0, bits = 0;
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const uint32_t size = U32(b.data() + pos + 4);
    const size_t body = pos + 8;
    // The loop test keeps body within the buffer, so this subtraction cannot wrap, whereas adding
    // an untested size to body could where size_t is 32 bits.
    if (size > b.size() - body) return fail("chunk runs past the end");
    if (std::memcmp(b.data() + pos, "fmt ", 4) == 0) {
      // The fields read below end at byte 16 of the chunk.
      if (size < 16) return fail("short format chunk");
      if (U16(b.data() + body) != 1) return fail("not PCM");
      channels = U16(b.data() + body + 2);
      rate = static_cast<int>(U32(b.data() + body + 4));
      bits = U16(b.data() + body + 14);
      haveFormat = true;
    } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
      if (!haveFormat) return fail("data before format");
      // A rate too large for int has turned negative by now and fails the lower bound.
      if (channels < 1 || channels > 8 || rate < 1000 || rate > 192000) return fail("odd format");
      std::vector<int16_t> samples;
      if (bits == 16) {
        samples.resize(size / 2);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(U16(b.data() + body + 2 * i));
      } else if (bits == 8) {
        samples.resize(size);
        // 8-bit samples are unsigned with silence at 128: 128 becomes 0, 255 becomes 32512 and 0
        // becomes -32768.
        for (size_t i = 0; i < size; ++i) samples[i] = static_cast<int16_t>((b[body + i] - 128) << 8);
      } else {
        return fail("only 8- and 16-bit samples");
      }
      // Drops an incomplete last frame: 7 stereo samples become 6.
      samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
      return std::make_shared<AudioClip>(name, rate, channels, std::move(samples));
    }
    pos = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return fail("no data chunk");
}

std::vector<uint8_t> AudioClip::ToWavBytes() const {
  std::vector<uint8_t> out;
  const uint32_t dataBytes = static_cast<uint32_t>(data_.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header make 36.
  Put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(channels_));
  Put32(out, static_cast<uint32_t>(sampleRate_));
  // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
  Put32(out, static_cast<uint32_t>(sampleRate_ * channels_ * 2));
  Put16(out, static_cast<uint16_t>(channels_ * 2));
  Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, dataBytes);
  for (int16_t s : data_) Put16(out, static_cast<uint16_t>(s));
  return out;
}

}  // namespace engine
