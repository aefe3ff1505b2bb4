#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace talvoren
{

/** What the window does with each size it is given, inside its resize limits or not.

    A size inside the limits is taken as it is. Hosts and window managers also hand the window
    sizes outside them: a host embedding the window before its own has its size, a short screen
    or a docked panel that holds the window down. For such a size the window asks the host, once,
    for a size it allows: the opening size while neither the user nor the host has sized the
    window (an embedding size must not replace it), the nearest allowed size after that. A host
    that gives the same size again insists: the window then lays itself out inside it (at least
    as wide as the limits allow) and asks no more, where asking again would start an endless
    exchange of requests and layouts with a host that cannot give more. */
class WindowSizeRules
{
public:
    using Size = juce::Point<int>;

    WindowSizeRules (Size minimum, Size maximum, Size opening);

    struct Answer
    {
        Size layoutSize;               // what to lay the window out at
        bool insideImposedSize;        // the host insisted on a size outside the limits
        std::optional<Size> request;   // what to ask the host for, made once per answer
    };

    /** The window now has this size; a repeated size gives the same answer, with no request. */
    Answer sizeIs (Size size);

    /** Forgets what the window has been given: it has its opening size, not sized by the user. */
    void reset();

    Size minimumSize() const noexcept { return minimum; }
    bool isAllowed (Size size) const;
    Size nearestAllowed (Size size) const;

private:
    Answer answerNewSize (Size size);

    static constexpr int rememberedImposedSizes = 32;

    Size minimum, maximum, opening;
    Size ownSize;                // the size the window last gave itself or asked for
    bool sizedByUser = false;    // by the user, or by a host that refused the opening size
    juce::Array<Size> imposedSizesAskedAbout;
    std::optional<Size> lastSize;
    Answer lastAnswer {};
};

} // namespace talvoren
