#pragma once

#include <juce_core/juce_core.h>

namespace talvoren::testsupport
{

/** An input stream over fixed bytes that may hide its length, hand out at most `pieceBytes` per
    read, and fail (return -1) once `failAfter` bytes have been handed out. */
class ScriptedInputStream : public juce::InputStream
{
public:
    ScriptedInputStream (juce::MemoryBlock bytes, bool announceLength, int pieceBytes = 1 << 30, juce::int64 failAfter = -1)
        : data (std::move (bytes)), announce (announceLength), piece (pieceBytes), failAt (failAfter)
    {
    }

    juce::int64 getTotalLength() override { return announce ? (juce::int64) data.getSize() : -1; }
    bool isExhausted() override { return position >= (juce::int64) data.getSize(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    int read (void* destination, int maxBytes) override
    {
        if (failAt >= 0 && position >= failAt)
            return -1;

        auto count = (int) juce::jmin ((juce::int64) juce::jmin (maxBytes, piece), (juce::int64) data.getSize() - position);

        if (failAt >= 0)
            count = (int) juce::jmin ((juce::int64) count, failAt - position);

        if (count > 0)   // an empty block has no data pointer to copy from
            memcpy (destination, data.begin() + position, (size_t) count);
        position += count;
        return count;
    }

private:
    juce::MemoryBlock data;
    bool announce;
    int piece;
    juce::int64 failAt;
    juce::int64 position = 0;
};

/** Bytes 0, 1, 2 ... wrapping at 251, so that any shift or loss shows. */
inline juce::MemoryBlock patternBytes (size_t size)
{
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) (i % 251);
    return block;
}

/** An input stream whose announced length is one more than the bytes it holds. */
class OneByteShortStream : public ScriptedInputStream
{
public:
    explicit OneByteShortStream (juce::MemoryBlock bytes) : ScriptedInputStream (std::move (bytes), true) {}
    juce::int64 getTotalLength() override { return ScriptedInputStream::getTotalLength() + 1; }
};

} // namespace talvoren::testsupport
