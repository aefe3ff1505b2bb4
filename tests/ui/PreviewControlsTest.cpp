// Auditioning from the window: a row's play button, its waveform and the arrow keys against the
// real processor, whose audio callback the tests run themselves with a scripted host; the
// tempo-sync toggle, the pitch control, the repeat box and the volume slider; the prefetch of
// the next rows; and closing the window while a preview is on its way.

#include "EditorTestRig.h"
#include "NativeWindowSupport.h"
#include "PopUpTestSupport.h"

#include "catalogue/FixedAnswerServer.h"
#include "catalogue/MediaCache.h"
#include "catalogue/MediaCacheDetail.h"
#include "processor/support/AudioFixtures.h"
#include "processor/support/PlaybackRig.h"
#include "processor/support/PreviewRenderAccess.h"
#include "jobs/BackgroundJob.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace talvoren
{
using namespace testsupport;

namespace
{
using playback_test::HostState;
using playback_test::noPosition;
using playback_test::playingAt;
using Clip = TessunAudioProcessor::PreviewClip;
using Render = PreviewRenderTestAccess;
using Playback = TessunAudioProcessorTestAccess;

// The service's previews are 44.1 kHz; at the same output rate a clip that plays at its own
// rate advances exactly one sample per output sample, so the output can be read against it.
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

const juce::String failedText = "That audio preview could not be loaded.";
const juce::String noPreviewText = "No audio preview is available for this sound.";

juce::String previewPath (const ResultRow& row)
{
    return "/" + row.sound.previewUrl.getSubPath();
}

/** The clip this row's preview decodes to, from the bytes the window fetched into the cache. */
std::shared_ptr<Clip> decodedPreviewOf (const Sound& sound)
{
    const auto bytes = media_cache_detail::findAudio (sound.previewUrl.toString (true));

    if (bytes == nullptr)
        return nullptr;

    return TessunAudioProcessor::preparePreview (*bytes, sound.bpm, sound.isLoop,
                                                 ! sound.isLoop && ! sound.isPack, 0.0).source;
}

bool sameAudio (const Clip& a, const Clip& b)
{
    if (a.audio.getNumChannels() != b.audio.getNumChannels() || a.audio.getNumSamples() != b.audio.getNumSamples())
        return false;

    for (int ch = 0; ch < a.audio.getNumChannels(); ++ch)
        if (std::memcmp (a.audio.getReadPointer (ch), b.audio.getReadPointer (ch),
                         sizeof (float) * (size_t) a.audio.getNumSamples()) != 0)
            return false;

    return true;
}

/** Counts a button's clicks, which arrive as a message after triggerClick. */
struct ClickWatch : private juce::Button::Listener
{
    explicit ClickWatch (juce::Button& b) : button (b) { button.addListener (this); }
    ~ClickWatch() override { button.removeListener (this); }
    void buttonClicked (juce::Button*) override { ++clicks; }

    juce::Button& button;
    int clicks = 0;
};

/** Clicks a button as a user does and waits until the click has been handled. */
void press (juce::Button& button)
{
    ClickWatch watch (button);
    button.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return watch.clicks > 0; }));
}

/** A press (and release) on a row's waveform at a fraction of its width. */
void clickWaveform (ResultRow& row, double fraction)
{
    auto& view = row.waveformView;
    const juce::Point<float> at ((float) (fraction * view.getWidth()), view.getHeight() / 2.0f);
    view.mouseDown (mouseEvent (view, at, at));
    view.mouseUp (mouseEvent (view, at, at, juce::ModifierKeys()));
}

/** The key a click on this row would prepare its preview under. */
PreviewKey keyOf (const ResultRow& row, double syncBpm, int semitones)
{
    const auto& sound = row.sound;
    return { sound.previewUrl, sound.bpm, sound.isLoop, ! sound.isLoop && ! sound.isPack, syncBpm, semitones };
}

/** Turns the pitch control by whole semitones, as the mouse wheel does. */
void turnPitch (PitchDragButton& pitch, int semitones)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = semitones > 0 ? 0.05f : -0.05f;

    for (int i = 0; i < std::abs (semitones); ++i)
        pitch.mouseWheelMove (mouseEvent (pitch, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys()), wheel);
}

bool pressKey (ResultRow& row, int keyCode, juce::ModifierKeys modifiers = {})
{
    return row.keyPressed (juce::KeyPress (keyCode, modifiers, 0), &row.previewButton);
}

/** Two channels of audio callback output, block after block. */
struct Output
{
    std::vector<float> channels[2];

    float loudest() const
    {
        float peak = 0.0f;

        for (const auto& channel : channels)
            for (const auto value : channel)
                peak = std::max (peak, std::abs (value));

        return peak;
    }
};
} // namespace

class PreviewControlsTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Every test fetches from an empty cache, so the service's log shows what the window asked for.
        media_cache_detail::clearCachesForTesting();
        processor->prepareToPlay (sampleRate, blockSize);
        processor->setPlayHead (&head);
        host = noPosition();
    }

    /** The first page of the catalogue, with the timer stopped so that only the operation under
        test changes the rows; one audio block has published the host's transport. */
    EditorTestAccess open()
    {
        openWindow();
        auto window = access();
        window.stopTimer();
        play (1);
        return window;
    }

    ResultRow& row (size_t index) { return *access().resultRows().at (index); }

    /** The first row whose sound passes the test; the catalogue is the same in every run. */
    ResultRow& rowWhere (const std::function<bool (const Sound&)>& test)
    {
        for (auto& each : access().resultRows())
            if (test (each->sound))
                return *each;

        ADD_FAILURE() << "no such row on the first page";
        return row (0);
    }

    /** Runs audio blocks with the scripted host; a playing host moves on block by block. */
    Output play (int blocks)
    {
        Output out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            head.state = host;
            processor->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                out.channels[ch].insert (out.channels[ch].end(), buffer.getReadPointer (ch),
                                         buffer.getReadPointer (ch) + blockSize);

            if (host.playing)
                host.ppq += blockSize * host.bpm / (sampleRate * 60.0);
        }

        return out;
    }

    /** Expects the output, from sample `offset` on, to be the clip read at its own rate from
        `position`, wrapping as a loop or a repeating one-shot does, at full volume. */
    static void expectCarries (const Output& out, const Clip& clip, double position, int offset = 0, float gain = 1.0f)
    {
        const auto length = (double) clip.audio.getNumSamples();
        const auto channels = clip.audio.getNumChannels();
        int mismatches = 0;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (size_t j = (size_t) offset; j < out.channels[ch].size(); ++j)
            {
                const auto pos = std::fmod (position + (double) (j - (size_t) offset), length);
                const auto expected = gain * playback_test::clipValueAt (clip, std::min (ch, channels - 1), pos);

                if (std::abs (out.channels[ch][j] - expected) > 1.0e-5 && ++mismatches <= 3)
                    ADD_FAILURE() << "channel " << ch << " sample " << j << ": " << out.channels[ch][j]
                                  << " instead of " << expected << " (clip position " << pos << ")";
            }
        }

        EXPECT_EQ (mismatches, 0);
        EXPECT_GT (out.loudest(), 1.0e-3f) << "the clip is audible";
    }

    static void expectSilent (const Output& out, int from = 0, int to = -1)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto end = to < 0 ? (int) out.channels[ch].size() : to;

            for (int j = from; j < end; ++j)
                if (out.channels[ch][(size_t) j] != 0.0f)
                {
                    ADD_FAILURE() << "sound on channel " << ch << " at sample " << j;
                    return;
                }
        }
    }

    /** The preview job and its prefetch have ended and their results have been delivered. */
    static void settle() { ASSERT_TRUE (waitForBackgroundJobs()); }

    void waitUntilRequested (const ResultRow& r)
    {
        ASSERT_TRUE (pumpUntil ([&] { return requestCount (previewPath (r)) > 0; })) << previewPath (r);
    }

    /** The service holds r's preview back until releasePreview (r), so that what a test does while
        the preview is on its way happens before it arrives, however busy the machine. */
    void holdPreview (const ResultRow& r)
    {
        ASSERT_TRUE (service->holdRequests (previewPath (r)));
    }

    void releasePreview (const ResultRow& r)
    {
        ASSERT_TRUE (service->releaseHeld (previewPath (r)));
    }

    juce::int64 requestValue() { return access().previewRequestCounter()->load(); }

    playback_test::ScriptedPlayHead head;
    HostState host;
};

//==================================================================================================
// Click to sound

TEST_F (PreviewControlsTest, AClickPlaysTheRowsPreviewIntoTheOutput)
{
    auto window = open();
    auto& clicked = row (0);

    press (clicked.previewButton);
    EXPECT_EQ (window.playingRow(), &clicked);
    settle();

    const auto source = Render::source (*processor);
    const auto playback = Render::playback (*processor);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (playback, nullptr);
    const auto expected = decodedPreviewOf (clicked.sound);
    ASSERT_NE (expected, nullptr) << "the fetched bytes are in the cache";
    EXPECT_TRUE (sameAudio (*source, *expected)) << "the processor holds this row's clip";
    EXPECT_EQ (source->isLoop, clicked.sound.isLoop);
    EXPECT_DOUBLE_EQ (source->bpm, clicked.sound.bpm);
    EXPECT_EQ (requestCount (previewPath (clicked)), 1);

    EXPECT_TRUE (processor->isPreviewPlaying());
    EXPECT_TRUE (clicked.isPlaying);
    EXPECT_TRUE (clicked.previewButton.playing);
    EXPECT_EQ (clicked.previewButton.getTitle(), "Pause preview");

    // Without a host position the preview starts at once, from its beginning.
    expectCarries (play (8), *playback, 0.0);
}

TEST_F (PreviewControlsTest, TheSecondClickPausesAndTheThirdResumesWhereItPaused)
{
    auto window = open();
    auto& clicked = row (3);

    press (clicked.previewButton);
    settle();
    const auto playback = Render::playback (*processor);
    ASSERT_NE (playback, nullptr);
    play (5);
    const auto position = Playback::playPosition (*processor);
    ASSERT_DOUBLE_EQ (position, 5.0 * blockSize);
    const auto request = requestValue();

    press (clicked.previewButton);
    EXPECT_FALSE (processor->isPreviewPlaying());
    EXPECT_FALSE (processor->isWaitingForStart());
    EXPECT_FALSE (clicked.isPlaying);
    EXPECT_FALSE (clicked.previewButton.playing);
    EXPECT_NEAR (clicked.waveformView.progress, position / playback->audio.getNumSamples(), 1.0e-12);
    expectSilent (play (3));
    EXPECT_DOUBLE_EQ (Playback::playPosition (*processor), position) << "a pause keeps the place";

    press (clicked.previewButton);
    EXPECT_TRUE (processor->isPreviewPlaying());
    EXPECT_TRUE (clicked.isPlaying);
    expectCarries (play (4), *playback, position);

    EXPECT_EQ (requestValue(), request) << "pause and resume are not new requests";
    EXPECT_EQ (window.playingRow(), &clicked);
    settle();
    EXPECT_EQ (requestCount (previewPath (clicked)), 1);
}

TEST_F (PreviewControlsTest, ASecondClickWhileThePreviewLoadsStillLetsItStartWhenItArrives)
{
    open();
    auto& clicked = row (3);
    holdPreview (clicked);

    press (clicked.previewButton);
    waitUntilRequested (clicked);
    press (clicked.previewButton);   // start on the cleared processor: nothing to start
    EXPECT_EQ (Render::playback (*processor), nullptr);
    EXPECT_FALSE (clicked.isPlaying);

    releasePreview (clicked);
    settle();
    const auto playback = Render::playback (*processor);
    ASSERT_NE (playback, nullptr);
    EXPECT_TRUE (processor->isPreviewPlaying());
    EXPECT_TRUE (clicked.isPlaying);
    expectCarries (play (4), *playback, 0.0);
}

