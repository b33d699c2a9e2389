#pragma once
// Writes rendered test audio as a stereo RIFF/WAVE file, so a rendering can be listened to or compared with
// other tools. Plain functions on the caller's thread; no state.

#include <string>
#include <vector>

namespace vsthost
{

enum class WavSampleFormat
{
    Pcm16,   // 16-bit integer; samples clipped to [-1, 1] and rounded
    Float32, // 32-bit IEEE float (format tag 3), written as given
};

// Writes left and right (equal lengths) interleaved at sampleRate Hz. Every write is checked; on failure
// returns false with a readable error, and the file may be incomplete.
bool WriteWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
              int sampleRate, WavSampleFormat format, std::string& error);

} // namespace vsthost
