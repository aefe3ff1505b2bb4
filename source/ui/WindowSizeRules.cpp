#include "WindowSizeRules.h"

namespace talvoren
{

WindowSizeRules::WindowSizeRules (Size minimumSize, Size maximumSize, Size openingSize)
    : minimum (minimumSize), maximum (maximumSize), opening (openingSize), ownSize (openingSize)
{
}

void WindowSizeRules::reset()
{
    ownSize = opening;
    sizedByUser = false;
    imposedSizesAskedAbout.clear();
    lastSize.reset();
}

bool WindowSizeRules::isAllowed (Size size) const
{
    return nearestAllowed (size) == size;
}

WindowSizeRules::Size WindowSizeRules::nearestAllowed (Size size) const
{
    return { juce::jlimit (minimum.x, maximum.x, size.x), juce::jlimit (minimum.y, maximum.y, size.y) };
}

WindowSizeRules::Answer WindowSizeRules::sizeIs (Size size)
{
    // The layout runs again for many reasons besides a new size; only a new size is news.
    if (lastSize == size)
    {
        auto repeated = lastAnswer;
        repeated.request.reset();
        return repeated;
    }

    lastSize = size;
    lastAnswer = answerNewSize (size);
    return lastAnswer;
}

WindowSizeRules::Answer WindowSizeRules::answerNewSize (Size size)
{
    if (isAllowed (size))
    {
        // The size asked for coming back is the host's answer; any other allowed size is the
        // user's (or the host's own choice), and what was refused before may be asked for again.
        if (size != ownSize)
        {
            sizedByUser = true;
            ownSize = size;
            imposedSizesAskedAbout.clear();
        }

        return { size, false, {} };
    }

    if (imposedSizesAskedAbout.contains (size))
    {
        // The host insists. Whatever it gives from now on is the user's doing (a drag of a
        // window held short), not an embedding size, and is kept as near as the limits allow.
        sizedByUser = true;
        return { { juce::jmax (size.x, minimum.x), size.y }, true, {} };
    }

    if (imposedSizesAskedAbout.size() >= rememberedImposedSizes)
        imposedSizesAskedAbout.remove (0);

    imposedSizesAskedAbout.add (size);
    ownSize = sizedByUser ? nearestAllowed (size) : opening;

    // Laid out at once at the size asked for, so that the host's answer needs no new layout.
    return { ownSize, false, ownSize };
}

} // namespace talvoren
