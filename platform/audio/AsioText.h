#pragma once
// Copies text into the fixed-size character fields of the driver records: cut to fit, always terminated.

#include <cstring>
#include <string>

inline void CopyAsioText(char* dst, size_t size, const char* src)
{
    const size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

inline void CopyAsioText(char* dst, size_t size, const std::string& src)
{
    CopyAsioText(dst, size, src.c_str());
}
