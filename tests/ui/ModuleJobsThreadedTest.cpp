// Before the module can be unloaded no job may still run: the last processor to go cancels the
// open requests and waits for the jobs. Every request here waits on a service that holds its
// answers back far longer than any of the network's time-outs.

#include "AccountTestSupport.h"
#include "EditorTestRig.h"

#include "catalogue/CatalogueClient.h"
#include "catalogue/FileSaving.h"
#include "catalogue/MediaCache.h"
#include "catalogue/MediaCacheDetail.h"
#include "catalogue/RequestStreams.h"
#include "support/ServiceTest.h"
#include "support/TemporaryFolder.h"
#include "jobs/BackgroundJob.h"
#include "jobs/ModuleJobs.h"

#include <atomic>

namespace talvoren
{
namespace
{
using testsupport::pumpUntil;

constexpr const char* answersHeldBack = R"({"path": "/*", "delay_ms": 60000})";

int unansweredRequests (testsupport::LocalService& service)
{
    int count = 0;

    const auto logged = service.requests();

    for (const auto& request : *logged.getArray())
        count += request["status"].isVoid() ? 1 : 0;

    return count;
}

class ModuleJobsThreadedTest : public testsupport::ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        media_cache_detail::clearCachesForTesting();
    }

    void TearDown() override { media_cache_detail::clearCachesForTesting(); }
};

// One job for each way a request leaves the process: a JSON request, an activity report, an
// artwork fetch, a preview fetch and a file saved through a temporary file.
TEST_F (ModuleJobsThreadedTest, EndingTheJobsCutsShortEveryKindOfRequest)
{
    ASSERT_TRUE (service->setFault (juce::JSON::parse (answersHeldBack)));
    const CatalogueClient client (service->baseUrl());
    const auto folder = testsupport::createUniqueTemporaryFolder ("module-jobs");
    std::atomic<int> failed { 0 };

    backgroundJobs::launch ([client, &failed] { failed += client.fetchFilterOptions().ok ? 0 : 1; });
    backgroundJobs::launch ([client, &failed] { client.postActivity (juce::JSON::parse (R"({"event": "heartbeat"})")); ++failed; });
    backgroundJobs::launch ([origin = service->origin(), &failed]
                            { failed += fetchImage (juce::URL (origin + "/media/artwork/pack-1.png")).isValid() ? 0 : 1; });
    backgroundJobs::launch ([origin = service->origin(), &failed]
                            { failed += fetchAudio (juce::URL (origin + "/media/previews/1001.wav"), [] { return false; }) == nullptr ? 1 : 0; });
    backgroundJobs::launch ([client, folder, &failed]
    {
        int status = 0;
        failed += saveThroughTemporaryFile (client.sampleDownloadUrl (1001), {}, folder.getChildFile ("1001.wav"), nullptr, status) ? 0 : 1;
    });

    // Every request has reached the service, which holds its answer back.
    ASSERT_TRUE (pumpUntil ([] { return service->requests().size() == 5; }, 20000));
    EXPECT_EQ (unansweredRequests (*service), 5);
    EXPECT_EQ (backgroundJobs::runningCount().load(), 5);

    EXPECT_TRUE (endAllJobs (0, 5000));
    EXPECT_EQ (backgroundJobs::runningCount().load(), 0);
    EXPECT_EQ (openRequestStreams(), 0);
    EXPECT_EQ (failed.load(), 5);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);

    // Requests made afterwards go through again.
    ASSERT_TRUE (service->clearFaults());
    EXPECT_TRUE (fetchImage (juce::URL (service->origin() + "/media/artwork/pack-2.png")).isValid());
    folder.deleteRecursively();
}

// A job that opens its request while the jobs are being ended (it was still waiting for a turn)
// gets no connection at all.
TEST_F (ModuleJobsThreadedTest, ARequestOpenedWhileJobsEndFailsAtOnce)
{
    ASSERT_TRUE (service->setFault (juce::JSON::parse (answersHeldBack)));
    const CatalogueClient client (service->baseUrl());

    juce::WaitableEvent refused, tried;
    std::atomic<bool> ok { true };

    backgroundJobs::launch ([&, client]
    {
        refused.wait();
        ok = client.fetchFilterOptions().ok;
        tried.signal();
    });

    {
        const RefusedRequestsScope refusing;
        refused.signal();
        ASSERT_TRUE (tried.wait (20000));
    }

    EXPECT_FALSE (ok.load());
    EXPECT_TRUE (backgroundJobs::waitForAll (5000));
    EXPECT_EQ (service->requests().size(), 0);
}

// The window's own jobs, as a host that deletes the plug-in with its window open would leave
// them: the last processor's destructor returns with none of them running.
class ModuleJobsWindowThreadedTest : public testsupport::EditorTest {};

TEST_F (ModuleJobsWindowThreadedTest, TheLastProcessorEndsEveryJobOfItsWindow)
{
    storeSignedInToken();
    openWindow();
    ASSERT_TRUE (pumpUntil ([this] { return access().accountCredits() >= 0; }));
    ASSERT_TRUE (testsupport::waitForBackgroundJobs());
    auto window = access();
    ASSERT_GE (window.resultRows().size(), 3u);

    service->control ("POST", "/__test/requests/clear", juce::JSON::parse ("{}"));
    ASSERT_TRUE (service->setFault (juce::JSON::parse (answersHeldBack)));

    auto withArtwork = window.resultRows()[2]->sound;
    withArtwork.artworkUrl = juce::URL (service->origin() + "/media/artwork/pack-3.png?row=" + juce::Uuid().toString());
    window.setResults ({ withArtwork });
    auto* row = window.resultRows().at (0).get();
    window.togglePreview (row, 0.0);
    window.downloadSample (row->sound);
    window.refreshAccount();
    window.checkForUpdate();
    window.reportActivity ("heartbeat");
    window.beginSearch (2);

    // artwork, preview, purchase, account, release, activity and search
    ASSERT_TRUE (pumpUntil ([this] { return unansweredRequests (*service) == 7; }, 20000))
        << juce::JSON::toString (service->requests());
    ASSERT_GT (backgroundJobs::runningCount().load(), 0);

    closeWindow();
    processor.reset();

    EXPECT_EQ (backgroundJobs::runningCount().load(), 0);
    EXPECT_EQ (openRequestStreams(), 0);
}
} // namespace
} // namespace talvoren