TEST_F (PreviewControlsTest, RowAThenAtOnceRowBPlaysOnlyB)
{
    auto window = open();

    struct Case
    {
        const char* name;
        size_t a, b;
        bool aAnswersLast;   // A's answer held back by the service until B plays
    };

    const Case cases[] = { { "A answers first", 3, 4, false }, { "A answers last", 8, 9, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& a = row (c.a);
        auto& b = row (c.b);

        if (c.aAnswersLast)
            holdPreview (a);

        press (a.previewButton);

        if (c.aAnswersLast)
            waitUntilRequested (a);

        press (b.previewButton);

        if (c.aAnswersLast)
        {
            EXPECT_TRUE (pumpUntil ([&] { return b.isPlaying; }));
            releasePreview (a);
        }

        settle();

        EXPECT_EQ (window.playingRow(), &b);
        EXPECT_TRUE (b.isPlaying);
        EXPECT_FALSE (a.isPlaying);
        EXPECT_FALSE (a.previewButton.playing);

        const auto expected = decodedPreviewOf (b.sound);
        const auto source = Render::source (*processor);
        ASSERT_NE (expected, nullptr);
        ASSERT_NE (source, nullptr);
        EXPECT_TRUE (sameAudio (*source, *expected)) << "only B reached the processor";
        expectCarries (play (4), *Render::playback (*processor), 0.0);

        if (c.aAnswersLast)
        {
            EXPECT_EQ (media_cache_detail::findAudio (a.sound.previewUrl.toString (true)), nullptr)
                << "A's fetch gave up once B was asked for";
        }
    }

    // A completion that arrives for an older request, however it got there, changes nothing.
    const auto playing = Render::source (*processor);
    const auto position = Playback::playPosition (*processor);
    juce::WavAudioFormat wav;
    const auto other = TessunAudioProcessor::preparePreview (fixtures::writeWith (wav, fixtures::sine (2, 4410, 440.0, sampleRate), sampleRate),
                                                             0.0, false, true, 0.0);
    ASSERT_NE (other.source, nullptr);
    window.statusLabel().setText ("before", juce::dontSendNotification);
    window.startFetchedPreview (requestValue() - 1, 0.5, other);

    EXPECT_EQ (Render::source (*processor), playing);
    EXPECT_DOUBLE_EQ (Playback::playPosition (*processor), position);
    EXPECT_TRUE (processor->isPreviewPlaying());
    EXPECT_EQ (window.statusLabel().getText(), "before");
}

TEST_F (PreviewControlsTest, AFailedOrUndecodablePreviewShowsItsTextAndTheRowIsNotPlaying)
{
    auto window = open();

    struct Case
    {
        const char* name;
        const char* fault;   // keys of the service's fault, beside the path
    };

    const Case cases[] = {
        { "not found", R"("status": 404)" },
        { "server error", R"("status": 503)" },
        { "dropped connection", R"("body": "drop")" },
        { "cut off mid-body", R"("body": "truncate", "keep_bytes": 2000)" },
        { "a web page instead of audio", R"("body": "non-json")" },
        { "an empty body", R"("body": "empty")" },
    };

    // The failing rows lie three apart, so no click warms the cache for the next case; a
    // preview that plays before each of them shows that the request clears it.
    auto& before = row (3);
    const auto failingRow = [&] (size_t i) -> ResultRow& { return row (11 + 3 * i); };

    for (size_t i = 0; i < std::size (cases); ++i)
        ASSERT_TRUE (service->setFault (juce::JSON::parse ("{\"path\": \"" + previewPath (failingRow (i)) + "\", "
                                                           + cases[i].fault + "}")));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        press (before.previewButton);
        settle();
        ASSERT_TRUE (processor->isPreviewPlaying());

        auto& failing = failingRow (i);
        window.statusLabel().setText ("something else", juce::dontSendNotification);

        press (failing.previewButton);
        settle();

        EXPECT_EQ (window.statusLabel().getText(), failedText);
        EXPECT_EQ (window.playingRow(), &failing) << "the failed row stays the one asked for";
        EXPECT_FALSE (failing.isPlaying);
        EXPECT_FALSE (failing.previewButton.playing);
        EXPECT_FALSE (before.isPlaying);
        EXPECT_EQ (Render::playback (*processor), nullptr);
        EXPECT_FALSE (processor->isPreviewPlaying());
        expectSilent (play (2));
        EXPECT_EQ (requestCount (previewPath (failing)), 1);
    }

    // The failure text stays: it is not one of the texts that revert after four seconds.
    window.statusExpiryMs() = 1.0;
    window.tick();
    EXPECT_EQ (window.statusLabel().getText(), failedText);
}

TEST_F (PreviewControlsTest, ARowWithoutAPreviewLeavesThePlayingPreviewAlone)
{
    auto window = open();
    auto& playingRow = row (3);
    auto& silentRow = row (4);
    silentRow.sound.previewUrl = juce::URL();

    press (playingRow.previewButton);
    settle();
    const auto playback = Render::playback (*processor);
    ASSERT_NE (playback, nullptr);
    play (2);
    const auto request = requestValue();

    press (silentRow.previewButton);
    EXPECT_EQ (window.statusLabel().getText(), noPreviewText);
    EXPECT_EQ (window.playingRow(), &playingRow);
    EXPECT_EQ (requestValue(), request);
    EXPECT_TRUE (playingRow.isPlaying);
    EXPECT_FALSE (silentRow.isPlaying);
    EXPECT_EQ (Render::playback (*processor), playback);
    expectCarries (play (3), *playback, 2.0 * blockSize);

    // The waveform of such a row leads to the same place.
    clickWaveform (silentRow, 0.5);
    EXPECT_EQ (window.playingRow(), &playingRow);
    EXPECT_TRUE (processor->isPreviewPlaying());
}

//==================================================================================================
// Arrow keys

TEST_F (PreviewControlsTest, UpOnTheFirstRowAndDownOnTheLastDoNothing)
{
    auto window = open();
    auto& rows = window.resultRows();
    auto& viewport = window.resultsViewport();
    viewport.setViewPosition (0, viewport.getViewedComponent()->getHeight());
    const auto bottom = viewport.getViewPosition();
    const auto request = requestValue();

    EXPECT_TRUE (pressKey (*rows.back(), juce::KeyPress::downKey));
    EXPECT_EQ (viewport.getViewPosition(), bottom);
    viewport.setViewPosition (0, 0);
    EXPECT_TRUE (pressKey (*rows.front(), juce::KeyPress::upKey));
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, 0));

    EXPECT_EQ (requestValue(), request);
    EXPECT_EQ (window.playingRow(), nullptr);
    EXPECT_FALSE (window.keyboardSelecting());

    for (auto& each : rows)
        EXPECT_FALSE (each->keyboardMode || each->keyboardSelected);

    settle();
    EXPECT_EQ (requestCount ("/media/previews/*"), 0);
}

