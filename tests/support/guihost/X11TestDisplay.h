#pragma once
// The X11 side of the editor's test host: plain Xlib and XTest, no toolkit. Opens the display named by
// DISPLAY (Xvfb in CI), makes the host's windows, injects mouse and keys, probes pixels of the root window
// and writes screenshots of it (floating frames included) as PNG.

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace guihost
{
struct Rgb
{
    int red, green, blue;
    bool operator==(const Rgb& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

class X11TestDisplay
{
public:
    // Opens DISPLAY; IsOpen() tells whether that worked (GUI tests fail, never skip, without one).
    X11TestDisplay();
    ~X11TestDisplay();
    X11TestDisplay(const X11TestDisplay&) = delete;
    X11TestDisplay& operator=(const X11TestDisplay&) = delete;

    bool IsOpen() const { return m_pDisplay != nullptr; }
    unsigned long Root() const;
    // Whether the root window carries the property (what programs of the session left there).
    bool RootHasProperty(const char* name);

    // A mapped top-level window filled with background, as a host's editor window.
    unsigned long CreateHostWindow(int x, int y, int width, int height, Rgb background);
    void DestroyWindow(unsigned long window);
    void MoveWindow(unsigned long window, int x, int y);
    // Clears the window to its background, as the host repaints it.
    void ClearWindow(unsigned long window);
    // Found in the window tree (asked without provoking an X error: once the editor's toolkit runs, its
    // handler takes every X error of the process, and an unexpected one ends the test).
    bool WindowExists(unsigned long window);
    // Children of a window, bottom to top.
    std::vector<unsigned long> Children(unsigned long window);
    // Where the window's top-left corner is on the screen.
    void ScreenPosition(unsigned long window, int& x, int& y);
    void Size(unsigned long window, int& width, int& height);
    // The shown top-level window whose title contains titlePart; 0 when there is none.
    unsigned long FindShownTopLevel(const std::string& titlePart);
    // The window a top-level window says it is transient for (WM_TRANSIENT_FOR); 0 when it says none.
    unsigned long TransientFor(unsigned long window);
    // The shown top-level windows that bypass window management: menus, tooltips.
    std::vector<unsigned long> ShownPopUps();

    Rgb Pixel(int x, int y);
    // A rectangle of the screen read at once, row by row; empty when it cannot be read.
    std::vector<Rgb> Pixels(int x, int y, int width, int height);
    // The whole root window as PNG; false when it cannot be written.
    bool Screenshot(const std::string& path);

    void Click(int x, int y, int button = 1);
    // The pointer to a point of the screen, no button (a menu item is chosen once the pointer rests on it).
    void MovePointer(int x, int y);
    // One half of a click where the pointer is, for a button held (a user's press lasts a while).
    void SetButton(bool down, int button = 1);
    void PressKey(const char* keySymbol);
    // One half of a key stroke, for keys held down (a letter held, a modifier around another key).
    void SetKey(const char* keySymbol, bool down);

    void Sync();
    // True when the window that has the keyboard focus is the window or one of its descendants.
    bool HasFocusWithin(unsigned long window);
    void ScreenSize(int& width, int& height);

private:
    // The window or one of its descendants is the one looked for.
    bool IsInTree(unsigned long top, unsigned long window);

    _XDisplay* m_pDisplay = nullptr;
};
} // namespace guihost
