#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvoren::service
{
struct AccountSeed
{
    std::string email;
    std::string password;
    int credits = 0;
};

struct ServiceOptions
{
    int port = 0;  // 0: any free port
    std::uint64_t seed = 1;
    int sampleCount = 600;
    int packCount = 36;
    bool demoAccount = true;
    std::vector<AccountSeed> accounts;
    std::string previewFormat = "mp3";
    std::string latestVersion = "0.1.1";
    std::string releaseMessage;
    std::string releaseUrl;  // empty: the service's own download page
    std::vector<std::string> faults;
    bool chunkedFiles = false;
    int signInFailureLimit = 5;
    int signInLockoutSeconds = 60;
    int threads = 64;
};

// The documented demo account (a fixture value, not a secret).
constexpr const char* demoEmail = "demo@talvoren.test";
constexpr const char* demoPassword = "tessun-demo";
constexpr int demoCredits = 100;

enum class ParseResult
{
    run,
    help,
    error
};

ParseResult parseOptions (int argc, char** argv, ServiceOptions& options, std::string& error);
std::string usageText();
} // namespace talvoren::service
