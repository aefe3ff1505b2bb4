// The X headers come with JUCE's X11 helpers; no other JUCE header may come first.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>

#include "ScreenPixels.h"

namespace talvoren::testsupport
{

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

} // namespace talvoren::testsupport
