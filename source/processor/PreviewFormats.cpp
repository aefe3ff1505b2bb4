/*
 * Registers the preview formats with a manager, choosing the platform's Windows Media reader on
 * Windows and the ASF reader elsewhere.
 */
#include "PreviewFormats.h"

#include "AsfAudioFormat.h"

namespace talvoren
{

void registerPreviewFormats (juce::AudioFormatManager& manager)
{
    // The true argument makes WAV the manager's default format.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);

   #if JUCE_WINDOWS
    manager.registerFormat (new juce::WindowsMediaAudioFormat(), false);
   #else
    manager.registerFormat (new AsfAudioFormat(), false);
   #endif
}

} // namespace talvoren
