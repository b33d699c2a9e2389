#pragma once
// Text answers to a host. The format never tells the plug-in how large the host's buffer is, so every answer
// is written fresh (never appended to what the buffer held) and cut to the format's limit for that kind of
// text, terminator included. A null buffer is left alone.

#include <cstddef>
#include <cstring>
#include <string>

// Names are cut to this many characters before they reach the host.
constexpr std::size_t kHostNameChars = 23;

// Copies text into dst, cut to capacity - 1 characters, always terminated.
inline void CopyHostText(char* dst, std::size_t capacity, const char* text)
{
    if (dst == nullptr || capacity == 0)
        return;
    const char* src = text != nullptr ? text : "";
    std::size_t length = std::strlen(src);
    if (length >= capacity)
        length = capacity - 1;
    std::memcpy(dst, src, length);
    dst[length] = '\0';
}

// A name for the host: cut to kHostNameChars characters, then to the buffer's capacity.
inline void CopyHostName(char* dst, std::size_t capacity, const std::string& name)
{
    const std::string cut = name.substr(0, kHostNameChars);
    CopyHostText(dst, capacity, cut.c_str());
}
