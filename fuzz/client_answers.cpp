// Every answer parser of the catalogue client on any body and status. A loopback HTTP server in
// this process answers every request with the input: the first byte picks the operation, the
// second the status, the rest is the body. File downloads fetch the same body as the file.
//
// The records must keep the client's own promises whatever the service says: success only for
// a 2xx status, pack records that are packs, saved files that stay inside the downloads folder,
// at most one page of results and texts and numbers within their bounds.
#include "FuzzTarget.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "catalogue/CatalogueClient.h"
#include "catalogue/CatalogueJson.h"
#include "catalogue/DownloadsFolder.h"
#include "catalogue/ServiceEndpoint.h"
#include "support/TemporaryFolder.h"

namespace
{
constexpr std::array<int, 8> statuses { 200, 201, 299, 400, 401, 402, 404, 500 };

void require (bool condition)
{
    if (! condition)
        std::abort();
}

class LoopbackService
{
public:
    LoopbackService()
    {
        auto answer = [this] (const httplib::Request& request, httplib::Response& response)
        {
            std::lock_guard<std::mutex> lock (mutex);
            // The file of a download is the GET that follows the purchase POST.
            const bool isFileRequest = request.method == "GET" && request.path.find ("/commerce/") != std::string::npos
                                       && ! request.has_param ("quote");
            response.status = isFileRequest ? 200 : status;
            response.set_content (body, "application/json");
        };
        server.Get (".*", answer);
        server.Post (".*", answer);
        port = server.bind_to_any_port ("127.0.0.1");
        require (port > 0);
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~LoopbackService()
    {
        server.stop();
        thread.join();
    }

    void setAnswer (int newStatus, std::string newBody)
    {
        std::lock_guard<std::mutex> lock (mutex);
        status = newStatus;
        body = std::move (newBody);
    }

    juce::URL baseUrl() const   { return juce::URL ("http://127.0.0.1:" + juce::String (port)); }

private:
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    int status = 200;
    std::string body;
    int port = 0;
};

bool isSuccessStatus (int status)
{
    return status >= 200 && status <= 299;
}

void checkSearch (const talvoren::SearchResult& result, bool packs)
{
    require (! result.ok || isSuccessStatus (result.status));
    // One page at most, and a count that pages without overflow.
    require (result.sounds.size() <= (size_t) talvoren::searchPageSize && result.count >= 0);
    require (talvoren::searchPageCount (result.count) >= 0);
    for (const auto& sound : result.sounds)
    {
        require (sound.isPack == packs && (! packs || sound.packId == sound.id));
        require (sound.key.length() <= talvoren::textLimits::key && sound.title.length() <= talvoren::textLimits::title);
    }
}

void checkDownload (const talvoren::DownloadResult& result, bool sample)
{
    require (! result.ok || result.status == 200);
    if (result.file != juce::File())
    {
        require (result.file.isAChildOf (talvoren::downloadsFolder()));

        // Within the name limit, with no control or direction character, and a saved sample is
        // where the lookup finds it.
        const auto name = result.file.getFileName();
        require ((int) name.getNumBytesAsUTF8() <= talvoren::maxSavedFileNameBytes);
        for (auto p = name.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            require (c >= 0x20 && c != 0x7f && c != 0x202e && c != 0x2066);
        }
        require (! (sample && result.ok) || talvoren::findDownloadedSample (11) == result.file);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Requests must reach the loopback server only, and downloads land in a folder of our own.
    for (auto* name : { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
        unsetenv (name);
    setenv ("no_proxy", "*", 1);

    const auto home = talvoren::testsupport::createUniqueTemporaryFolder ("tessun-fuzz-home");
    if (! home.isDirectory())
        return 1;
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static LoopbackService service;

    if (size < 2)
        return 0;

    const int status = statuses[data[1] % statuses.size()];
    service.setAnswer (status, std::string (reinterpret_cast<const char*> (data + 2), size - 2));

    talvoren::CatalogueClient client (service.baseUrl());
    client.setToken ("fuzz-token");

    switch (data[0] % 9)
    {
        case 0:
        {
            const auto options = client.fetchFilterOptions();
            require (! options.ok || isSuccessStatus (options.status));
            break;
        }
        case 1: checkSearch (client.searchSamples ("kick", {}), false); break;
        case 2: checkSearch (client.searchPacks ("kick", {}), true); break;
        case 3:
        {
            const auto signIn = client.signIn ("user@example.com", "secret");
            require (! signIn.ok || (isSuccessStatus (signIn.status) && signIn.token.isNotEmpty()));
            require (signIn.token == signIn.token.trim());
            require (signIn.token.length() <= talvoren::textLimits::token);
            break;
        }
        case 4:
        {
            const auto account = client.fetchAccount();
            require (! account.ok || account.status == 200);
            require (account.credits >= 0 && account.email.length() <= talvoren::textLimits::email);
            break;
        }
        case 5:
        {
            const auto release = client.fetchRelease ("0.1.1");
            require (! release.ok || release.status == 200);
            const auto link = talvoren::safeUpdateLink (release.downloadUrl, service.baseUrl()).toString (true);
            require (link.isEmpty() || (link.startsWithIgnoreCase ("https://127.0.0.1") && ! link.containsAnyOf ("\"'`$\\ ")));
            require (release.latestVersion.length() <= talvoren::textLimits::version
                     && release.message.length() <= talvoren::textLimits::message);
            break;
        }
        case 6:
        {
            const auto quote = client.quotePack (7);
            require (! quote.ok || quote.status == 200);
            require (quote.credits >= 0 && quote.title.length() <= talvoren::textLimits::title);
            break;
        }
        case 7: checkDownload (client.downloadSampleFile (11, [] (double) {}), true); break;
        case 8: checkDownload (client.downloadPackArchive (7, 3, [] (double) {}), false); break;
        default: break;
    }

    // Every input starts from an empty downloads folder.
    talvoren::downloadsFolder().deleteRecursively();
    return 0;
}
