#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace talvoren
{

/** The artwork image at this URL from the process-wide image cache, else downloaded (10 s to
    connect, 20 s for the whole fetch: artworkFetchDeadlineMs) and cached. With a drawn side, the
    image is cut to its centre square and scaled down to that side, which is all that a square
    drawn with RectanglePlacement::fillDestination shows of it; 0 keeps it whole. A fetch of a
    URL (at one side) that another thread has under way waits for that one's result instead of
    fetching again. A null image when there is none; failures are not cached. Blocks; never call
    it on the message thread. */
juce::Image fetchImage (const juce::URL& url, int drawnSide = 0);

/** The complete body of the preview at this URL from the process-wide audio cache, else
    downloaded (15 s to connect, at most three downloads at once in the process) and cached.
    isCancelled must be set; it is tested on entry, while waiting for a download slot and between
    chunks, and a cancelled call returns null. Null on every failure. Blocks; never call it on
    the message thread. */
std::shared_ptr<juce::MemoryBlock> fetchAudio (const juce::URL& url, const std::function<bool()>& isCancelled);

} // namespace talvoren
