/*
 * Adds a current driver to the list, kept as an index and a pointer that are set and cleared
 * together. Loading looks the name up, closes the old driver, opens the new one and falls back to
 * the old name if that fails. One list at a time can be registered as process-wide, through a
 * plain pointer that does not own it.
 */
#include "platform/audio/CAsioDrivers.h"

#include <cstring>

namespace
{
CAsioDrivers* g_pProcessWide = nullptr;
}

CAsioDrivers::~CAsioDrivers()
{
    removeCurrentDriver();
    // A list registered later keeps its place when an older one is destroyed.
    if (g_pProcessWide == this)
        g_pProcessWide = nullptr;
}

void CAsioDrivers::MakeProcessWide()
{
    g_pProcessWide = this;
}

CAsioDrivers* CAsioDrivers::ProcessWide()
{
    return g_pProcessWide;
}

int CAsioDrivers::FindByName(const char* name) const
{
    char candidate[asio::kDriverNameSize];
    // Shortened names are compared, so a long stored name matches in its cut form, and the first
    // row wins among equals.
    for (int i = 0; i < asioGetNumDev(); ++i)
        if (asioGetDriverName(i, candidate, sizeof(candidate)) == 0 && std::strcmp(candidate, name) == 0)
            return i;
    return -1;
}

bool CAsioDrivers::OpenAsCurrent(int index)
{
    CAsioDriver* driver = nullptr;
    if (asioOpenDriver(index, &driver) != 0)
        return false;
    m_currentIndex = index;
    m_pCurrent = driver;
    return true;
}

bool CAsioDrivers::loadDriver(const char* name)
{
    if (name == nullptr)
        return false;
    const int index = FindByName(name);
    if (index < 0)
        return false;
    // Saved before the removal, which resets the index the name is read from. Closing must precede
    // opening, since a row that is already open is refused; reloading the current name therefore
    // yields a fresh object.
    char previous[asio::kDriverNameSize] = {};
    getCurrentDriverName(previous);
    removeCurrentDriver();
    if (OpenAsCurrent(index))
        return true;
    if (previous[0] != '\0' && std::strcmp(previous, name) != 0)
    {
        const int previousIndex = FindByName(previous);
        // With "ALSA" current and "Null" failing to open, row 1 is opened again. It is a new
        // object that needs its own init, and loadDriver still returns false.
        if (previousIndex >= 0)
            OpenAsCurrent(previousIndex);
    }
    return false;
}

void CAsioDrivers::removeCurrentDriver()
{
    if (m_currentIndex >= 0)
        asioCloseDriver(static_cast<int>(m_currentIndex));
    m_currentIndex = -1;
    m_pCurrent = nullptr;
}

bool CAsioDrivers::getCurrentDriverName(char* name) const
{
    if (m_currentIndex < 0 || name == nullptr)
        return false;
    return asioGetDriverName(static_cast<int>(m_currentIndex), name, asio::kDriverNameSize) == 0;
}
