#pragma once
// The recordings' file format: a 44-byte RIFF/WAVE header (PCM, 2 channels, 16 bits) followed by the frames,
// left then right, each a little-endian int16. The header is built field by field in little-endian order,
// whatever the machine's byte order and struct layout.
//
// The size fields are 32 bits: the RIFF size (data bytes + 36) must fit, which caps a file just below 4 GiB.
// Counters stay 64 bits wide up to here; BuildWavHeader never lets a size field wrap.

#include <cstddef>
#include <cstdint>

constexpr std::size_t kWavHeaderBytes = 44;
constexpr int kWavChannels = 2;
constexpr int kWavBytesPerFrame = 4;
// The most frames whose data size, with the 36 bytes of header counted in the RIFF size, fits 32 bits.
constexpr std::uint64_t kWavMaxFrames = (0xFFFFFFFFull - 36) / kWavBytesPerFrame;

// The header of a file holding `frames` frames at rateHz; frames beyond kWavMaxFrames are counted as that.
void BuildWavHeader(unsigned char (&header)[kWavHeaderBytes], std::uint32_t rateHz, std::uint64_t frames);

// One sample as stored: clamped to -1..1, scaled by 32767 and truncated toward zero. NaN is stored as 0.
std::int16_t FloatToPcm16(float sample);

// Interleaves `frames` frames of the two channels into out (frames * 4 bytes), little-endian.
void ConvertToPcm16(const float* left, const float* right, std::size_t frames, unsigned char* out);
