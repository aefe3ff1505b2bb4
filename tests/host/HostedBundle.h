#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "support/Environment.h"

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

/** A suite whose instances come from JUCE's VST3 hosting, as a DAW makes them: the bundle's one
    plug-in description, read once, and a home folder of the suite's own, so that nothing the
    windows do reaches the user's. */
class HostedBundleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        home = juce::File::createTempFile ("host-home");
        ASSERT_TRUE (home.createDirectory());
        talvoren::testsupport::setEnvironmentVariable ("HOME", home.getFullPathName());

        juce::OwnedArray<juce::PluginDescription> found;
        format().findAllTypesForFile (found, hostedBundlePath());
        ASSERT_EQ (found.size(), 1) << "no single plug-in class in " << hostedBundlePath();
        description = *found[0];
    }

    static void TearDownTestSuite() { home.deleteRecursively(); }

    static juce::VST3PluginFormat& format()
    {
        static juce::VST3PluginFormat vst3;
        return vst3;
    }

    static inline juce::File home;
    static inline juce::PluginDescription description;
};