TEST_F (PreviewControlsTest, AnArrowKeyStartsTheNextRowFromItsBeginningAndScrollsOnlyAsFarAsNeededWithFocusOnWindow)
{
    auto window = open();
    // On the desktop and focused, so that the chosen row can take the keyboard focus and the
    // next key reaches it.
    ASSERT_TRUE (showOnDesktopWithFocus (*editor, { 100, 100 }, { 968, 704 })) << "the window never got the focus";
    auto& rows = window.resultRows();
    auto& viewport = window.resultsViewport();
    const auto viewHeight = viewport.getViewHeight();
    ASSERT_GT (viewHeight, 0);

    // The first row that the opening view shows only in part.
    size_t cutOff = 0;

    while (rows[cutOff]->getBottom() <= viewHeight)
        ++cutOff;

    ASSERT_GT (cutOff, 1u);
    const auto top = [&] (size_t i) { return rows[i]->getY(); };
    const auto bottom = [&] (size_t i) { return rows[i]->getBottom(); };

    struct Case
    {
        const char* name;
        int viewTop;
        size_t from;
        int key;
        size_t target;
        int expectedViewTop;
    };

    const Case cases[] = {
        { "Down to a row in full view", 0, 0, juce::KeyPress::downKey, 1, 0 },
        { "Down to a row cut off below", 0, cutOff - 1, juce::KeyPress::downKey, cutOff, bottom (cutOff) - viewHeight },
        { "Up to a row cut off above", top (12) + 20, 12, juce::KeyPress::upKey, 11, top (11) },
        { "Down to a row cut off above", top (12) + 20, 11, juce::KeyPress::downKey, 12, top (12) },
        { "Up to a row in full view", top (12) + 20, 14, juce::KeyPress::upKey, 13, top (12) + 20 },
        { "Up to a row out of view below", 0, cutOff + 5, juce::KeyPress::upKey, cutOff + 4, bottom (cutOff + 4) - viewHeight },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        viewport.setViewPosition (0, c.viewTop);
        ASSERT_EQ (viewport.getViewPositionY(), c.viewTop);
        auto& target = *rows[c.target];

        EXPECT_TRUE (pressKey (*rows[c.from], c.key));
        EXPECT_EQ (viewport.getViewPositionY(), c.expectedViewTop);
        EXPECT_TRUE (window.keyboardSelecting());
        EXPECT_EQ (window.playingRow(), &target);
        EXPECT_TRUE (target.hasKeyboardFocus (false));

        for (auto& each : rows)
        {
            EXPECT_TRUE (each->keyboardMode);
            EXPECT_EQ (each->keyboardSelected, each.get() == &target);
        }
    }

    // The last row reached plays its own preview, from its beginning.
    settle();
    const auto expected = decodedPreviewOf (rows[cases[std::size (cases) - 1].target]->sound);
    ASSERT_NE (expected, nullptr);
    ASSERT_NE (Render::source (*processor), nullptr);
    EXPECT_TRUE (sameAudio (*Render::source (*processor), *expected));
    EXPECT_DOUBLE_EQ (processor->getPreviewProgress(), 0.0);
    expectCarries (play (4), *Render::playback (*processor), 0.0);
}

TEST_F (PreviewControlsTest, ArrivingOnThePlayingRowByKeyPausesItAndAgainResumesIt)
{
    open();
    auto& above = row (2);
    auto& playingRow = row (3);

    press (playingRow.previewButton);
    settle();
    const auto playback = Render::playback (*processor);
    ASSERT_NE (playback, nullptr);
    play (3);
    const auto position = Playback::playPosition (*processor);
    const auto request = requestValue();

    EXPECT_TRUE (pressKey (above, juce::KeyPress::downKey));
    EXPECT_FALSE (processor->isPreviewPlaying());
    EXPECT_FALSE (playingRow.isPlaying);
    EXPECT_TRUE (playingRow.keyboardSelected);
    expectSilent (play (2));

    EXPECT_TRUE (pressKey (above, juce::KeyPress::downKey));
    EXPECT_TRUE (processor->isPreviewPlaying());
    EXPECT_TRUE (playingRow.isPlaying);
    expectCarries (play (2), *playback, position);

    EXPECT_EQ (requestValue(), request);
    EXPECT_EQ (Render::playback (*processor), playback);
}

TEST_F (PreviewControlsTest, ArrowKeysWithAModifierAreLeftToOthers)
{
    auto window = open();
    const auto request = requestValue();

    const juce::ModifierKeys modifiers[] = {
        juce::ModifierKeys (juce::ModifierKeys::shiftModifier), juce::ModifierKeys (juce::ModifierKeys::ctrlModifier),
        juce::ModifierKeys (juce::ModifierKeys::altModifier),
        juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier),
    };

    for (const auto& mods : modifiers)
    {
        for (const auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey })
        {
            SCOPED_TRACE (juce::KeyPress (key, mods, 0).getTextDescription());
            EXPECT_FALSE (pressKey (row (5), key, mods));
        }
    }

    EXPECT_FALSE (pressKey (row (5), juce::KeyPress::leftKey));
    EXPECT_EQ (requestValue(), request);
    EXPECT_EQ (window.playingRow(), nullptr);
    EXPECT_FALSE (window.keyboardSelecting());
}

//==================================================================================================
// Waveform

TEST_F (PreviewControlsTest, AWaveformClickLoadsSeeksAndStartsARowOrSeeksThePlayingOne)
{
    auto window = open();
    auto& clicked = row (3);

    clickWaveform (clicked, 0.5);
    EXPECT_EQ (window.playingRow(), &clicked);
    settle();

    const auto playback = Render::playback (*processor);
    ASSERT_NE (playback, nullptr);
    const auto length = (double) playback->audio.getNumSamples();
    EXPECT_DOUBLE_EQ (Playback::playPosition (*processor), length * 0.5);
    EXPECT_TRUE (processor->isPreviewPlaying());
    EXPECT_TRUE (clicked.isPlaying);
    EXPECT_DOUBLE_EQ (clicked.waveformView.progress, 0.5);
    expectCarries (play (4), *playback, length * 0.5);

    // On the playing row a click only seeks: no new request, the same clip.
    const auto request = requestValue();
    clickWaveform (clicked, 0.25);
    EXPECT_EQ (requestValue(), request);
    EXPECT_EQ (Render::playback (*processor), playback);
    EXPECT_DOUBLE_EQ (Playback::playPosition (*processor), length * 0.25);
    EXPECT_DOUBLE_EQ (clicked.waveformView.progress, 0.25);
    expectCarries (play (2), *playback, length * 0.25);

    // Paused, a click seeks and starts again; a drag keeps seeking.
    press (clicked.previewButton);
    ASSERT_FALSE (processor->isPreviewPlaying());
    clickWaveform (clicked, 0.75);
    EXPECT_TRUE (processor->isPreviewPlaying());
    EXPECT_TRUE (clicked.isPlaying);
    EXPECT_DOUBLE_EQ (Playback::playPosition (*processor), length * 0.75);

    auto& view = clicked.waveformView;
    const juce::Point<float> down (0.75f * view.getWidth(), 10.0f), moved (0.1f * view.getWidth(), 10.0f);
    view.mouseDrag (mouseEvent (view, moved, down));
    EXPECT_NEAR (Playback::playPosition (*processor), length * moved.x / view.getWidth(), 1.0e-6);
    EXPECT_EQ (requestValue(), request);
    settle();
    EXPECT_EQ (requestCount (previewPath (clicked)), 1);
}

