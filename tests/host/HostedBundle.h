#pragma once

#include <juce_core/juce_core.h>

/** The built bundle as JUCE's VST3 hosting opens it: the bundle folder, or on Windows the module
    inside it, since JUCE 7's Windows hosting loads the path it is given as the DLL itself. */
inline juce::String hostedBundlePath()
{
   #if JUCE_WINDOWS
    return juce::File (TESSUN_VST3_BUNDLE).getChildFile ("Contents/x86_64-win/Talvoren Tessun.vst3").getFullPathName();
   #else
    return TESSUN_VST3_BUNDLE;
   #endif
}
