// Two instances with their windows open, as a DAW shows them, and one of the windows closed: the
// other must go on taking its messages, timers and input. On Linux the VST3 wrapper serves every
// window of the module through the one run loop that the host gives them all; JUCE 7.0.5's
// wrapper left that loop when any window closed, and this build carries a correction for it
// (cmake/patches/). Each window talks to a service of its own (a loopback build takes its origin
// from TESSUN_TEST_SERVICE_ORIGIN), so what the window left open asks for shows in its own log.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "PreviewVolumeState.h"
#include "ScreenPixels.h"
#include "HostedBundle.h"
#include "support/LocalService.h"
#include "support/MessagePump.h"
#include "support/PointerSupport.h"

#include <cstdlib>
#include <set>

namespace
{
using talvoren::testsupport::LocalService;
using talvoren::testsupport::pumpUntil;
using talvoren::testsupport::restorePreviewVolume;
using talvoren::testsupport::screenPixels;

const juce::String searchPath = "/api/v1/samples/search/", packSearchPath = "/api/v1/packs/search/",
                   artworkPath = "/media/artwork/*";

int requestCount (LocalService& service, const juce::String& path)
{
    return service.requests (path).size();
}

class HostTwoWindows : public HostedBundleTest
{
protected:
    void TearDown() override
    {
        first.editor.reset();
        second.editor.reset();
        second.instance.reset();
        first.instance.reset();
    }

    struct Hosted
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    /** A new instance with its window open at `position` on the desktop, talking to `service`. */
    static void open (Hosted& hosted, LocalService& service, juce::Point<int> position)
    {
        talvoren::testsupport::setEnvironmentVariable ("TESSUN_TEST_SERVICE_ORIGIN", service.origin());
        juce::String error;
        hosted.instance = format().createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (hosted.instance, nullptr) << error;
        hosted.editor.reset (hosted.instance->createEditorIfNeeded());
        ASSERT_NE (hosted.editor, nullptr);
        hosted.editor->setTopLeftPosition (position);
        hosted.editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        hosted.editor->setVisible (true);
    }

    /** Starts a service for each window (the second's with these options) and opens both
        windows, the second one over the first; waits until both are at work: the first has shown
        its results (it asks for their artwork) and the second has asked for its own. Both windows
        share the host's run loop from then on. */
    void openBoth (const juce::StringArray& secondServiceOptions = {})
    {
        firstService = std::make_unique<LocalService>();
        secondService = std::make_unique<LocalService> (secondServiceOptions);
        ASSERT_TRUE (firstService->isRunning()) << firstService->startupError();
        ASSERT_TRUE (secondService->isRunning()) << secondService->startupError();

        ASSERT_NO_FATAL_FAILURE (open (first, *firstService, { 0, 0 }));
        ASSERT_NO_FATAL_FAILURE (open (second, *secondService, { 600, 460 }));
        ASSERT_TRUE (pumpUntil ([&] { return requestCount (*firstService, artworkPath) > 0
                                             && requestCount (*secondService, searchPath) > 0; }))
            << juce::JSON::toString (firstService->requests()) << juce::JSON::toString (secondService->requests());
    }

    /** Waits until the second window shows its results: its search is no longer under way. */
    void waitForSecondsResults()
    {
        ASSERT_TRUE (pumpUntil ([&] { return requestCount (*secondService, artworkPath) > 0; }))
            << juce::JSON::toString (secondService->requests());
    }

    /** The host closes the first window and keeps its instance, as a DAW does. */
    void closeFirst()
    {
        first.editor.reset();
        talvoren::testsupport::pumpPostedMessages();
    }

    std::unique_ptr<LocalService> firstService, secondService;
    Hosted first, second;
};

// A job's answer reaches its window in a message posted to the message thread: the search's,
// held back until the other window has closed, becomes rows that ask for their artwork.
TEST_F (HostTwoWindows, TheWindowLeftOpenStillRunsItsPostedMessages)
{
    // Set on the command line: without curl, the host's JUCE puts a blank line before the body
    // of a POST that has extra headers, so the service could not read a fault posted from here.
    ASSERT_NO_FATAL_FAILURE (openBoth ({ "--fault", searchPath + ",hold=true,delay_ms=120000" }));
    ASSERT_EQ (requestCount (*secondService, artworkPath), 0);

    closeFirst();
    ASSERT_TRUE (secondService->releaseHeld());

    EXPECT_TRUE (pumpUntil ([&] { return requestCount (*secondService, artworkPath) > 0; }))
        << "the search's answer never reached the window: " << juce::JSON::toString (secondService->requests());
}

// The window's timer follows a volume that the host restores, and JUCE's repaint timer draws the
// volume slider anew: the screen shows the slider move, and move back. The slider sits in the
// footer's right end (EditorLayout.cpp), clear of the separator line above it.
TEST_F (HostTwoWindows, TheWindowLeftOpenStillRunsItsTimersOnScreen)
{
    ASSERT_NO_FATAL_FAILURE (openBoth());
    ASSERT_NO_FATAL_FAILURE (waitForSecondsResults());

    const auto window = second.editor->getScreenBounds();
    const juce::Rectangle<int> slider (window.getRight() - 24 - 150, window.getBottom() - 36, 150, 32);

    // Drawn means more than one colour: an area that has not been drawn yet is all one.
    const auto drawn = [&]
    {
        const auto pixels = screenPixels (slider);
        return std::set<juce::uint32> (pixels.begin(), pixels.end()).size() > 1;
    };
    ASSERT_TRUE (pumpUntil (drawn)) << "the volume slider was never drawn";

    closeFirst();
    const auto atFullVolume = screenPixels (slider);
    ASSERT_FALSE (atFullVolume.empty());

    ASSERT_TRUE (restorePreviewVolume (*second.instance, "0.25"));
    ASSERT_TRUE (pumpUntil ([&] { return screenPixels (slider) != atFullVolume; }))
        << "the slider did not follow the volume the host restored";

    ASSERT_TRUE (restorePreviewVolume (*second.instance, "1.0"));
    EXPECT_TRUE (pumpUntil ([&] { return screenPixels (slider) == atFullVolume; }))
        << "the slider did not come back to full volume";
}

// A real click on the window's "Packs" switch, through the X server, starts a pack search. The
// switch's place is the layout's (EditorLayout.cpp): below the 74 px header and 14 px of margin,
// the second button of its row, 106 to 172 px from the left.
TEST_F (HostTwoWindows, TheWindowLeftOpenStillTakesClicksWithPointerOnWindow)
{
    if (! talvoren::testsupport::pointerToolAvailable())
        GTEST_SKIP() << "xdotool is needed to press the X pointer";

    ASSERT_NO_FATAL_FAILURE (openBoth());
    ASSERT_NO_FATAL_FAILURE (waitForSecondsResults());
    closeFirst();
    ASSERT_EQ (requestCount (*secondService, packSearchPath), 0);

    talvoren::testsupport::movePointer (second.editor->getScreenPosition() + juce::Point<int> (139, 109));
    talvoren::testsupport::xdotool ("click 1");

    const auto packSearchAskedFor = [&] { return requestCount (*secondService, packSearchPath) > 0; };
    EXPECT_TRUE (talvoren::testsupport::pumpUntilNudging (packSearchAskedFor, 60000))
        << "the click on \"Packs\" was not acted on: " << juce::JSON::toString (secondService->requests());
}

} // namespace
