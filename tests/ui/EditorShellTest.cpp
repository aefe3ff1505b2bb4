// The window's shell: what a new window shows and asks for, its 33 ms timer, and closing it while
// its jobs are still on their way.

#include "EditorTestRig.h"
#include "support/PointerSupport.h"

#include "catalogue/CredentialStore.h"
#include "catalogue/DownloadsFolder.h"
#include "processor/support/AudioFixtures.h"
#include "processor/support/PreviewRenderAccess.h"
#include "jobs/BackgroundJob.h"
#include "ui/NativeWindowVisibility.h"

namespace talvoren
{
using namespace testsupport;

namespace
{
// A loop of one second at 120 BPM, installed in the processor as a preview job would.
void loadLoopPreview (TessunAudioProcessor& processor)
{
    const auto audio = fixtures::sine (2, 44100, 440.0, 44100.0);
    juce::WavAudioFormat wav;
    const auto data = fixtures::writeWith (wav, audio, 44100.0);
    ASSERT_TRUE (processor.setPreview (TessunAudioProcessor::preparePreview (data, 120.0, true, false, 120.0)));
}

juce::StringArray requestPaths (const juce::var& log)
{
    juce::StringArray paths;

    for (const auto& entry : *log.getArray())
        paths.add (entry["path"].toString());

    return paths;
}
} // namespace

class EditorShellTest : public EditorTest {};

TEST_F (EditorShellTest, ShowsEightPlaceholderRowsUntilTheFirstAnswer)
{
    // The first answer is held back until the window has been seen as it opens.
    ASSERT_TRUE (service->holdRequests ("/api/v1/samples/search/", juce::JSON::parse (R"({"times": 1})")));
    openWindow (false);
    auto window = access();

    EXPECT_EQ (editor->getWidth(), 980);
    EXPECT_EQ (editor->getHeight(), 720);
    ASSERT_EQ (window.resultRows().size(), 8u);

    const char* const titles[] = { "Bass Loop A Minor 01", "Bass Loop F Minor 01", "Drum Fill 01", "Drum Loop 01",
                                   "Drum Loop 06", "Drum Loop Top 09", "Horn Loop A Minor", "Lead Loop C Minor" };

    for (size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (titles[i]);
        const auto& sound = window.resultRows()[i]->sound;
        EXPECT_EQ (sound.title, titles[i]);
        EXPECT_EQ (sound.pack, "Afro House");
        EXPECT_EQ (sound.publisher, "Talvoren");
        // Durations below half a second show as 0:00.
        EXPECT_EQ (window.resultRows()[i]->durationLabel.getText(), "0:00");
    }

    ASSERT_TRUE (service->releaseHeld ("/api/v1/samples/search/"));
    ASSERT_TRUE (pumpUntil ([&] { return ! window.searchInFlight(); }));
    EXPECT_EQ (window.resultRows().size(), 40u) << "the first answer replaces the placeholders";
    EXPECT_EQ (window.statusLabel().getText(), "600 catalogue sounds");
}

TEST_F (EditorShellTest, TheStoredTokenDecidesTheSignButtonAndTheAccountRequest)
{
    openWindow();
    EXPECT_EQ (access().signInButton().getButtonText(), "Sign In");
    EXPECT_EQ (requestCount ("/api/v1/account/"), 0) << "no token, no account request";
    closeWindow();

    storeSignedInToken();
    openWindow();
    auto window = access();
    EXPECT_EQ (window.signInButton().getButtonText(), "Sign Out");
    EXPECT_TRUE (window.catalogueClient().isSignedIn());
    ASSERT_TRUE (pumpUntil ([&] { return window.accountCredits() == 100; }));
    EXPECT_EQ (requestCount ("/api/v1/account/"), 1);
}

TEST_F (EditorShellTest, OpeningStartsItsFiveJobsAndTheFirstSearchHasNoVocabularyYet)
{
    storeSignedInToken();
    openWindow();
    ASSERT_TRUE (waitForBackgroundJobs());

    // Five threads start one after another; the order in which their requests reach the service
    // is the network's, so the log is checked for each of them exactly once.
    const auto paths = requestPaths (requests ("*"));
    for (const auto* path : { "/api/v1/account/", "/api/v1/tessun/activity/", "/api/v1/tessun/release/",
                              "/api/v1/samples/search/filters/", "/api/v1/samples/search/" })
    {
        SCOPED_TRACE (path);
        int count = 0;

        for (const auto& logged : paths)
            count += logged == path ? 1 : 0;

        EXPECT_EQ (count, 1) << paths.joinIntoString (" ");
    }

    const auto search = requests ("/api/v1/samples/search/")[0];
    EXPECT_EQ (LocalService::pairValues (search["query"], "order_by"), juce::StringArray ("-purchases"));
    EXPECT_TRUE (LocalService::pairValues (search["query"], "type").isEmpty());
}

TEST_F (EditorShellTest, AReopenedWindowShowsTheProcessorsSettingsAndResetsThePitch)
{
    loadLoopPreview (*processor);
    processor->requestPreviewPitch (5);
    ASSERT_TRUE (pumpUntil ([&] { return PreviewRenderTestAccess::renderedPitch (*processor) == 5; }));

    processor->setRepeatMode (5);
    processor->setPreviewGain (0.25f);
    processor->setTempoSync (false);

    openWindow();
    auto window = access();

    EXPECT_EQ (window.repeatModeBox().getText(), "One Shot: Loop Off");
    EXPECT_DOUBLE_EQ (window.volumeSlider().getValue(), 0.25);
    EXPECT_FALSE (window.tempoSyncButton().getToggleState());
    EXPECT_EQ (window.pitchButton().getButtonText(), "Pitch: 0");
    // The window's "Pitch: 0" holds for the preview still loaded: it was rendered again.
    EXPECT_EQ (PreviewRenderTestAccess::requestedPitch (*processor), 0);
    ASSERT_TRUE (pumpUntil ([&] { return PreviewRenderTestAccess::isIdle (*processor); }));
    EXPECT_EQ (PreviewRenderTestAccess::renderedPitch (*processor), 0);
}

TEST_F (EditorShellTest, ANewProcessorOpensWithTempoSyncOnAndTheKickGrid)
{
    openWindow();
    auto window = access();
    EXPECT_TRUE (window.tempoSyncButton().getToggleState());
    EXPECT_EQ (window.repeatModeBox().getText(), "One-shot: Kick");
    EXPECT_DOUBLE_EQ (window.volumeSlider().getValue(), 1.0);
}

TEST_F (EditorShellTest, ATemporaryTextRevertsOnlyWhenNothingRuns)
{
    struct Case
    {
        const char* name;
        bool searchRunning, downloadRunning, replacedMeanwhile;
        bool reverts;
    };

    const Case cases[] = {
        { "nothing runs: back to the search summary", false, false, false, true },
        { "a search runs: the text stays", true, false, false, false },
        { "a download runs: the text stays", false, true, false, false },
        { "another text replaced it: that text stays", false, false, true, false },
    };

    openWindow();
    auto window = access();
    window.stopTimer();
    const auto summary = window.defaultStatusText();
    ASSERT_EQ (summary, "600 catalogue sounds");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.showTemporaryStatus ("Dragging 1001-loop.wav");

        if (c.replacedMeanwhile)
            window.statusLabel().setText ("Signed in securely.", juce::dontSendNotification);

        window.searchInFlight() = c.searchRunning;
        window.downloadRunning() = c.downloadRunning;
        window.statusExpiryMs() = juce::Time::getMillisecondCounterHiRes() - 1.0;
        const auto shownBefore = window.statusLabel().getText();

        window.tick();
        EXPECT_EQ (window.statusLabel().getText(), c.reverts ? summary : shownBefore);
        EXPECT_EQ (window.statusExpiryMs(), 0.0);

        // The deadline is not armed again: once the search or download ends, the text stays.
        window.searchInFlight() = false;
        window.downloadRunning() = false;
        window.tick();
        EXPECT_EQ (window.statusLabel().getText(), c.reverts ? summary : shownBefore);
    }
}

