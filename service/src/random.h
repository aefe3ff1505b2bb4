#pragma once

#include <cstdint>

namespace talvoren::service
{
// A small generator with our own range functions, so that a seed gives the same catalogue and
// the same audio on every platform and standard library.
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed) {}

    std::uint64_t next()
    {
        // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform integer in [low, high], both included.
    int between (int low, int high)
    {
        if (high <= low)
            return low;
        auto span = static_cast<std::uint64_t> (high - low) + 1;
        return low + static_cast<int> (next() % span);
    }

    // Uniform real in [0, 1).
    double unit() { return static_cast<double> (next() >> 11) * (1.0 / 9007199254740992.0); }

    double between (double low, double high) { return low + (high - low) * unit(); }

    bool chance (double probability) { return unit() < probability; }

    template <typename Container>
    const auto& pick (const Container& items)
    {
        return items[static_cast<std::size_t> (between (0, static_cast<int> (items.size()) - 1))];
    }

private:
    std::uint64_t state;
};

// Mixes two values into a seed for a child generator.
inline std::uint64_t mixSeed (std::uint64_t a, std::uint64_t b)
{
    Random r (a * 0x100000001B3ull ^ (b + 0x9E3779B97F4A7C15ull));
    return r.next();
}
} // namespace talvoren::service
