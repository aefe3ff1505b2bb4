#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace talvoren
{

/** Registers the formats that previews other than MP3 come in, in the order they are tried:
    WAV, AIFF, FLAC, Ogg Vorbis, Windows Media. */
void registerPreviewFormats (juce::AudioFormatManager& manager);

} // namespace talvoren