TEST_F (EditorShellTest, HostTempoChangesRenderAgainOnlyInSteps)
{
    struct Step
    {
        double hostBpm;
        bool tempoSync;
        double renderedFor;   // lastHostBpm after the tick
    };

    // 0.05 BPM per tick renders once the total reaches 0.1; with tempo sync off, never.
    const Step steps[] = {
        { 120.05, true, 120.0 },  { 120.10, true, 120.10 }, { 120.15, true, 120.10 },
        { 120.20, true, 120.20 }, { 125.00, false, 120.20 }, { 125.00, true, 125.00 },
    };

    openWindow();
    auto window = access();
    window.stopTimer();
    loadLoopPreview (*processor);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.hostBpm) + (step.tempoSync ? " synced" : " not synced"));
        window.tempoSyncButton().setToggleState (step.tempoSync, juce::dontSendNotification);
        PreviewRenderTestAccess::setHostBpm (*processor, step.hostBpm);
        window.tick();
        EXPECT_NEAR (window.lastHostBpm(), step.renderedFor, 1.0e-9);
        ASSERT_TRUE (pumpUntil ([&] { return PreviewRenderTestAccess::isIdle (*processor); }));
        EXPECT_NEAR (PreviewRenderTestAccess::renderedBpm (*processor), step.renderedFor, 1.0e-9);
    }
}

