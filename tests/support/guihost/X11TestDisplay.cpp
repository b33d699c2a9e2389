/*
 * Drives and observes an X server for GUI tests over one connection, which the constructor opens
 * and the destructor closes. Methods that change something finish with XSync, so the server has
 * handled the request when they return, and screen reads sync first for the same reason. Questions
 * about windows that another client may destroy run inside an ErrorTrap, which swaps the
 * process-wide X error handler while it lives. Window searches build on Children, and a screenshot
 * turns the root image into PNG rows packed by zlib. Apart from IsOpen, the public methods use the
 * connection without checking it, so IsOpen has to be asked first.
 */
#include "tests/support/guihost/X11TestDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <zlib.h>

#include <atomic>
#include <fstream>
#include <memory>

namespace guihost
{
namespace
{
unsigned long PixelOf(Display* display, Rgb colour)
{
    XColor xcolour{};
    // XColor channels have 16 bits, so 0..255 is stretched by 257: 255 becomes 65535 and 128
    // becomes 32896 (0x8080).
    xcolour.red = static_cast<unsigned short>(colour.red * 257);
    xcolour.green = static_cast<unsigned short>(colour.green * 257);
    xcolour.blue = static_cast<unsigned short>(colour.blue * 257);
    XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &xcolour);
    return xcolour.pixel;
}

// The fixed shifts expect red in bits 16-23, green in 8-15 and blue in 0-7: pixel 0x336699 gives
// 51, 102, 153.
Rgb RgbOf(XImage* image, int x, int y)
{
    const unsigned long pixel = XGetPixel(image, x, y);
    return {static_cast<int>((pixel & image->red_mask) >> 16),
            static_cast<int>((pixel & image->green_mask) >> 8), static_cast<int>(pixel & image->blue_mask)};
}

// Highest byte first, the order PNG uses: 1000 is appended as 00 00 03 E8.
void AppendBigEndian(std::vector<unsigned char>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void AppendChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    AppendBigEndian(out, static_cast<uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so its start is noted after the length
    // is written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    AppendBigEndian(
        out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A PNG of 8-bit RGB rows already filtered, written with zlib alone.
bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rows)
{
    std::vector<unsigned char> header;
    AppendBigEndian(header, static_cast<uint32_t>(width));
    AppendBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(),
                  {8, 2, 0, 0, 0}); // depth 8, colour type RGB, deflate, no filter, no interlace
    // compress takes the buffer's capacity in packedSize and puts the real packed length there,
    // hence the resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size())) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    AppendChunk(file, "IHDR", header);
    AppendChunk(file, "IDAT", packed);
    AppendChunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

// Other clients (the editor, its process) make and destroy windows while the test walks the tree: a window
// gone between the listing and the question is an X error, which would end the test through the toolkit's or
// Xlib's handler. Within a trap such errors are counted instead, and the question's answer is "none".
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : m_pDisplay(display)
    {
        // Errors of requests made before the trap still go to the handler that was in force for
        // them.
        XSync(m_pDisplay, False);
        // The counter is shared, so a nested trap (Children inside FindShownTopLevel) also resets
        // it for the outer one. Caught speaks for the innermost trap's span.
        s_errors.store(0);
        m_previous = XSetErrorHandler(&ErrorTrap::Count);
    }
    ~ErrorTrap()
    {
        // Late errors must arrive while Count is still installed; restored earlier, the previous
        // handler would get them.
        XSync(m_pDisplay, False);
        XSetErrorHandler(m_previous);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool Caught()
    {
        // Errors arrive asynchronously, so the count is complete only after a round trip.
        XSync(m_pDisplay, False);
        return s_errors.load() != 0;
    }

private:
    static int Count(Display*, XErrorEvent*)
    {
        s_errors.fetch_add(1);
        return 0;
    }

    // Static because an Xlib error handler gets no user argument through which it could reach the
    // trap.
    static std::atomic<int> s_errors;
    Display* m_pDisplay;
    XErrorHandler m_previous = nullptr;
};

std::atomic<int> ErrorTrap::s_errors{0};

struct ImageDeleter
{
    // Frees the structure together with its pixel data. It goes through a pointer in the image, so
    // it needs a non-null one, which unique_ptr ensures.
    void operator()(XImage* image) const { XDestroyImage(image); }
};
} // namespace

X11TestDisplay::X11TestDisplay() : m_pDisplay(XOpenDisplay(nullptr)) {}

X11TestDisplay::~X11TestDisplay()
{
    if (m_pDisplay != nullptr)
        XCloseDisplay(m_pDisplay);
}

unsigned long X11TestDisplay::Root() const
{
    return DefaultRootWindow(m_pDisplay);
}

bool X11TestDisplay::RootHasProperty(const char* name)
{
    // True asks for an existing atom only: a name no client has interned gives None, and the
    // question does not create it.
    const Atom property = XInternAtom(m_pDisplay, name, True);
    if (property == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // One 32-bit unit is enough, since only existence matters. A missing property also returns
    // Success, but with type None.
    const bool read =
        XGetWindowProperty(m_pDisplay, DefaultRootWindow(m_pDisplay), property, 0, 1, False, AnyPropertyType,
                           &type, &format, &count, &remaining, &data) == Success;
    if (data != nullptr)
        XFree(data);
    return read && type != None;
}

// Depth and visual are copied from the root. Width and height must be above zero, or the server
// answers with an error that no trap catches here.
unsigned long X11TestDisplay::CreateHostWindow(int x, int y, int width, int height, Rgb background)
{
    XSetWindowAttributes attributes{};
    attributes.background_pixel = PixelOf(m_pDisplay, background);
    attributes.override_redirect = False;
    const Window window =
        XCreateWindow(m_pDisplay, Root(), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                      0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XMapWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);
    return window;
}

// Subwindows go with it. There is no ErrorTrap, so a window already gone reaches the handler in
// force.
void X11TestDisplay::DestroyWindow(unsigned long window)
{
    XDestroyWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);
}

void X11TestDisplay::MoveWindow(unsigned long window, int x, int y)
{
    XMoveWindow(m_pDisplay, window, x, y);
    XSync(m_pDisplay, False);
}

void X11TestDisplay::ClearWindow(unsigned long window)
{
    XClearWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);
}

