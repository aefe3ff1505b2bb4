/*
 * Answers ownership and price questions for one account. A sample is owned when bought alone or
 * through a bought pack. A pack counts as owned when bought, or when all of its samples are owned
 * one by one, and its price shrinks with the share already owned.
 */
#include "commerce.h"

#include <cmath>

namespace talvoren::service
{
bool ownsSample (const Account& account, const Sample& sample)
{
    return account.ownedSamples.count (sample.id) > 0 || account.purchasedPacks.count (sample.packId) > 0;
}

int ownedSampleCount (const Catalogue& catalogue, const Pack& pack, const Account& account)
{
    int owned = 0;
    for (auto index : pack.samples)
        owned += ownsSample (account, catalogue.samples[index]) ? 1 : 0;
    return owned;
}

bool ownsPack (const Catalogue& catalogue, const Pack& pack, const Account& account)
{
    // An empty pack counts as owned, since 0 owned samples equals its size of 0.
    return account.purchasedPacks.count (pack.id) > 0
           || ownedSampleCount (catalogue, pack, account) == static_cast<int> (pack.samples.size());
}

int packPrice (const Catalogue& catalogue, const Pack& pack, const Account& account)
{
    if (ownsPack (catalogue, pack, account))
        return 0;
    int total = 0;
    int unowned = 0;
    for (auto index : pack.samples)
    {
        const auto& sample = catalogue.samples[index];
        total += sample.creditCost;
        if (! ownsSample (account, sample))
            unowned += sample.creditCost;
    }
    // When all of the pack's samples are free, the pack costs 0, which also keeps the division
    // away from 0.
    if (total <= 0)
        return 0;
    // The price is cast to double first, so the product cannot overflow int. For a price of 10
    // with 1 of 3 credits unowned, ceil (3.33) = 4.
    return static_cast<int> (std::ceil (static_cast<double> (pack.price) * unowned / total));
}
} // namespace talvoren::service