//==================================================================================================
// The four preview controls

TEST_F (PreviewControlsTest, ThePitchControlAsksTheProcessorForItsPitchAndAPlainClickOnlyTogglesIt)
{
    auto window = open();
    auto& pitch = window.pitchButton();
    auto& clicked = row (3);
    press (clicked.previewButton);
    settle();
    const auto unshifted = Render::playback (*processor);
    ASSERT_NE (unshifted, nullptr);

    press (pitch);
    EXPECT_TRUE (pitch.getToggleState());
    EXPECT_EQ (pitch.getButtonText(), "Pitch: 0");
    EXPECT_EQ (Render::requestedPitch (*processor), 0);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.05f;
    pitch.mouseWheelMove (mouseEvent (pitch, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys()), wheel);
    pitch.mouseWheelMove (mouseEvent (pitch, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys()), wheel);
    EXPECT_EQ (pitch.getButtonText(), "Pitch: +2");
    EXPECT_EQ (Render::requestedPitch (*processor), 2);

    // The render thread applies it to the clip that plays, at the same length.
    ASSERT_TRUE (pumpUntil ([&] { return Render::renderedPitch (*processor) == 2 && Render::isIdle (*processor); }, 60000));
    const auto shifted = Render::playback (*processor);
    EXPECT_NE (shifted, unshifted);
    EXPECT_EQ (shifted->audio.getNumSamples(), unshifted->audio.getNumSamples());

    pitch.mouseDoubleClick (mouseEvent (pitch, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (Render::requestedPitch (*processor), 0);
    ASSERT_TRUE (pumpUntil ([&] { return Render::renderedPitch (*processor) == 0 && Render::isIdle (*processor); }, 60000));
    EXPECT_EQ (Render::playback (*processor), Render::source (*processor)) << "back at its own pitch";
}

TEST_F (PreviewControlsTest, ARowClickedAtPitchFivePlaysShiftedFromItsFirstBlock)
{
    auto window = open();
    turnPitch (window.pitchButton(), 5);
    ASSERT_EQ (Render::requestedPitch (*processor), 5);

    // A render on the processor's thread would be held here: what plays is what the job prepared.
    RenderCommitGate gate;
    auto& clicked = row (3);
    press (clicked.previewButton);
    ASSERT_TRUE (pumpUntil ([&] { return processor->isPreviewPlaying(); }, 60000));

    const auto source = Render::source (*processor);
    const auto playback = Render::playback (*processor);
    ASSERT_NE (source, nullptr);
    const auto expected = TessunAudioProcessor::renderClip (source, 120.0, 5);
    ASSERT_NE (expected, source) << "the sound is long enough to shift";
    EXPECT_EQ (Render::renderedPitch (*processor), 5);
    EXPECT_TRUE (sameAudio (*playback, *expected)) << "handed over at +5";
    expectCarries (play (4), *playback, 0.0);
    EXPECT_EQ (gate.renders(), 0) << "no render after the hand-over";

    gate.release();
    settle();
    ASSERT_TRUE (pumpUntil ([&] { return Render::isIdle (*processor); }));
}

TEST_F (PreviewControlsTest, TheNextTwoRowsArePreparedAheadAndTheArrowKeyStartsOneAtOnce)
{
    auto window = open();
    const auto cache = window.preparedPreviews();
    const double tempo = processor->getHostTransport().bpm;

    press (row (20).previewButton);
    settle();

    for (size_t i = 20; i <= 23; ++i)
    {
        SCOPED_TRACE ("row " + juce::String ((int) i));
        EXPECT_EQ (cache->contains (keyOf (row (i), tempo, 0)), i == 21 || i == 22);
    }

    // The arrow key installs and starts the next row before any job or message has run.
    ASSERT_TRUE (pressKey (row (20), juce::KeyPress::downKey));
    EXPECT_EQ (window.playingRow(), &row (21));
    EXPECT_TRUE (processor->isPreviewPlaying());
    EXPECT_FALSE (cache->contains (keyOf (row (21), tempo, 0))) << "what plays is held outside the cache's bound";
    ASSERT_NE (decodedPreviewOf (row (21).sound), nullptr);
    EXPECT_TRUE (sameAudio (*Render::source (*processor), *decodedPreviewOf (row (21).sound)));
    expectCarries (play (2), *Render::playback (*processor), 0.0);

    settle();
    EXPECT_TRUE (cache->contains (keyOf (row (23), tempo, 0))) << "that click prepared the row after it";
    EXPECT_EQ (requestCount (previewPath (row (22))), 1) << "prepared once";

    // Prepared at pitch 0, they are dropped when the pitch changes.
    turnPitch (window.pitchButton(), 1);
    EXPECT_FALSE (cache->contains (keyOf (row (22), tempo, 0)));
    EXPECT_FALSE (cache->contains (keyOf (row (23), tempo, 0)));
    ASSERT_TRUE (pumpUntil ([&] { return Render::isIdle (*processor); }, 60000));
}

// A page may hold a preview of an hour: its file is small, but decoded it is up to 128 MiB, and
// so is its rendering. Only a click on it decodes it.
TEST_F (PreviewControlsTest, APreviewLongerThanANormalOneIsPreparedOnlyWhenClicked)
{
    auto window = open();
    constexpr int longRate = 8000;
    const auto longLength = (int) (PreparedPreviewCache::longestPreparedAheadSeconds + 1.0) * longRate;
    juce::AudioBuffer<float> silence (1, longLength);
    silence.clear();
    testsupport::FixedAnswerServer longPreviews (200, fixtures::writeWith (*std::make_unique<juce::FlacAudioFormat>(),
                                                                             silence, longRate));
    ASSERT_TRUE (longPreviews.isListening());

    // The second of four rows plays the long preview, as a one-shot, which nothing renders.
    std::vector<Sound> page;

    for (size_t i = 0; i < 4; ++i)
        page.push_back (row (i).sound);

    page[1].previewUrl = longPreviews.url ("/long.flac");
    page[1].isLoop = false;
    page[1].bpm = 0.0;
    window.setResults (page);
    const auto cache = window.preparedPreviews();
    const double tempo = processor->getHostTransport().bpm;

    press (row (0).previewButton);
    settle();
    ASSERT_TRUE (processor->isPreviewPlaying());
    EXPECT_FALSE (cache->contains (keyOf (row (1), tempo, 0))) << "too long to prepare ahead";
    EXPECT_TRUE (cache->contains (keyOf (row (2), tempo, 0))) << "the next row of normal length is";
    EXPECT_EQ (longPreviews.requests(), 1) << "its file is fetched ahead all the same";

    press (row (1).previewButton);
    settle();
    EXPECT_EQ (window.playingRow(), &row (1));
    EXPECT_TRUE (processor->isPreviewPlaying());
    ASSERT_NE (Render::source (*processor), nullptr);
    EXPECT_EQ (Render::source (*processor)->audio.getNumSamples(), longLength);
    EXPECT_EQ (longPreviews.requests(), 1);
}

// Without overcommit (Windows), in a host that holds large sample libraries, a decoded preview
// of up to 128 MiB may not fit; the test limit fails those allocations as the memory would.
TEST_F (PreviewControlsTest, APreviewWhoseMemoryCannotBeHadFailsAsAnUndecodableOneAndTheWindowGoesOn)
{
    auto window = open();
    const auto cache = window.preparedPreviews();
    const double tempo = processor->getHostTransport().bpm;
    auto& clicked = row (3);

    {
        const render_test::ScopedClipAllocationLimit limit (1024);
        window.statusLabel().setText ("something else", juce::dontSendNotification);
        press (clicked.previewButton);
        settle();

        EXPECT_EQ (window.statusLabel().getText(), failedText);
        EXPECT_EQ (window.playingRow(), &clicked);
        EXPECT_FALSE (clicked.isPlaying);
        EXPECT_EQ (Render::playback (*processor), nullptr);
        EXPECT_FALSE (processor->isPreviewPlaying());
        EXPECT_FALSE (cache->contains (keyOf (row (4), tempo, 0)));
        EXPECT_FALSE (cache->contains (keyOf (row (5), tempo, 0)));
        expectSilent (play (2));
    }

    // With the memory there again the next click plays, from the files already fetched.
    press (row (4).previewButton);
    settle();
    EXPECT_TRUE (processor->isPreviewPlaying());
    EXPECT_TRUE (row (4).isPlaying);
    EXPECT_NE (Render::playback (*processor), nullptr);
    EXPECT_EQ (requestCount (previewPath (row (4))), 1);
}

TEST_F (PreviewControlsTest, TurningTempoSyncOffWhileALoopPlaysKeepsItsPlaceAtItsOwnTempo)
{
    // The host plays at 120 BPM; the loop has a tempo of its own and is short, so that
    // stretching it is quick.
    host = playingAt (0.0, 120.0);
    auto window = open();
    auto& loopRow = rowWhere ([] (const Sound& s) { return s.isLoop && s.bpm > 0.0 && s.bpm != 120.0 && s.duration < 2.5; });
    press (loopRow.previewButton);
    settle();

    const auto source = Render::source (*processor);
    ASSERT_NE (source, nullptr);
    const auto sourceLength = source->audio.getNumSamples();
    const auto stretchedLength = std::llround ((double) sourceLength * (loopRow.sound.bpm / 120.0));
    ASSERT_EQ (Render::playback (*processor)->audio.getNumSamples(), stretchedLength) << "stretched to the host";

    play (7);   // locked to the host's beat
    ASSERT_TRUE (processor->isPreviewPlaying());
    const auto progress = processor->getPreviewProgress();
    ASSERT_GT (progress, 0.0);

    press (window.tempoSyncButton());
    EXPECT_FALSE (processor->isTempoSyncOn());
    ASSERT_TRUE (pumpUntil ([&] { return Render::isIdle (*processor); }));
    EXPECT_EQ (Render::playback (*processor), source) << "back at its own tempo";
    EXPECT_NEAR (processor->getPreviewProgress(), progress, 1.0e-9) << "at the same relative place";
    EXPECT_TRUE (processor->isPreviewPlaying());

    // The host still plays, but the loop now runs at its own rate: one sample per sample.
    const auto position = Playback::playPosition (*processor);
    expectCarries (play (6), *source, position);
    EXPECT_NEAR (Playback::playPosition (*processor), std::fmod (position + 6.0 * blockSize, (double) sourceLength), 1.0e-6);

    // Turned on again, the loop is stretched to the host once more, still in the same place.
    const auto progressBefore = processor->getPreviewProgress();
    press (window.tempoSyncButton());
    EXPECT_TRUE (processor->isTempoSyncOn());
    ASSERT_TRUE (pumpUntil ([&] { return Render::isIdle (*processor); }, 60000));
    EXPECT_EQ (Render::playback (*processor)->audio.getNumSamples(), stretchedLength);
    EXPECT_NEAR (processor->getPreviewProgress(), progressBefore, 1.0e-9);
}

TEST_F (PreviewControlsTest, TheRepeatBoxSetsTheModeAndRearmsAWaitingOneShot)
{
    // The host plays from beat 0.3 at 120 BPM: 22050 samples per beat.
    host = playingAt (0.3, 120.0);
    auto window = open();
    auto& box = window.repeatModeBox();
    auto& shot = rowWhere ([] (const Sound& s) { return ! s.isLoop && ! s.isPack && s.duration < 1.0; });
    press (shot.previewButton);
    settle();

    const auto playback = Render::playback (*processor);
    ASSERT_NE (playback, nullptr);
    ASSERT_TRUE (playback->isOneShot);
    EXPECT_TRUE (processor->isWaitingForStart()) << "armed for the next beat";
    EXPECT_TRUE (shot.isPlaying) << "a row that waits for its start shows as playing";
    EXPECT_DOUBLE_EQ (Playback::nextStartBeat (*processor), 1.0);

    // "Closed hats": every half beat, so the hit moves from beat 1 to beat 0.5.
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (processor->getRepeatMode(), 2);
    EXPECT_TRUE (processor->isWaitingForStart());
    EXPECT_DOUBLE_EQ (Playback::nextStartBeat (*processor), 0.5);

    // The next block starts at beat 0.3 + 512 / 22050; beat 0.5 is 4410 - 512 samples later.
    const auto out = play (10);
    const int hit = 4410 - blockSize;
    expectSilent (out, 0, hit);
    expectCarries (out, *playback, 0.0, hit);

    // Every item gives its mode; "Loop Off" drops the start that waits for the grid.
    struct Case
    {
        int id;
        int mode;
    };

    for (const auto& c : { Case { 1, 0 }, Case { 2, 1 }, Case { 4, 3 }, Case { 5, 4 }, Case { 6, 5 }, Case { 0, 0 } })
    {
        SCOPED_TRACE ("item " + juce::String (c.id));
        box.setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (processor->getRepeatMode(), c.mode);
    }

    box.setSelectedId (1, juce::sendNotificationSync);
    processor->startPreview();
    ASSERT_TRUE (processor->isWaitingForStart());
    box.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_FALSE (processor->isWaitingForStart());
    EXPECT_FALSE (Playback::isActive (*processor));
    expectSilent (play (50));
}

TEST_F (PreviewControlsTest, TheVolumeSliderSetsTheGainAndSaysItInItsTooltip)
{
    auto window = open();
    auto& slider = window.volumeSlider();

    struct Case
    {
        double value;
        const char* tooltip;
    };

    for (const auto& c : { Case { 0.75, "Preview volume: 75%" }, Case { 0.0, "Preview volume: 0%" },
                           Case { 0.333, "Preview volume: 33%" }, Case { 0.126, "Preview volume: 13%" },
                           Case { 0.004, "Preview volume: 0%" }, Case { 1.0, "Preview volume: 100%" } })
    {
        SCOPED_TRACE (c.value);
        slider.setValue (c.value, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor->getPreviewGain(), (float) c.value);
        EXPECT_EQ (slider.getTooltip(), c.tooltip);
    }

    // The output follows within the 20 ms ramp (882 samples, two blocks).
    auto& clicked = row (3);
    press (clicked.previewButton);
    settle();
    const auto playback = Render::playback (*processor);
    ASSERT_NE (playback, nullptr);
    slider.setValue (0.5, juce::sendNotificationSync);
    play (2);
    const auto position = Playback::playPosition (*processor);
    expectCarries (play (4), *playback, position, 0, 0.5f);
}

TEST_F (PreviewControlsTest, TheTimerShowsThePlayingRowsStateAndProgress)
{
    auto window = open();
    auto& clicked = row (3);
    press (clicked.previewButton);
    settle();
    const auto length = (double) Render::playback (*processor)->audio.getNumSamples();

    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool showsPlaying;
    };

    const Step steps[] = {
        { "playing", [&] { play (6); }, true },
        { "paused", [&] { processor->pausePreview(); }, false },
        { "seeking while paused", [&] { processor->seekPreview (0.6); }, false },
        { "armed for the next beat", [&] { host = playingAt (0.2); play (1); processor->startPreview(); }, true },
        { "playing on the beat", [&] { play (60); }, true },
        { "ended, playing once", [&] { host = noPosition(); processor->setRepeatMode (5); play (200); }, false },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change();
        window.tick();
        EXPECT_EQ (clicked.isPlaying, step.showsPlaying);
        EXPECT_EQ (clicked.previewButton.playing, step.showsPlaying);
        EXPECT_DOUBLE_EQ (clicked.waveformView.progress, processor->getPreviewProgress());
    }

    EXPECT_DOUBLE_EQ (clicked.waveformView.progress, 1.0) << "a one-shot that has ended";
    EXPECT_GT (length, 0.0);
}

//==================================================================================================
// Prefetch, stop on drag, and closing

TEST_F (PreviewControlsTest, TheNextTwoPreviewsAreFetchedOnceIntoTheCache)
{
    auto window = open();
    auto& rows = window.resultRows();
    const auto cached = [] (const ResultRow& r) { return media_cache_detail::findAudio (r.sound.previewUrl.toString (true)) != nullptr; };

    press (row (20).previewButton);
    settle();

    for (size_t i = 20; i <= 23; ++i)
    {
        SCOPED_TRACE ("row " + juce::String ((int) i));
        const auto wanted = i <= 22;
        EXPECT_EQ (requestCount (previewPath (row (i))), wanted ? 1 : 0);
        EXPECT_EQ (cached (row (i)), wanted);
    }

    // The prefetched rows play from the cache; each click warms the two after it.
    press (row (21).previewButton);
    settle();
    EXPECT_EQ (requestCount (previewPath (row (21))), 1);
    EXPECT_EQ (requestCount (previewPath (row (22))), 1);
    EXPECT_EQ (requestCount (previewPath (row (23))), 1);
    ASSERT_NE (decodedPreviewOf (row (21).sound), nullptr);
    EXPECT_TRUE (sameAudio (*Render::source (*processor), *decodedPreviewOf (row (21).sound)));
    EXPECT_TRUE (processor->isPreviewPlaying());

    press (row (22).previewButton);
    settle();
    EXPECT_EQ (requestCount (previewPath (row (22))), 1);
    EXPECT_TRUE (processor->isPreviewPlaying());

    // Near the end of the list there are fewer rows to warm.
    const auto last = rows.size() - 1;
    press (row (last - 1).previewButton);
    settle();
    EXPECT_EQ (requestCount (previewPath (row (last))), 1);
    EXPECT_EQ (requestCount ("/media/previews/*"), 7);
}

TEST_F (PreviewControlsTest, ADragOfAnyRowsFileStopsThePreviewAndTheNextClickLoadsItFromTheCache)
{
    auto window = open();
    auto& playingRow = row (3);
    auto& dragged = row (7);

    press (playingRow.previewButton);
    settle();
    play (3);
    const auto source = Render::source (*processor);
    const auto request = requestValue();

    dragged.onStopPreview();
    EXPECT_GT (requestValue(), request);
    EXPECT_EQ (window.playingRow(), nullptr);
    EXPECT_FALSE (playingRow.isPlaying);
    EXPECT_FALSE (processor->isPreviewPlaying());
    EXPECT_FALSE (Playback::isActive (*processor));
    EXPECT_DOUBLE_EQ (Playback::playPosition (*processor), 0.0) << "stopped, not paused";
    EXPECT_EQ (Render::source (*processor), source) << "the clips stay loaded";
    expectSilent (play (2));

    press (playingRow.previewButton);
    settle();
    EXPECT_EQ (window.playingRow(), &playingRow);
    EXPECT_TRUE (processor->isPreviewPlaying());
    EXPECT_TRUE (sameAudio (*Render::source (*processor), *source));
    expectCarries (play (2), *Render::playback (*processor), 0.0);
    EXPECT_EQ (requestCount (previewPath (playingRow)), 1) << "loaded again from the cache";

    // A stop while a preview is on its way drops it.
    auto& slow = row (12);
    holdPreview (slow);
    press (slow.previewButton);
    waitUntilRequested (slow);
    dragged.onStopPreview();
    releasePreview (slow);
    settle();
    EXPECT_EQ (window.playingRow(), nullptr);
    EXPECT_EQ (Render::playback (*processor), nullptr);
    EXPECT_FALSE (slow.isPlaying);
    expectSilent (play (2));
}

//==================================================================================================
// The host hides the window and keeps the editor

TEST_F (PreviewControlsTest, HidingTheWindowPausesThePreviewAndShowingItAgainShowsItPaused)
{
    auto window = open();
    auto& clicked = row (3);

    press (clicked.previewButton);
    settle();
    const auto playback = Render::playback (*processor);
    ASSERT_NE (playback, nullptr);
    play (5);
    const auto position = Playback::playPosition (*processor);
    ASSERT_TRUE (processor->isPreviewPlaying());

    setHostWindowVisible (false);
    EXPECT_FALSE (processor->isPreviewPlaying());
    EXPECT_FALSE (processor->isWaitingForStart());
    expectSilent (play (3));
    EXPECT_DOUBLE_EQ (Playback::playPosition (*processor), position) << "a pause keeps the place";

    setHostWindowVisible (true);
    window.tick();
    EXPECT_FALSE (processor->isPreviewPlaying());
    EXPECT_EQ (window.playingRow(), &clicked);
    EXPECT_FALSE (clicked.isPlaying);
    EXPECT_FALSE (clicked.previewButton.playing);
    EXPECT_EQ (clicked.previewButton.getTitle(), "Play preview");
    EXPECT_NEAR (clicked.waveformView.progress, position / playback->audio.getNumSamples(), 1.0e-12);

    // The next click resumes where the preview paused.
    press (clicked.previewButton);
    EXPECT_TRUE (processor->isPreviewPlaying());
    expectCarries (play (4), *playback, position);
}

// A Linux host hides its window by unmapping it: every component still counts itself as showing.
TEST_F (PreviewControlsTest, AHostThatUnmapsItsWindowPausesThePreview)
{
    auto window = open();
    auto& clicked = row (3);

    press (clicked.previewButton);
    settle();
    play (5);
    ASSERT_TRUE (processor->isPreviewPlaying());

    ASSERT_TRUE (setNativeWindowMapped (*hostFrame, false));
    // The suite stops the window's timer, whose tick is what notices.
    EXPECT_TRUE (pumpUntil ([&] { window.tick(); return ! processor->isPreviewPlaying(); })) << "the preview played on in a hidden window";
    EXPECT_TRUE (editor->isShowing()) << "JUCE was told of the unmapping, so this case shows nothing new";
    EXPECT_FALSE (clicked.isPlaying);
    EXPECT_EQ (clicked.previewButton.getTitle(), "Play preview");

    // Shown again, it stays paused until the user plays it.
    ASSERT_TRUE (setNativeWindowMapped (*hostFrame, true));
    EXPECT_TRUE (pumpUntil ([this] { return isNativeWindowViewable (*editor); }));
    window.tick();
    EXPECT_FALSE (processor->isPreviewPlaying());
    press (clicked.previewButton);
    EXPECT_TRUE (processor->isPreviewPlaying());
}

TEST_F (PreviewControlsTest, APreviewThatArrivesWhileTheWindowIsHiddenWaitsPaused)
{
    auto window = open();
    auto& slow = row (2);
    holdPreview (slow);

    press (slow.previewButton);
    waitUntilRequested (slow);
    setHostWindowVisible (false);
    releasePreview (slow);
    settle();

    EXPECT_NE (Render::playback (*processor), nullptr) << "the preview is loaded";
    EXPECT_FALSE (processor->isPreviewPlaying());
    EXPECT_FALSE (processor->isWaitingForStart());
    expectSilent (play (3));

    setHostWindowVisible (true);
    window.tick();
    EXPECT_EQ (window.playingRow(), &slow);
    EXPECT_FALSE (slow.isPlaying);
}

// The preview job runs on its own thread while the window closes: it gives up at its next check
// and nothing of it reaches the processor. Runs in the ThreadSanitizer build too.
class PreviewJobThreadedTest : public PreviewControlsTest {};

TEST_F (PreviewJobThreadedTest, ClosingTheWindowStopsARunningPreviewJobAndDropsItsResult)
{
    auto window = open();
    auto& slow = row (3);
    const auto nextPaths = juce::StringArray (previewPath (row (4)), previewPath (row (5)));
    holdPreview (slow);

    press (slow.previewButton);
    waitUntilRequested (slow);
    const auto counter = window.previewRequestCounter();
    const auto request = counter->load();
    const auto url = slow.sound.previewUrl;
    const auto slowPath = previewPath (slow);

    closeWindow();   // the rows go with it
    EXPECT_GT (counter->load(), request);
    ASSERT_TRUE (service->releaseHeld (slowPath));
    settle();

    EXPECT_EQ (Render::playback (*processor), nullptr);
    EXPECT_FALSE (processor->isPreviewPlaying());
    EXPECT_EQ (media_cache_detail::findAudio (url.toString (true)), nullptr) << "the answer was read no further";

    for (const auto& path : nextPaths)
        EXPECT_EQ (requestCount (path), 0) << path << ": the job ended before its prefetch";

    expectSilent (play (2));
}

TEST_F (PreviewJobThreadedTest, ClosingTheWindowWhileItsJobRendersDropsTheRendering)
{
    auto window = open();
    turnPitch (window.pitchButton(), -5);
    auto& loopRow = rowWhere ([] (const Sound& s) { return s.isLoop && s.duration > 5.0; });
    const auto url = loopRow.sound.previewUrl.toString (true);

    // Once its file is in, the job decodes and renders it at -5 for a good part of a second.
    press (loopRow.previewButton);
    ASSERT_TRUE (pumpUntil ([&] { return media_cache_detail::findAudio (url) != nullptr; }, 30000));
    closeWindow();
    settle();

    EXPECT_EQ (Render::playback (*processor), nullptr);
    EXPECT_FALSE (processor->isPreviewPlaying());
    expectSilent (play (2));
}

} // namespace talvoren