bool X11TestDisplay::WindowExists(unsigned long window)
{
    XSync(m_pDisplay, False);
    return IsInTree(Root(), window);
}

// Depth-first walk with its own stack; top itself counts as a match. A window that vanishes during
// the walk simply yields no children.
bool X11TestDisplay::IsInTree(unsigned long top, unsigned long window)
{
    std::vector<unsigned long> pending = {top};
    while (!pending.empty())
    {
        const unsigned long next = pending.back();
        pending.pop_back();
        if (next == window)
            return true;
        const std::vector<unsigned long> children = Children(next);
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return false;
}

std::vector<unsigned long> X11TestDisplay::Children(unsigned long window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<unsigned long> result;
    ErrorTrap trap(m_pDisplay);
    // Zero means the question failed, for example because the window is gone; the result is then
    // empty, as for a window without children.
    if (XQueryTree(m_pDisplay, window, &root, &parent, &children, &count) == 0)
        return result;
    result.assign(children, children + count);
    if (children != nullptr)
        XFree(children);
    return result;
}

void X11TestDisplay::ScreenPosition(unsigned long window, int& x, int& y)
{
    Window child = 0;
    ErrorTrap trap(m_pDisplay);
    // Translating the window's own (0, 0) to the root takes in each parent between them, such as a
    // window manager's frame.
    XTranslateCoordinates(m_pDisplay, window, Root(), 0, 0, &x, &y, &child);
}

void X11TestDisplay::Size(unsigned long window, int& width, int& height)
{
    // Zeroed first, so a window that no longer exists is reported as 0 by 0.
    XWindowAttributes attributes{};
    ErrorTrap trap(m_pDisplay);
    XGetWindowAttributes(m_pDisplay, window, &attributes);
    width = attributes.width;
    height = attributes.height;
}

unsigned long X11TestDisplay::TransientFor(unsigned long window)
{
    Window owner = 0;
    ErrorTrap trap(m_pDisplay);
    return XGetTransientForHint(m_pDisplay, window, &owner) != 0 && !trap.Caught() ? owner : 0;
}

unsigned long X11TestDisplay::FindShownTopLevel(const std::string& titlePart)
{
    ErrorTrap trap(m_pDisplay);
    // Only direct children of the root are looked at, bottom to top, so of several matches the
    // lowest in the stack wins.
    for (unsigned long window : Children(Root()))
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_pDisplay, window, &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        char* name = nullptr;
        const bool found = XFetchName(m_pDisplay, window, &name) != 0 && name != nullptr &&
                           std::string(name).find(titlePart) != std::string::npos;
        if (name != nullptr)
            XFree(name);
        if (found)
            return window;
    }
    return 0;
}

std::vector<unsigned long> X11TestDisplay::ShownPopUps()
{
    ErrorTrap trap(m_pDisplay);
    std::vector<unsigned long> popUps;
    for (unsigned long window : Children(Root()))
    {
        XWindowAttributes attributes{};
        // A window destroyed since the listing makes the call return 0 and is left out.
        if (XGetWindowAttributes(m_pDisplay, window, &attributes) != 0 &&
            attributes.map_state == IsViewable && attributes.override_redirect)
            popUps.push_back(window);
    }
    return popUps;
}

