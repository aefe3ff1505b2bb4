// A Windows host embeds the plug-in's window in a window of its own and hides the plug-in by
// hiding that window or minimising it. No JUCE component hears of either, so the window system
// itself is asked whether the plug-in's window shows. scripts/windows-test.sh runs it on a virtual
// display under wine; the Linux host's unmapping is the preview controls' test
// (PreviewControlsTest.AHostThatUnmapsItsWindowPausesThePreview).

#include <gtest/gtest.h>

#include "NativeWindowSupport.h"
#include "support/MessagePump.h"
#include "ui/NativeWindowVisibility.h"

#if JUCE_WINDOWS
namespace talvoren
{
namespace
{
using testsupport::pumpUntil;
using testsupport::setNativeWindowMapped;

TEST (NativeWindowVisibility, AWindowInsideAHiddenHostWindowIsNotViewable)
{
    juce::Component host, plugin;
    host.setBounds (40, 40, 320, 240);
    host.addToDesktop (0);
    host.setVisible (true);

    // Attached to the host's native window, as a host embeds a plug-in's view.
    plugin.setBounds (0, 0, 320, 240);
    plugin.addToDesktop (0, host.getWindowHandle());
    plugin.setVisible (true);

    EXPECT_FALSE (isNativeWindowViewable (juce::Component())) << "no native window: nothing to show";
    ASSERT_TRUE (pumpUntil ([&] { return isNativeWindowViewable (plugin); }));

    ASSERT_TRUE (setNativeWindowMapped (host, false));
    EXPECT_TRUE (pumpUntil ([&] { return ! isNativeWindowViewable (plugin); })) << "shown inside a hidden host window";
    EXPECT_TRUE (plugin.isShowing()) << "JUCE heard of the hiding, so this case shows nothing new";

    ASSERT_TRUE (setNativeWindowMapped (host, true));
    EXPECT_TRUE (pumpUntil ([&] { return isNativeWindowViewable (plugin); }));

    ASSERT_TRUE (testsupport::setNativeWindowMinimised (host, true));
    EXPECT_TRUE (pumpUntil ([&] { return ! isNativeWindowViewable (plugin); })) << "shown in a minimised host window";

    ASSERT_TRUE (testsupport::setNativeWindowMinimised (host, false));
    EXPECT_TRUE (pumpUntil ([&] { return isNativeWindowViewable (plugin); }));

    plugin.removeFromDesktop();
}

} // namespace
} // namespace talvoren
#endif