TEST_F (EditorShellTest, TheVolumeSliderFollowsTheProcessorUnlessThePointerHoldsIt)
{
    openWindow();
    auto window = access();
    window.stopTimer();
    auto& slider = window.volumeSlider();

    processor->setPreviewGain (0.4f);   // as a host restoring its project would
    window.tick();
    EXPECT_NEAR (slider.getValue(), 0.4, 1.0e-6);

    // A real press on the slider, through the window's own peer.
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto onSlider = slider.getBounds().getCentre().toFloat();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, onSlider,
                            juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    ASSERT_TRUE (slider.isMouseButtonDown());

    const auto held = slider.getValue();
    processor->setPreviewGain (0.9f);
    window.tick();
    EXPECT_DOUBLE_EQ (slider.getValue(), held) << "the timer never fights the user's drag";

    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, onSlider, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    processor->setPreviewGain (0.9f);
    window.tick();
    EXPECT_NEAR (slider.getValue(), 0.9, 1.0e-6);
}

TEST_F (EditorShellTest, TheMessageThreadKeepsRunningWhileEveryAnswerIsSlow)
{
    // Every answer is held for the whole measurement: a job that blocked the message thread would
    // stop this timer throughout.
    ASSERT_TRUE (service->holdRequests ("/*"));

    struct GapWatch : public juce::Timer
    {
        double last = juce::Time::getMillisecondCounterHiRes(), longest = 0.0;
        int ticks = 0;

        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            longest = juce::jmax (longest, now - last);
            last = now;
            ++ticks;
        }
    } watch;

    // Measured from the moment the window is open: its construction is not what is checked.
    storeSignedInToken();
    openWindow (false);
    watch.last = juce::Time::getMillisecondCounterHiRes();
    watch.startTimer (10);
    pumpFor (2500);
    watch.stopTimer();

    RecordProperty ("longest_message_thread_gap_ms", juce::String (watch.longest, 1).toStdString());
    EXPECT_TRUE (access().searchInFlight()) << "the answers were still on their way";
    // A generous bound: a loaded machine may stall a tick, a blocked thread stalls seconds.
    EXPECT_LT (watch.longest, 1000.0);
    EXPECT_GT (watch.ticks, 50);
    service->releaseHeld ("/*");
    service->clearFaults();
}

