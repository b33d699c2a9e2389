/*
 * Off Windows and macOS, judges by environment variables alone, without connecting; an empty value
 * counts as unset.
 */
#include "platform/os/Display.h"

#include <cstdlib>

bool IsDisplayAvailable()
{
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] != '\0';
    };
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
#endif
}
