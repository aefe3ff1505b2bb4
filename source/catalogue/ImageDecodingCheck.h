#pragma once

#include "ImageHeader.h"

namespace talvoren
{

/** True when the PNG or JPEG library decodes the whole file without an error, called exactly as
    JUCE's PNG and JPEG readers call it.

    Built against libraries outside JUCE, as here on Linux and Windows alike, JUCE's readers
    mishandle the libraries' errors: the PNG reader returns from its error handler into a frame
    that has gone, and the JPEG reader lets the library carry on after a fatal error (a damaged
    file divides by zero). Any damaged file would crash the host, so only files that decode
    cleanly may reach them. Built with JUCE's own copies of the libraries, nothing is checked and
    every file passes. */
bool decodesWithoutError (ImageFormat format, const void* data, size_t size);

} // namespace talvoren