// A click made with the pointer held still, whose events a round trip to the display on the
// message thread read into Xlib's queue before JUCE looked at the connection: JUCE alone would
// handle them only when the display next sent something, the pointer's next move. The window's
// timer makes such round trips every tick (its pointer and visibility queries), as JUCE's menus
// and tooltips do, so one click in ten or twenty meets one by chance; here each click is
// followed at once by one of the timer's round trips, so that every click does.
TEST_F (EditorShellTest, AClickWithThePointerHeldStillIsActedOn)
{
    if (! pointerToolAvailable())
        GTEST_SKIP() << "xdotool is needed to click with the X pointer";

    openWindow();
    auto window = access();
    // A window the window manager leaves alone (no placement by hand, no frame), where it is put.
    editor->setTopLeftPosition (40, 40);
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->toFront (false);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }));

    // The tempo switch: a click flips it at once, with no answer to wait for and no tooltip to
    // open under the resting pointer.
    auto& button = window.tempoSyncButton();
    movePointer (button.getScreenBounds().getCentre());
    ASSERT_TRUE (pumpUntilNudging ([&] { return button.isMouseOver(); }, 10000)) << "the pointer did not reach the button";
    pumpFor (300);

    struct Case
    {
        const char* roundTrip;
        std::function<void()> make;
    };

    const Case cases[] = {
        { "the pointer's position", [] { juce::Desktop::getMousePosition(); } },
        { "the window's visibility", [&] { isNativeWindowViewable (*editor); } },
    };

    for (const auto& c : cases)
    {
        for (int i = 0; i < 5; ++i)
        {
            SCOPED_TRACE (juce::String (c.roundTrip) + ", click " + juce::String (i + 1));
            const auto syncWas = processor->isTempoSyncOn();

            // The message thread waits for the click without reading the display, and then asks
            // it, as the timer would.
            juce::ChildProcess clicker;
            ASSERT_TRUE (clicker.start ("/usr/bin/xdotool click 1"));
            ASSERT_TRUE (clicker.waitForProcessToFinish (10000));
            c.make();

            // A missed click waits for the pointer to move, however long; one taken in is
            // handled within the timer's next tick.
            ASSERT_TRUE (pumpUntil ([&] { return processor->isTempoSyncOn() != syncWas; }, 3000))
                << "the click was not acted on with the pointer held still";
            EXPECT_EQ (button.getToggleState(), ! syncWas);
        }
    }
}

// Closing the window while each kind of job is on its way: every result finds no window and is
// dropped, and no job outlives its work. Runs in the sanitizer builds too.
class EditorThreadedShutdownTest : public EditorTest {};

TEST_F (EditorThreadedShutdownTest, ClosingWhileEveryKindOfJobRunsDropsTheirResults)
{
    storeSignedInToken();
    // Every answer is held until the window has closed.
    ASSERT_TRUE (service->holdRequests ("/*"));

    openWindow (false);
    auto window = access();

    // The opening jobs (account, report, release check, filters, search) are on their way;
    // a preview and a download join them.
    ASSERT_FALSE (window.resultRows().empty());
    auto* row = window.resultRows()[0].get();
    row->sound.previewUrl = service->baseUrl().getChildURL ("media/previews/1001.mp3");
    window.togglePreview (row, 0.0);

    Sound sample;
    sample.id = 1001;
    sample.title = "Warm Bass Loop 08";
    window.downloadSample (sample);
    ASSERT_TRUE (window.downloadRunning());

    const auto counter = window.previewRequestCounter();
    const auto requestBefore = counter->load();
    closeWindow();

    EXPECT_GT (counter->load(), requestBefore) << "closing raises the preview request counter";
    ASSERT_TRUE (service->releaseHeld ("/*"));
    EXPECT_TRUE (waitForBackgroundJobs());
    EXPECT_EQ (backgroundJobs::runningCount().load(), 0);

    // Nothing reached the processor, and the purchase that was under way still completed.
    EXPECT_EQ (PreviewRenderTestAccess::playback (*processor), nullptr);
    EXPECT_TRUE (findDownloadedSample (1001).existsAsFile());
    service->clearFaults();
}

} // namespace talvoren
