/*
 * Turns the command line into ServiceOptions, checking each value's form and range, and supplies
 * the usage text. Options are read left to right. A later scalar option overrides an earlier one,
 * while --account and --fault accumulate, and the first bad option stops parsing with an error
 * message.
 */
#include "options.h"

#include "text_util.h"

#include <sstream>

namespace talvoren::service
{
namespace
{
// The e-mail ends at the first colon and the credits follow the last one, so "a@b:p:w:5" gives
// e-mail "a@b", password "p:w" and 5 credits. It fails with fewer than two colons, with credits
// that parseInt rejects or that are negative, or with an empty e-mail or password.
bool parseAccount (const std::string& text, AccountSeed& account)
{
    // EMAIL:PASSWORD:CREDITS; the password may itself hold colons.
    auto first = text.find (':');
    auto last = text.rfind (':');
    if (first == std::string::npos || first == last)
        return false;
    long long credits = 0;
    if (! parseInt (text.substr (last + 1), credits) || credits < 0)
        return false;
    account.email = text.substr (0, first);
    account.password = text.substr (first + 1, last - first - 1);
    account.credits = static_cast<int> (credits);
    return ! account.email.empty() && ! account.password.empty();
}
} // namespace

// The demo account line is filled from the same constants that main uses to create that account.
std::string usageText()
{
    std::ostringstream out;
    out << "Usage: tessun-service [--port N] [options]\n"
           "\n"
           "A local stand-in of the Talvoren Sounds catalogue service, for the demo and the tests.\n"
           "Listens on 127.0.0.1 only and prints \"Listening on http://127.0.0.1:PORT\" once ready.\n"
           "\n"
           "Options:\n"
           "  --port N                  port to listen on; 0 (the default) picks a free one\n"
           "  --seed N                  seed of the generated catalogue (default 1)\n"
           "  --samples N               number of samples (default 600)\n"
           "  --packs N                 number of packs (default 36)\n"
           "  --account EMAIL:PASSWORD:CREDITS\n"
           "                            add an account; repeatable\n"
           "  --no-demo-account         leave out the demo account\n"
           "  --preview-format mp3|wav  format of the preview URLs in answers (default mp3)\n"
           "  --latest-version V        version the release check offers (default 0.1.1)\n"
           "  --release-message TEXT    message of the release answer\n"
           "  --release-url URL         download URL of the release answer\n"
           "  --chunked-files           send purchased files without a Content-Length\n"
           "  --fault PATH[,key=value...]\n"
           "                            inject a fault from the start; keys as in POST /__test/fault\n"
           "                            (method, delay_ms, status, body, detail, chunked, times, hold); repeatable\n"
           "  --sign-in-failures N      failed sign-ins of one e-mail before it is throttled (default 5)\n"
           "  --sign-in-lockout S       seconds a throttled e-mail answers 429 (default 60)\n"
           "  --threads N               request threads (default 64)\n"
           "  --help                    show this text\n"
           "\n"
           "Demo account (fixture values): "
        << demoEmail << " / " << demoPassword << ", " << demoCredits << " credits.\n";
    return out.str();
}

ParseResult parseOptions (int argc, char** argv, ServiceOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        std::string value;
        auto eq = arg.find ('=');
        // Only arguments starting with "--" split at their first '=': "--port=8080" becomes
        // "--port" with value "8080", and "--account=a:b=c:1" keeps its later '=' in the value. A
        // short "-h" is never split.
        bool inlineValue = arg.rfind ("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue)
        {
            value = arg.substr (eq + 1);
            arg = arg.substr (0, eq);
        }
        // Returns the inline value, or else consumes the next argument whatever it looks like, so
        // "--port --seed" reads "--seed" as the port and fails the number check.
        auto takeValue = [&] () -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= argc)
            {
                error = arg + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        // Rejects text that parseInt cannot read and numbers outside low to high inclusive, naming
        // the range in the error: "--port 70000" gives "--port: expected a number from 0 to
        // 65535".
        auto takeInt = [&] (long long low, long long high, long long& out) -> bool {
            if (! takeValue())
                return false;
            if (! parseInt (value, out) || out < low || out > high)
            {
                error = arg + ": expected a number from " + std::to_string (low) + " to " + std::to_string (high);
                return false;
            }
            return true;
        };

        long long number = 0;
        // --help stops parsing at once, so options after it are not checked, though an error in an
        // earlier option is still reported first.
        if (arg == "--help" || arg == "-h")
            return ParseResult::help;
        if (arg == "--port")
        {
            if (! takeInt (0, 65535, number))
                return ParseResult::error;
            options.port = static_cast<int> (number);
        }
        else if (arg == "--seed")
        {
            if (! takeInt (0, 9007199254740991LL, number))
                return ParseResult::error;
            options.seed = static_cast<std::uint64_t> (number);
        }
        else if (arg == "--samples")
        {
            if (! takeInt (1, 100000, number))
                return ParseResult::error;
            options.sampleCount = static_cast<int> (number);
        }
        else if (arg == "--packs")
        {
            if (! takeInt (1, 5000, number))
                return ParseResult::error;
            options.packCount = static_cast<int> (number);
        }
        else if (arg == "--account")
        {
            AccountSeed account;
            if (! takeValue())
                return ParseResult::error;
            if (! parseAccount (value, account))
            {
                error = "--account: expected EMAIL:PASSWORD:CREDITS";
                return ParseResult::error;
            }
            options.accounts.push_back (account);
        }
        else if (arg == "--no-demo-account")
        {
            // Takes no value; an inline one, as in "--no-demo-account=1", is split off and
            // ignored.
            options.demoAccount = false;
        }
        else if (arg == "--preview-format")
        {
            if (! takeValue())
                return ParseResult::error;
            if (value != "mp3" && value != "wav")
            {
                error = "--preview-format: expected mp3 or wav";
                return ParseResult::error;
            }
            options.previewFormat = value;
        }
        else if (arg == "--latest-version" || arg == "--release-message" || arg == "--release-url" || arg == "--fault")
        {
            // These four take their text unchecked; --fault strings are parsed only later, by
            // main.
            if (! takeValue())
                return ParseResult::error;
            if (arg == "--latest-version")
                options.latestVersion = value;
            else if (arg == "--release-message")
                options.releaseMessage = value;
            else if (arg == "--release-url")
                options.releaseUrl = value;
            else
                options.faults.push_back (value);
        }
        else if (arg == "--chunked-files")
        {
            options.chunkedFiles = true;
        }
        else if (arg == "--sign-in-failures")
        {
            if (! takeInt (1, 1000000, number))
                return ParseResult::error;
            options.signInFailureLimit = static_cast<int> (number);
        }
        else if (arg == "--sign-in-lockout")
        {
            // Zero is allowed here, unlike the failure limit, which must be at least 1.
            if (! takeInt (0, 86400, number))
                return ParseResult::error;
            options.signInLockoutSeconds = static_cast<int> (number);
        }
        else if (arg == "--threads")
        {
            // The count sizes the request thread pool that main creates.
            if (! takeInt (1, 1024, number))
                return ParseResult::error;
            options.threads = static_cast<int> (number);
        }
        else
        {
            // Any argument not named above is an error, including a plain word without dashes.
            error = "unknown option " + arg;
            return ParseResult::error;
        }
    }
    return ParseResult::run;
}
} // namespace talvoren::service
