// The X headers come with JUCE's X11 helpers; no other JUCE header may come first.
#if defined (__linux__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include <juce_gui_basics/juce_gui_basics.h>

#include "ScreenPixels.h"

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace talvoren::testsupport
{

#if JUCE_WINDOWS
std::vector<juce::uint32> screenPixels (juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return {};

    // The screen's device context shows every window's pixels, another process's included (under
    // wine, read back from the X display it draws on).
    auto* screen = ::GetDC (nullptr);
    auto* memory = ::CreateCompatibleDC (screen);
    auto* bitmap = ::CreateCompatibleBitmap (screen, area.getWidth(), area.getHeight());
    auto* previous = ::SelectObject (memory, bitmap);
    const auto copied = ::BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(), SRCCOPY);
    ::SelectObject (memory, previous);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight();   // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    std::vector<juce::uint32> pixels ((size_t) area.getWidth() * (size_t) area.getHeight());
    const auto rows = copied ? ::GetDIBits (memory, bitmap, 0, (UINT) area.getHeight(), pixels.data(), &info, DIB_RGB_COLORS) : 0;

    ::DeleteObject (bitmap);
    ::DeleteDC (memory);
    ::ReleaseDC (nullptr, screen);

    if (rows != area.getHeight())
        return {};

    // 0x00RRGGBB, as the X server gives them.
    for (auto& pixel : pixels)
        pixel &= 0x00ffffff;

    return pixels;
}
#else
std::vector<juce::uint32> screenPixels (juce::Rectangle<int> area)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr || area.isEmpty())
        return {};

    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    // The root window's contents are the screen's: another process's windows included.
    auto* image = x11->xGetImage (display, x11->xDefaultRootWindow (display), area.getX(), area.getY(),
                                  (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    std::vector<juce::uint32> pixels;
    pixels.reserve ((size_t) area.getWidth() * (size_t) area.getHeight());

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            pixels.push_back ((juce::uint32) XGetPixel (image, x, y));

    x11->xDestroyImage (image);
    return pixels;
}
#endif

} // namespace talvoren::testsupport
