/*
 * Keeps accounts in a map keyed by lower-cased e-mail, plus one throttle record per key that
 * signIn uses to lock out repeated failures, all guarded by one mutex. put stores a hashed
 * password and a token. signIn checks the lockout first, then the input, then the credentials. The
 * token lookups scan every account in map order. keepAsInitial snapshots the accounts, and reset
 * restores that snapshot and drops every throttle.
 */
#include "accounts.h"

#include "text_util.h"

namespace talvoren::service
{
AccountStore::AccountStore (SignInLimits l) : limits (l) {}

std::string AccountStore::put (const std::string& email, const std::string& password, int credits,
                               const std::string& token)
{
    Account account;
    account.email = email;
    account.password = hashPassword (password);
    account.credits = credits;
    // An empty token argument means a random one is generated; a given token is stored as it is.
    account.token = token.empty() ? randomHex (20) : token;

    std::lock_guard<std::mutex> guard (lock);
    auto key = toLower (email);
    accounts[key] = account;
    // Re-creating an account clears its throttle, so it starts with no failures and no lockout.
    throttles.erase (key);
    return account.token;
}

SignInOutcome AccountStore::signIn (const std::string& email, const std::string& password)
{
    SignInOutcome outcome;
    // Read once before locking, so the lockout check and any new lockout end use the same instant.
    auto now = std::chrono::steady_clock::now();
    auto key = toLower (trim (email));

    std::lock_guard<std::mutex> guard (lock);
    // operator[] creates a throttle entry for every key tried, including e-mails with no account.
    auto& throttle = throttles[key];
    if (throttle.lockedUntil > now)
    {
        // duration_cast truncates, so the +1 rounds up: 2.4 s left reports 3 seconds.
        auto left = std::chrono::duration_cast<std::chrono::seconds> (throttle.lockedUntil - now).count() + 1;
        outcome.status = 429;
        outcome.retryAfterSeconds = static_cast<int> (left);
        outcome.detail = "Request was throttled. Expected available in " + std::to_string (left) + " seconds.";
        return outcome;
    }

    // With the default limits of 5 and 60, the fifth consecutive failure resets the count and
    // locks the key for 60 seconds. That attempt still returns its own 400 or 401.
    auto fail = [&] (int status, const std::string& detail) {
        outcome.status = status;
        outcome.detail = detail;
        if (++throttle.failures >= limits.failuresBeforeLockout)
        {
            throttle.failures = 0;
            throttle.lockedUntil = now + std::chrono::seconds (limits.lockoutSeconds);
        }
        return outcome;
    };

    if (key.empty() || password.empty())
        return fail (400, "Both an e-mail address and a password are required.");

    auto it = accounts.find (key);
    // Unknown e-mail and wrong password give the same status and text.
    if (it == accounts.end() || ! verifyPassword (it->second.password, password))
        return fail (401, "Unable to log in with provided credentials.");

    throttle.failures = 0;
    outcome.status = 200;
    outcome.token = it->second.token;
    return outcome;
}

// Takes no lock itself; callers hold the store's lock. Returns the first match in e-mail order.
const Account* AccountStore::byToken (const std::string& token) const
{
    if (token.empty())
        return nullptr;
    for (const auto& entry : accounts)
        if (entry.second.token == token)
            return &entry.second;
    return nullptr;
}

Account* AccountStore::byToken (const std::string& token)
{
    // Casting away const is valid here because the object itself is non-const.
    return const_cast<Account*> (static_cast<const AccountStore*> (this)->byToken (token));
}

std::optional<Account> AccountStore::findByToken (const std::string& token) const
{
    std::lock_guard<std::mutex> guard (lock);
    if (const auto* account = byToken (token))
        return *account;
    return std::nullopt;
}

std::optional<Account> AccountStore::findByEmail (const std::string& email) const
{
    std::lock_guard<std::mutex> guard (lock);
    auto it = accounts.find (toLower (trim (email)));
    if (it == accounts.end())
        return std::nullopt;
    return it->second;
}

bool AccountStore::modify (const std::string& token, const std::function<void (Account&)>& change)
{
    std::lock_guard<std::mutex> guard (lock);
    auto* account = byToken (token);
    if (account == nullptr)
        return false;
    // The change runs while the non-recursive mutex is held, so it must not call back into this
    // store.
    change (*account);
    return true;
}

void AccountStore::keepAsInitial()
{
    std::lock_guard<std::mutex> guard (lock);
    initialAccounts = accounts;
}

void AccountStore::reset()
{
    std::lock_guard<std::mutex> guard (lock);
    // If keepAsInitial was never called, this empties the store.
    accounts = initialAccounts;
    throttles.clear();
}
} // namespace talvoren::service
