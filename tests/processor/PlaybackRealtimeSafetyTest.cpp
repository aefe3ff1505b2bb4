/*
 * Checks that the processor's audio callback makes no heap allocation and takes no mutex lock
 * beyond what the standard atomic shared_ptr loads need. It replaces the global operator new and
 * delete family and, on glibc builds without sanitizers, also malloc, calloc, realloc and the
 * pthread lock calls, and routes them all through thread-local counters. countDuring arms the
 * counters on the calling thread around a lambda and returns what was counted, so setup done
 * outside the lambda never shows. The tests first prove the hooks see each kind of call. They then
 * drive each tested clip kind, channel count, repeat mode and sync setting through a scripted host
 * and require zero allocations in every block.
 */
#include <gtest/gtest.h>

#include "processor/support/PlaybackRig.h"

#include <cstdlib>
#include <new>

// The sanitizers interpose malloc and the mutex functions themselves; there only operator new
// is counted.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define TESSUN_SANITIZED_BUILD 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define TESSUN_SANITIZED_BUILD 1
 #endif
#endif

#if defined (__GLIBC__) && ! defined (TESSUN_SANITIZED_BUILD)
 // Only under glibc and outside sanitizer builds are the libc replacements below compiled, since
 // they forward to glibc's own __libc_ entry points.
 #define TESSUN_COUNTS_LIBC_CALLS 1
 #include <dlfcn.h>
 #include <pthread.h>
#endif

// Counting hooks for the whole test program: while a thread has armed them, every heap
// allocation and every mutex lock it makes is counted. Other threads and unarmed code pass
// straight through.
namespace
{
    // Thread-local, so a block run on this thread is counted apart from any other thread's work;
    // hooks start disarmed, so static initialisation and gtest's own work pass uncounted.
    thread_local bool hooksArmed = false;
    thread_local long allocationCount = 0;
    thread_local long lockCount = 0;

    void noteAllocation() noexcept
    {
        if (hooksArmed)
            ++allocationCount;
    }

