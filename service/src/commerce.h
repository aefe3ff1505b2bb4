#pragma once

#include "accounts.h"
#include "catalogue.h"

namespace talvoren::service
{
// Ownership and prices as one account sees them. A bought pack owns all of its samples.
bool ownsSample (const Account& account, const Sample& sample);
int ownedSampleCount (const Catalogue& catalogue, const Pack& pack, const Account& account);
bool ownsPack (const Catalogue& catalogue, const Pack& pack, const Account& account);

// What the pack costs this account now: its price for the share of the samples' credit costs
// that the account does not own yet, rounded up; 0 once everything is owned.
int packPrice (const Catalogue& catalogue, const Pack& pack, const Account& account);
} // namespace talvoren::service
