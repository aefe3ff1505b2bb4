// The pitch control's own input rules: 4 px of drag per semitone, one semitone per wheel step or
// arrow key, a double-click back to 0, always within -12..+12, and onChange only when it says so.

#include "EditorTestRig.h"

#include "ui/widgets/PitchDragButton.h"

#include <functional>
#include <vector>

namespace talvoren
{
using namespace testsupport;

namespace
{
constexpr float pressX = 40.0f, pressY = 15.0f;

/** A button of its size in the window, with its onChange calls recorded. */
struct RecordedButton
{
    explicit RecordedButton (int startPitch)
    {
        button.setSize (110, 30);
        button.setClickingTogglesState (true);
        // Where earlier input would have left it.
        button.pitch = startPitch;
        button.setButtonText (PitchDragButton::textFor (startPitch));
        button.onChange = [this] (int value) { calls.push_back (value); };
    }

    PitchDragButton button;
    std::vector<int> calls;
};

/** Each pixel from 1 to `pixels` in the direction of its sign, as a slow drag reports them. */
std::vector<float> pixelSteps (int pixels)
{
    std::vector<float> steps;

    for (int i = 1; i <= std::abs (pixels); ++i)
        steps.push_back ((float) (pixels < 0 ? -i : i));

    return steps;
}

/** Presses, moves the pointer by each offset in turn (pixels, upwards negative) and releases. */
void drag (PitchDragButton& button, const std::vector<float>& offsets)
{
    const juce::Point<float> down (pressX, pressY);
    button.mouseDown (mouseEvent (button, down, down));
    auto last = down;

    for (const auto dy : offsets)
    {
        last = { pressX, pressY + dy };
        button.mouseDrag (mouseEvent (button, last, down));
    }

    button.mouseUp (mouseEvent (button, last, down, juce::ModifierKeys()));
}

void wheel (PitchDragButton& button, float deltaY, bool reversed = false)
{
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    details.isSmooth = false;
    details.isInertial = false;
    const juce::Point<float> at (pressX, pressY);
    button.mouseWheelMove (mouseEvent (button, at, at, juce::ModifierKeys()), details);
}

void doubleClick (PitchDragButton& button)
{
    const juce::Point<float> at (pressX, pressY);
    button.mouseDoubleClick (mouseEvent (button, at, at, juce::ModifierKeys::leftButtonModifier, 2));
}
} // namespace

TEST (PitchDragButtonTest, ShowsThePitchWithItsSign)
{
    EXPECT_EQ (PitchDragButton().getButtonText(), "Pitch: 0");
    EXPECT_EQ (PitchDragButton::textFor (3), "Pitch: +3");
    EXPECT_EQ (PitchDragButton::textFor (0), "Pitch: 0");
    EXPECT_EQ (PitchDragButton::textFor (-5), "Pitch: -5");
}

TEST (PitchDragButtonTest, MouseAndWheelInputsMoveThePitchWithinItsRange)
{
    struct Case
    {
        const char* name;
        int startPitch;
        std::function<void (PitchDragButton&)> input;
        int pitch;
        std::vector<int> calls;
    };

    const Case cases[] = {
        // 4 px per semitone, upwards raises; the steps are reported as the pointer crosses them.
        { "drag 10 px up, pixel by pixel", 0, [] (auto& b) { drag (b, pixelSteps (-10)); }, 2, { 1, 2 } },
        { "drag 10 px up in one move", 0, [] (auto& b) { drag (b, { -10.0f }); }, 2, { 2 } },
        { "drag 3 px up", 0, [] (auto& b) { drag (b, pixelSteps (-3)); }, 0, {} },
        { "drag 3 px down", 0, [] (auto& b) { drag (b, pixelSteps (3)); }, 0, {} },
        { "drag 4 px down", 0, [] (auto& b) { drag (b, pixelSteps (4)); }, -1, { -1 } },
        { "drag 7 px down from +5", 5, [] (auto& b) { drag (b, pixelSteps (7)); }, 4, { 4 } },
        // The clamp: no call once the value stops changing.
        { "drag 40 px up from +10", 10, [] (auto& b) { drag (b, pixelSteps (-40)); }, 12, { 11, 12 } },
        { "drag 20 px down from -12", -12, [] (auto& b) { drag (b, pixelSteps (20)); }, -12, {} },
        // The distance counts from the press, so coming back undoes the steps.
        { "drag 8 px up and back", 0, [] (auto& b) { drag (b, { -4.0f, -8.0f, -4.0f, 0.0f }); }, 0, { 1, 2, 1, 0 } },
        // A second drag starts from where the first one left the pitch.
        { "two drags of 4 px up", 0, [] (auto& b) { drag (b, { -4.0f }); drag (b, { -4.0f }); }, 2, { 1, 2 } },
        // Any wheel step is one semitone.
        { "tiny wheel step up", 0, [] (auto& b) { wheel (b, 0.01f); }, 1, { 1 } },
        { "large wheel step up", 0, [] (auto& b) { wheel (b, 5.0f); }, 1, { 1 } },
        { "wheel step down", 3, [] (auto& b) { wheel (b, -0.3f); }, 2, { 2 } },
        { "reversed wheel step up", 0, [] (auto& b) { wheel (b, 0.2f, true); }, -1, { -1 } },
        { "a wheel event without vertical movement", 4, [] (auto& b) { wheel (b, 0.0f); }, 4, {} },
        { "wheel up at +12", 12, [] (auto& b) { wheel (b, 1.0f); }, 12, {} },
        { "wheel down at -12", -12, [] (auto& b) { wheel (b, -1.0f); }, -12, {} },
        // A double-click always reports 0, also when the pitch already is 0.
        { "double-click at +5", 5, [] (auto& b) { doubleClick (b); }, 0, { 0 } },
        { "double-click at 0", 0, [] (auto& b) { doubleClick (b); }, 0, { 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordedButton recorded (c.startPitch);
        c.input (recorded.button);

        EXPECT_EQ (recorded.button.pitch, c.pitch);
        EXPECT_EQ (recorded.button.getButtonText(), PitchDragButton::textFor (c.pitch));
        EXPECT_EQ (recorded.calls, c.calls);
    }
}

TEST (PitchDragButtonTest, PlainArrowKeysStepThePitchAndOtherKeysAreTheButtonsOwn)
{
    const auto none = juce::ModifierKeys();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    struct Case
    {
        const char* name;
        int startPitch;
        juce::KeyPress key;
        bool used;
        int pitch;
        std::vector<int> calls;
    };

    const Case cases[] = {
        { "Up", 0, juce::KeyPress (juce::KeyPress::upKey, none, 0), true, 1, { 1 } },
        { "Right", 0, juce::KeyPress (juce::KeyPress::rightKey, none, 0), true, 1, { 1 } },
        { "Down", 0, juce::KeyPress (juce::KeyPress::downKey, none, 0), true, -1, { -1 } },
        { "Left", 2, juce::KeyPress (juce::KeyPress::leftKey, none, 0), true, 1, { 1 } },
        // At the ends the key is still used and onChange still reports the pitch.
        { "Up at +12", 12, juce::KeyPress (juce::KeyPress::upKey, none, 0), true, 12, { 12 } },
        { "Down at -12", -12, juce::KeyPress (juce::KeyPress::downKey, none, 0), true, -12, { -12 } },
        { "Shift+Up", 0, juce::KeyPress (juce::KeyPress::upKey, shift, 0), false, 0, {} },
        { "Ctrl+Down", 0, juce::KeyPress (juce::KeyPress::downKey, ctrl, 0), false, 0, {} },
        { "Alt+Right", 0, juce::KeyPress (juce::KeyPress::rightKey, alt, 0), false, 0, {} },
        { "Shift+Left", 3, juce::KeyPress (juce::KeyPress::leftKey, shift, 0), false, 3, {} },
        { "a letter", 0, juce::KeyPress ('a', none, 'a'), false, 0, {} },
        { "Page Up", 0, juce::KeyPress (juce::KeyPress::pageUpKey, none, 0), false, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordedButton recorded (c.startPitch);

        EXPECT_EQ (recorded.button.keyPressed (c.key), c.used);
        EXPECT_EQ (recorded.button.pitch, c.pitch);
        EXPECT_EQ (recorded.button.getButtonText(), PitchDragButton::textFor (c.pitch));
        EXPECT_EQ (recorded.calls, c.calls);
    }
}

TEST (PitchDragButtonTest, ReturnClicksTheButtonWithoutChangingThePitch)
{
    RecordedButton recorded (4);
    ASSERT_FALSE (recorded.button.getToggleState());

    EXPECT_TRUE (recorded.button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (pumpUntil ([&] { return recorded.button.getToggleState(); })) << "Return clicks the button";
    EXPECT_EQ (recorded.button.pitch, 4);
    EXPECT_TRUE (recorded.calls.empty());

    // A disabled button leaves Return alone.
    recorded.button.setEnabled (false);
    EXPECT_FALSE (recorded.button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
}

} // namespace talvoren
