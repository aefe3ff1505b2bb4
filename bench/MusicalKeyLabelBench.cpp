// Cost of one paint of a row's key label: a real key (16 characters, the most a record keeps) and
// keys of 10,000 and 30,000 characters, as an answer could send before the records bounded their
// texts. The label must paint a long text in time that grows with its length, not its square.
//
// Run under a display (scripts/with-test-display.sh, or DISPLAY=:90).

#include <benchmark/benchmark.h>

#include "WindowBenchSupport.h"

#include "ui/lookandfeel/TalvorenLookAndFeel.h"
#include "ui/widgets/MusicalKeyLabel.h"

namespace talvoren
{
namespace
{
// Arguments: the key's length in characters, and its pattern: 0 letters only ("Cmaj"), 1 runs of
// letters broken by accidentals ("F#m Bbmaj C").
void MusicalKeyLabel_PaintLongKey (benchmark::State& state)
{
    bench::initialiseGui();
    TalvorenLookAndFeel lookAndFeel (true);

    const auto length = (int) state.range (0);
    const juce::String pattern (state.range (1) == 0 ? "Cmaj" : "F#m Bbmaj C");
    const auto key = juce::String::repeatedString (pattern, length / pattern.length() + 1).substring (0, length);

    MusicalKeyLabel label;
    label.setLookAndFeel (&lookAndFeel);
    label.setSize (86, 46);
    label.setText (key, juce::dontSendNotification);

    juce::Image picture (juce::Image::ARGB, 86, 46, true);

    for (auto _ : state)
    {
        juce::Graphics g (picture);
        label.paint (g);
        benchmark::DoNotOptimize (picture.getPixelAt (40, 20));
    }

    label.setLookAndFeel (nullptr);
}
} // namespace

BENCHMARK (MusicalKeyLabel_PaintLongKey)
    ->ArgsProduct ({ { 16, 10000, 30000 }, { 0, 1 } })
    ->ArgNames ({ "characters", "accidentals" })
    ->Unit (benchmark::kMillisecond);

} // namespace talvoren
