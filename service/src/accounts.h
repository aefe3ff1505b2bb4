#pragma once

#include "password_hash.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace talvoren::service
{
struct Account
{
    std::string email;
    PasswordHash password;
    int credits = 0;
    std::string token;
    std::set<std::int64_t> ownedSamples;
    std::set<std::int64_t> purchasedPacks;
};

struct SignInOutcome
{
    int status = 401;         // 200, 400, 401 or 429
    std::string token;        // on 200
    std::string detail;       // otherwise
    int retryAfterSeconds = 0;  // on 429
};

struct SignInLimits
{
    int failuresBeforeLockout = 5;
    int lockoutSeconds = 60;
};

// Accounts by e-mail (compared without regard to case) with one sign-in token each, and the
// counters that throttle repeated failed sign-ins. Thread-safe.
class AccountStore
{
public:
    explicit AccountStore (SignInLimits limits);

    // Creates or replaces an account; a new token is made when none is given. Returns the token.
    std::string put (const std::string& email, const std::string& password, int credits,
                     const std::string& token = {});

    SignInOutcome signIn (const std::string& email, const std::string& password);

    // A copy of the account that holds the token.
    std::optional<Account> findByToken (const std::string& token) const;
    std::optional<Account> findByEmail (const std::string& email) const;

    // Runs the change on the token's account under the store's lock; false when no account has
    // the token.
    bool modify (const std::string& token, const std::function<void (Account&)>& change);

    // The current accounts become the state that reset() returns to.
    void keepAsInitial();
    void reset();

private:
    struct Throttle
    {
        int failures = 0;
        std::chrono::steady_clock::time_point lockedUntil {};
    };

    Account* byToken (const std::string& token);
    const Account* byToken (const std::string& token) const;

    mutable std::mutex lock;
    SignInLimits limits;
    std::map<std::string, Account> accounts;  // by lower-case e-mail
    std::map<std::string, Account> initialAccounts;
    std::map<std::string, Throttle> throttles;
};
} // namespace talvoren::service