Rgb X11TestDisplay::Pixel(int x, int y)
{
    XSync(m_pDisplay, False);
    std::unique_ptr<XImage, ImageDeleter> image(
        XGetImage(m_pDisplay, Root(), x, y, 1, 1, AllPlanes, ZPixmap));
    // RgbOf yields no negative channel, so -1 cannot be mistaken for a colour on the screen.
    return image != nullptr ? RgbOf(image.get(), 0, 0) : Rgb{-1, -1, -1};
}

std::vector<Rgb> X11TestDisplay::Pixels(int x, int y, int width, int height)
{
    XSync(m_pDisplay, False);
    std::vector<Rgb> pixels;
    std::unique_ptr<XImage, ImageDeleter> image(XGetImage(m_pDisplay, Root(), x, y,
                                                          static_cast<unsigned>(width),
                                                          static_cast<unsigned>(height), AllPlanes, ZPixmap));
    if (image == nullptr)
        return pixels;
    // The pixel at (column, row) ends up at index row * width + column: with width 10, column 3 of
    // row 2 is element 23.
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(RgbOf(image.get(), column, row));
    return pixels;
}

bool X11TestDisplay::Screenshot(const std::string& path)
{
    XSync(m_pDisplay, False);
    XWindowAttributes attributes;
    XGetWindowAttributes(m_pDisplay, Root(), &attributes);
    const int width = attributes.width, height = attributes.height;
    std::unique_ptr<XImage, ImageDeleter> image(XGetImage(m_pDisplay, Root(), 0, 0,
                                                          static_cast<unsigned>(width),
                                                          static_cast<unsigned>(height), AllPlanes, ZPixmap));
    if (image == nullptr)
        return false;
    // Rows of RGB bytes, each behind PNG's filter byte 0 (none).
    std::vector<unsigned char> rows;
    // Three bytes a pixel plus the filter byte: a 1280 by 1024 screen takes 1024 * 3841 = 3933184
    // bytes.
    rows.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
    for (int y = 0; y < height; ++y)
    {
        rows.push_back(0);
        for (int x = 0; x < width; ++x)
        {
            const Rgb pixel = RgbOf(image.get(), x, y);
            rows.insert(rows.end(),
                        {static_cast<unsigned char>(pixel.red), static_cast<unsigned char>(pixel.green),
                         static_cast<unsigned char>(pixel.blue)});
        }
    }
    return WritePng(path, width, height, rows);
}

void X11TestDisplay::MovePointer(int x, int y)
{
    XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
    XSync(m_pDisplay, False);
}

void X11TestDisplay::SetButton(bool down, int button)
{
    XTestFakeButtonEvent(m_pDisplay, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XSync(m_pDisplay, False);
}

void X11TestDisplay::Click(int x, int y, int button)
{
    // The motion comes first because a button event lands wherever the pointer is; one sync at the
    // end covers the three events.
    XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_pDisplay, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(m_pDisplay, static_cast<unsigned>(button), False, CurrentTime);
    XSync(m_pDisplay, False);
}

void X11TestDisplay::PressKey(const char* keySymbol)
{
    SetKey(keySymbol, true);
    SetKey(keySymbol, false);
}

void X11TestDisplay::SetKey(const char* keySymbol, bool down)
{
    // Takes keysym names such as "Return". The code names a physical key without modifiers, so
    // Shift has to be held through its own SetKey call.
    const KeyCode code = XKeysymToKeycode(m_pDisplay, XStringToKeysym(keySymbol));
    XTestFakeKeyEvent(m_pDisplay, code, down ? True : False, CurrentTime);
    XSync(m_pDisplay, False);
}

void X11TestDisplay::Sync()
{
    XSync(m_pDisplay, False);
}

bool X11TestDisplay::HasFocusWithin(unsigned long window)
{
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(m_pDisplay, &focus, &revertTo);
    // None and PointerRoot are special values rather than windows, so they are ruled out before
    // the tree is walked.
    return focus != None && focus != PointerRoot && IsInTree(window, focus);
}

void X11TestDisplay::ScreenSize(int& width, int& height)
{
    // Read from what Xlib holds locally, without asking the server as Screenshot does.
    width = DisplayWidth(m_pDisplay, DefaultScreen(m_pDisplay));
    height = DisplayHeight(m_pDisplay, DefaultScreen(m_pDisplay));
}
} // namespace guihost
