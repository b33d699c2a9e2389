#pragma once
// Catches the X errors of the calls made while it lives, instead of letting GDK's handler end the process.
// Reparenting into a host's window, and tearing down a window whose host destroyed its parent first, run
// into BadWindow errors that are expected and harmless. The destructor does not wait for the X server: the
// errors of the calls made inside the trap are ignored whenever they come back (Sync waits and tells).

class CX11ErrorTrap
{
public:
    CX11ErrorTrap();
    ~CX11ErrorTrap();
    CX11ErrorTrap(const CX11ErrorTrap&) = delete;
    CX11ErrorTrap& operator=(const CX11ErrorTrap&) = delete;

    // Waits for the server and answers the X error code of the first failed call (0: none); the trap
    // stays set until the destructor.
    int Sync();

private:
    void* m_pDisplay; // the GdkDisplay, null without an X11 display
};
