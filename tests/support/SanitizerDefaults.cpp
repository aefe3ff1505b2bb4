// Default options of the sanitizer runtimes for the programs of the sanitizer builds: reports
// come with a stack trace, and those that third-party code makes are suppressed through the files
// in tests/sanitizers/ (each entry says why). Options in the environment (UBSAN_OPTIONS and the
// like) still win. In other builds nothing calls these functions.
//
// The runtimes ask for these before any constructor runs, so the texts are built at compile time.
#include <cstddef>

namespace
{
// A plain array, so that reading it calls no (instrumented) member function.
template <std::size_t N>
struct OptionsText
{
    char text[N];
};

template <std::size_t A, std::size_t B, std::size_t C>
constexpr OptionsText<A + B + C> optionsText (const char (&prefix)[A], const char (&file)[B], const char (&rest)[C])
{
    OptionsText<A + B + C> options {};
    auto& text = options.text;
    std::size_t length = 0;

    for (std::size_t i = 0; i + 1 < A; ++i)
        text[length++] = prefix[i];

    // The folder of this source file, with its final slash.
    std::size_t folderLength = 0;
    for (std::size_t i = 0; i + 1 < B; ++i)
        if (file[i] == '/')
            folderLength = i + 1;
    for (std::size_t i = 0; i < folderLength; ++i)
        text[length++] = file[i];

    for (std::size_t i = 0; i + 1 < C; ++i)
        text[length++] = rest[i];

    return options;
}

constexpr auto ubsanOptions = optionsText ("suppressions=", __FILE__, "../sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1");
constexpr auto lsanOptions = optionsText ("suppressions=", __FILE__, "../sanitizers/lsan.supp:print_suppressions=0");
constexpr auto tsanOptions = optionsText ("suppressions=", __FILE__, "../sanitizers/tsan.supp:second_deadlock_stack=1");
} // namespace

// The runtimes call these while they start, before they can take instrumented code.
#if defined(__has_attribute)
 #if __has_attribute(disable_sanitizer_instrumentation)
  #define TESSUN_UNINSTRUMENTED __attribute__ ((disable_sanitizer_instrumentation))
 #endif
#endif
#ifndef TESSUN_UNINSTRUMENTED
 #define TESSUN_UNINSTRUMENTED __attribute__ ((no_sanitize_address, no_sanitize_thread, no_sanitize_undefined))
#endif

extern "C" const char* __ubsan_default_options();
extern "C" const char* __lsan_default_options();
extern "C" const char* __tsan_default_options();

extern "C" TESSUN_UNINSTRUMENTED const char* __ubsan_default_options()    { return ubsanOptions.text; }
extern "C" TESSUN_UNINSTRUMENTED const char* __lsan_default_options()     { return lsanOptions.text; }
extern "C" TESSUN_UNINSTRUMENTED const char* __tsan_default_options()     { return tsanOptions.text; }
