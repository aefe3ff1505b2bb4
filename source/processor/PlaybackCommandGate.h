#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace talvoren
{

/** Keeps the audio callback's write-back of the playback state from undoing a command.

    The callback reads the playback state when a block begins and writes its result back when
    the block ends. A command (pause, seek, start, a new clip...) made on another thread in
    between would be overwritten by that result, so the write-back happens only when no command
    began or ended since the block read the state; otherwise the block leaves the state as the
    command set it, and the next block goes on from there.

    The audio thread never waits: it tests and claims the write-back with one compare-and-swap.
    A command waits only when it begins while a write-back it could not stop is under way, which
    is a handful of atomic stores. Commands on several threads may overlap. */
class PlaybackCommandGate
{
public:
    /** Marks one command's writes of the playback state, from construction to destruction. */
    class Command
    {
    public:
        explicit Command (PlaybackCommandGate& g) noexcept : gate (g)   { gate.commandBegins(); }
        ~Command()                                                      { gate.commandEnds(); }

        Command (const Command&) = delete;
        Command& operator= (const Command&) = delete;

    private:
        PlaybackCommandGate& gate;
    };

    /** Audio thread, before the block reads the playback state. */
    std::uint32_t blockBegins() const noexcept    { return word.load(); }

    /** Audio thread: true when the block may write its state back, which endWriteBack() then
        closes. False when a command was under way as the block read the state, or has begun
        or ended since. */
    bool beginWriteBack (std::uint32_t atBlockStart) noexcept
    {
        if ((atBlockStart & commandsUnderWay) != 0)
            return false;

        auto expected = atBlockStart;
        return word.compare_exchange_strong (expected, atBlockStart | writingBack);
    }

    void endWriteBack() noexcept    { word.fetch_and (~writingBack); }

private:
    // Bit 0: a write-back is under way. Bits 1-7: the number of commands under way.
    // Bits 8-31: the number of commands finished, wrapping.
    static constexpr std::uint32_t writingBack = 1;
    static constexpr std::uint32_t oneCommandUnderWay = 2;
    static constexpr std::uint32_t commandsUnderWay = 0xfe;
    static constexpr std::uint32_t oneCommandFinished = 0x100;

    void commandBegins() noexcept
    {
        // From here on no write-back can begin; one that already has is let finish first.
        if ((word.fetch_add (oneCommandUnderWay) & writingBack) != 0)
            while ((word.load() & writingBack) != 0)
                std::this_thread::yield();
    }

    void commandEnds() noexcept    { word.fetch_add (oneCommandFinished - oneCommandUnderWay); }

    std::atomic<std::uint32_t> word { 0 };
};

} // namespace talvoren
