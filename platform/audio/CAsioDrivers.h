#pragma once
// The driver list with a current driver: loads a driver by its (stored) name, and is the process-wide list
// that the free ASIO* functions forward to once MakeProcessWide has been called. Main thread only.

#include "platform/audio/CAsioDriverList.h"

#include <string>

class CAsioDrivers : public CAsioDriverList
{
public:
    CAsioDrivers() = default;
    ~CAsioDrivers() override;

    // Opens the first driver whose name (as asioGetDriverName gives it) equals name exactly, closing the
    // current one first. When opening fails, the previous driver is opened again (if it was another) and
    // false is returned; false also when no name matches (the current driver then stays).
    bool loadDriver(const char* name);
    void removeCurrentDriver();
    // Copies the current driver's name (32 characters at most); false without one.
    bool getCurrentDriverName(char* name) const;
    long getCurrentDriverIndex() const { return m_currentIndex; }
    CAsioDriver* CurrentDriver() const { return m_pCurrent; }

    void MakeProcessWide();
    // The list the ASIO* functions use; null when none.
    static CAsioDrivers* ProcessWide();

private:
    bool OpenAsCurrent(int index);
    int FindByName(const char* name) const;

    long m_currentIndex = -1;
    CAsioDriver* m_pCurrent = nullptr;
};