    // Backs every throwing operator new: a zero size is raised to 1 so the call still returns its
    // own non-null block, and a failed malloc throws instead of returning null.
    void* allocateOrThrow (std::size_t size)
    {
        noteAllocation();

        if (void* p = std::malloc (size != 0 ? size : 1))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        noteAllocation();
        // aligned_alloc needs a size that is a multiple of the alignment, and alignments below a
        // pointer's size are raised to it; size 10 at alignment 16 gives (10 + 15) / 16 * 16 = 16,
        // and size 0 is first taken as 1, also giving 16.
        const auto align = juce::jmax ((std::size_t) alignment, sizeof (void*));
        const auto rounded = (juce::jmax (size, (std::size_t) 1) + align - 1) / align * align;

        if (void* p = std::aligned_alloc (align, rounded))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                                       { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                     { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept       { noteAllocation(); return std::malloc (size != 0 ? size : 1); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept     { noteAllocation(); return std::malloc (size != 0 ? size : 1); }
void* operator new (std::size_t size, std::align_val_t a)                   { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                 { return allocateAlignedOrThrow (size, a); }
// Every allocation above comes from malloc or aligned_alloc, both released with free, so every
// delete form, sized, aligned or nothrow, reduces to free.
void operator delete (void* p) noexcept                                     { std::free (p); }
void operator delete[] (void* p) noexcept                                   { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                        { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                      { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept              { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept            { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept                   { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                 { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept      { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept    { std::free (p); }

#if defined (TESSUN_COUNTS_LIBC_CALLS)
// JUCE's buffers take their memory from malloc directly, and JUCE's critical sections are
// pthread mutexes, so those are counted too (glibc lets the program interpose both).
extern "C"
{
    // glibc's internal allocator entry points; the replacements forward to these rather than to
    // malloc, calloc or realloc, so they never call themselves.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    void* malloc (std::size_t size)                  { noteAllocation(); return __libc_malloc (size); }
    void* calloc (std::size_t n, std::size_t size)   { noteAllocation(); return __libc_calloc (n, size); }
    void* realloc (void* p, std::size_t size)        { noteAllocation(); return __libc_realloc (p, size); }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        // The next definition of the lock function is looked up on the first call and kept in the
        // static for all later calls.
        static const auto next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

        if (hooksArmed)
            ++lockCount;

        return next (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        static const auto next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));

        if (hooksArmed)
            ++lockCount;

        return next (mutex);
    }
}
#endif

namespace talvoren
{
namespace
{

using namespace playback_test;

struct Counts
{
    long allocations = 0;
    long locks = 0;
};

template <typename Fn>
Counts countDuring (Fn&& fn)
{
    // Counters are reset before arming, so each call reports only what fn did on this thread.
    allocationCount = 0;
    lockCount = 0;
    hooksArmed = true;
    fn();
    hooksArmed = false;
    return { allocationCount, lockCount };
}

/** Blocks of a host that plays, stops, starts again, relocates and loops back: every branch of
    the callback for every kind of clip. */
std::vector<HostState> busyHost()
{
    std::vector<HostState> script;
    // Beats per 512-sample block at 120 BPM and 48 kHz: 512 * 120 / 2880000, about 0.0213.
    const double block = 512.0 * 120.0 / (48000.0 * 60.0);

    for (int b = 0; b < 12; ++b)
        script.push_back (playingAt (0.9 + b * block));     // crosses beat 1 and several grid points

    // Two stopped blocks in a row: a stop right after playing, then a stop that carries on.
    script.push_back (stoppedAt (1.2));
    script.push_back (stoppedAt (1.2));
    script.push_back (playingAt (7.9));                       // start edge
    script.push_back (playingAt (7.9 + block));
    script.push_back (playingAt (0.2));                       // the host's loop jumps back
    // Starts 100.5 samples before beat 5, so that beat falls halfway between two samples inside
    // the block.
    script.push_back (playingAt (5.0 - 100.5 * 120.0 / (48000.0 * 60.0)));
    script.push_back (playingAt (-0.3));
    // Two blocks in which the host gives no position at all.
    script.push_back (noPosition());
    script.push_back (noPosition());
    // Just before beat 4, so beat 4 arrives within this block.
    script.push_back (playingAt (3.99995));

    for (int b = 0; b < 40; ++b)
        script.push_back (playingAt (4.0 + b * block));      // past beat 5: clip ends and retriggers

    return script;
}

TEST (PlaybackRealtimeSafety, TheHooksSeeAllocationsAndLocks)
{
    juce::CriticalSection section;

    const auto counts = countDuring ([&]
    {
        // Counted through operator new in every build.
        delete new int (1);
        // HeapBlock's memory comes from malloc, which is counted only when the libc hooks are
        // compiled in, hence the looser bound in other builds.
        juce::HeapBlock<float> block (64);
        // One lock, seen only by the pthread hook; in other builds locks are not checked.
        const juce::ScopedLock sl (section);
    });

   #if defined (TESSUN_COUNTS_LIBC_CALLS)
    EXPECT_GE (counts.allocations, 2);
    EXPECT_EQ (counts.locks, 1);
   #else
    EXPECT_GE (counts.allocations, 1);
   #endif
}

// The callback may lock only inside the standard atomic loads of its two clip pointers.
TEST (PlaybackRealtimeSafety, CallbackAllocatesNothingAndTakesNoLockOfItsOwn)
{
    const auto clipPointer = std::make_shared<Clip>();
    // Measures whatever the standard library locks for two atomic shared_ptr loads, one per clip
    // pointer; that count becomes the ceiling for each block.
    const auto loadBaseline = countDuring ([&]
    {
        const auto a = std::atomic_load (&clipPointer);
        const auto b = std::atomic_load (&clipPointer);
    });

    const auto script = busyHost();

    // 3 kinds, 2 channel counts, 6 modes and 2 sync settings give 72 rigs, each fed the whole
    // script.
    for (const auto kind : { Kind::loop, Kind::oneShot, Kind::other })
    {
        for (const int channels : { 1, 2 })
        {
            for (int mode = 0; mode <= 5; ++mode)
            {
                for (const bool sync : { true, false })
                {
                    SCOPED_TRACE (testing::Message() << kindName (kind) << ", " << channels << " channel(s), mode "
                                                     << mode << ", tempo sync " << sync);
                    PlaybackRig rig;
                    rig.processor.setTempoSync (sync);
                    rig.processor.setRepeatMode (mode);
                    rig.run (playingAt (0.9));
                    // Installing and starting run outside countDuring, so their allocations are
                    // not counted.
                    rig.install (rampClip (kind, 700, 44100.0, 120.0, channels));
                    rig.processor.setPreviewGain (0.5f);
                    rig.processor.startPreview();

                    // Counts blocks that held sound, so a callback that stayed silent throughout
                    // cannot pass.
                    long sounding = 0;

                    for (size_t i = 0; i < script.size(); ++i)
                    {
                        const auto counts = countDuring ([&] { rig.run (script[i]); });

                        ASSERT_EQ (counts.allocations, 0) << "block " << i;
                        ASSERT_LE (counts.locks, loadBaseline.locks) << "block " << i;

                        if (firstSound (rig.buffer) >= 0)
                            ++sounding;

                        // The script has 60 blocks, so the swap follows block 30; the new clip has
                        // a different sample rate, and its install is again uncounted.
                        if (i == script.size() / 2)
                        {
                            // A clip swapped in between blocks is picked up by the next one.
                            rig.install (rampClip (kind, 700, 48000.0, 120.0, channels));
                            rig.processor.startPreview();
                        }
                    }

                    EXPECT_GT (sounding, 0) << "the script exercised playback";
                }
            }
        }
    }
}

} // namespace
} // namespace talvoren
