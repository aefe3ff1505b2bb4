// The prepared-ahead cache's bounds: three entries, and maxBytes of audio between them, the
// least recently used going first. The clips are allocated and never written, so an entry of
// many MiB costs the test next to nothing.

#include <gtest/gtest.h>

#include "ui/PreparedPreviewCache.h"

#include <string>
#include <vector>

namespace talvoren
{
namespace
{
using Prepared = TessunAudioProcessor::PreparedPreview;

// Sizes are given in twelfths of the bound, so that the cases read the same whatever it is.
constexpr size_t unitBytes = PreparedPreviewCache::maxBytes / 12;

std::shared_ptr<TessunAudioProcessor::PreviewClip> clipOf (size_t units)
{
    auto clip = std::make_shared<TessunAudioProcessor::PreviewClip>();
    clip->audio.setSize (1, (int) (units * unitBytes / sizeof (float)));
    return clip;
}

/** A preview of `sourceUnits`, played as it is (0 rendering units) or through a rendering of its
    own of `renderingUnits`. */
Prepared preparedOf (size_t sourceUnits, size_t renderingUnits = 0)
{
    Prepared prepared;
    prepared.source = clipOf (sourceUnits);
    prepared.playback = renderingUnits == 0 ? prepared.source : clipOf (renderingUnits);
    return prepared;
}

PreviewKey keyOf (char name)
{
    return { juce::URL ("http://127.0.0.1:9/" + juce::String::charToString (name) + ".flac"), 0.0, false, true, 0.0, 0 };
}

struct Step
{
    enum Kind { store, use, take } kind;
    char name;
    size_t sourceUnits = 0;
    size_t renderingUnits = 0;
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
    std::string kept;   // the names the cache holds at the end
    size_t keptUnits;
};

TEST (PreparedPreviewCache, EntriesBeyondTheByteBoundDropTheLeastRecentlyUsed)
{
    const Case cases[] = {
        { "entries that fill the bound exactly are all kept",
          { { Step::store, 'a', 4 }, { Step::store, 'b', 4 }, { Step::store, 'c', 4 } }, "abc", 12 },
        { "one past the bound drops the oldest",
          { { Step::store, 'a', 5 }, { Step::store, 'b', 5 }, { Step::store, 'c', 5 } }, "bc", 10 },
        { "a use keeps an entry over a newer one",
          { { Step::store, 'a', 5 }, { Step::store, 'b', 5 }, { Step::use, 'a' }, { Step::store, 'c', 5 } }, "ac", 10 },
        { "a rendering of its own counts beside its source",
          { { Step::store, 'a', 3, 3 }, { Step::store, 'b', 3, 3 }, { Step::store, 'c', 3, 3 } }, "bc", 12 },
        { "a rendering that is the source itself counts once",
          { { Step::store, 'a', 6 }, { Step::store, 'b', 6 } }, "ab", 12 },
        { "an entry larger than the bound is not kept and drops nothing",
          { { Step::store, 'a', 2 }, { Step::store, 'b', 13 } }, "a", 2 },
        { "a large entry drops as many as it needs",
          { { Step::store, 'a', 3 }, { Step::store, 'b', 3 }, { Step::store, 'c', 10 } }, "c", 10 },
        { "the count bound still holds for small entries",
          { { Step::store, 'a', 1 }, { Step::store, 'b', 1 }, { Step::store, 'c', 1 }, { Step::store, 'd', 1 } }, "bcd", 3 },
        { "a taken entry leaves with its bytes",
          { { Step::store, 'a', 5 }, { Step::store, 'b', 5 }, { Step::take, 'a' }, { Step::store, 'c', 5 } }, "bc", 10 },
        { "storing a preview again replaces its entry",
          { { Step::store, 'a', 5 }, { Step::store, 'b', 5 }, { Step::store, 'a', 5 } }, "ab", 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreparedPreviewCache cache;

        for (const auto& step : c.steps)
        {
            if (step.kind == Step::store)
                cache.store (keyOf (step.name), preparedOf (step.sourceUnits, step.renderingUnits), cache.generation());
            else if (step.kind == Step::use)
                EXPECT_TRUE (cache.contains (keyOf (step.name)));
            else
                EXPECT_NE (cache.take (keyOf (step.name)).source, nullptr);
        }

        std::string kept;

        for (const char name : std::string ("abcd"))
            if (cache.find (keyOf (name)).source != nullptr)
                kept += name;

        EXPECT_EQ (kept, c.kept);
        EXPECT_EQ (cache.bytes(), c.keptUnits * unitBytes);
    }
}

TEST (PreparedPreviewCache, ATakenEntryIsHandedOverWhole)
{
    PreparedPreviewCache cache;
    const auto prepared = preparedOf (1, 2);
    cache.store (keyOf ('a'), prepared, cache.generation());

    const auto taken = cache.take (keyOf ('a'));
    EXPECT_EQ (taken.source, prepared.source);
    EXPECT_EQ (taken.playback, prepared.playback);
    EXPECT_FALSE (cache.contains (keyOf ('a')));
    EXPECT_EQ (cache.take (keyOf ('a')).source, nullptr);
    EXPECT_EQ (cache.bytes(), 0u);
}

} // namespace
} // namespace talvoren
