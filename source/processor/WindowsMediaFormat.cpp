// JUCE 7 leaves its Windows Media reader out of a MinGW build: the class is declared, but its code
// is compiled only with Microsoft's compiler, although nothing in it needs that compiler (the
// reader loads wmvcore.dll when it is first used). In a MinGW build its code is compiled here,
// with the COM helpers and Windows Media headers it expects; other builds take JUCE's own or,
// away from Windows, AsfAudioFormat.
#if defined (_WIN32) && defined (__MINGW32__)

#define JUCE_CORE_INCLUDE_COM_SMART_PTR 1
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1

#include <juce_audio_formats/juce_audio_formats.h>

#include <wmsdk.h>
#include <nserror.h>

// JUCE's own code, with the warnings JUCE's build would not show for it.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wsign-conversion", "-Wconversion", "-Wzero-as-null-pointer-constant",
                                     "-Wshadow", "-Wunused-parameter", "-Wcast-function-type")
#include <juce_audio_formats/codecs/juce_WindowsMediaAudioFormat.cpp>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#endif
