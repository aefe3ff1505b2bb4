#include "CommerceTestSupport.h"

namespace talvoren
{
namespace
{
using testsupport::CommerceTest;

// A download is written to a temporary file in the downloads folder. While it runs, and after a
// process that died mid-download left it behind, that file must never count as the item on disk:
// a sample found there is handed out as bought and never requested again.
class DownloadLookupTest : public CommerceTest
{
protected:
    /** The file requests (GETs without a query, so not the pack's quote) logged for the path. */
    static int fileRequests (const juce::String& path)
    {
        int count = 0;
        auto requests = service->requests (path);
        for (const auto& entry : *requests.getArray())
            count += entry["method"].toString() == "GET" && entry["query_string"].toString().isEmpty() ? 1 : 0;
        return count;
    }
};

TEST_F (DownloadLookupTest, APartialFileIsNeverTakenForTheDownload)
{
    struct Case
    {
        const char* name;
        std::function<DownloadResult (CatalogueClient&, std::function<void (double)>)> download;
        std::function<juce::File()> lookup;
        juce::String path;
    };

    const Case cases[] = {
        { "sample",
          [] (CatalogueClient& c, std::function<void (double)> report) { return c.downloadSampleFile (sampleId, std::move (report)); },
          [] { return findDownloadedSample (sampleId); },
          samplePath() },
        { "pack",
          [] (CatalogueClient& c, std::function<void (double)> report)
          {
              return c.downloadPackArchive (packId, c.quotePack (packId).credits, std::move (report));
          },
          [] { return findDownloadedPack (packId); },
          packPath() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        downloadsFolder().deleteRecursively();
        const auto stash = home.folder().getChildFile ("stash");
        stash.deleteFile();

        // Each progress report after the first comes once a 64 KiB chunk is on disk, the download
        // held open by this callback. The first such partial file is kept aside.
        int lookupsDuringDownload = 0;
        juce::StringArray foundDuringDownload;
        juce::String partialName;
        auto held = [&] (double value)
        {
            if (value <= 0.0)
                return;

            ++lookupsDuringDownload;
            foundDuringDownload.addIfNotAlreadyThere (c.lookup().getFileName());

            if (partialName.isEmpty())
            {
                const auto names = downloadedNames();
                ASSERT_EQ (names.size(), 1) << names.joinIntoString (", ");
                partialName = names[0];
                ASSERT_TRUE (downloadsFolder().getChildFile (partialName).copyFileTo (stash));
            }
        };

        const auto first = c.download (client, held);
        ASSERT_TRUE (first.ok) << first.error;
        ASSERT_GT (lookupsDuringDownload, 0) << "the body fits one chunk";
        EXPECT_EQ (foundDuringDownload.joinIntoString (", "), "") << "found while downloading";
        EXPECT_EQ (c.lookup().getFileName(), first.file.getFileName());
        ASSERT_TRUE (partialName.isNotEmpty());
        const auto wholeSize = first.file.getSize();

        // What a process that died mid-download leaves behind: the partial file alone.
        ASSERT_TRUE (first.file.deleteFile());
        ASSERT_TRUE (stash.moveFileTo (downloadsFolder().getChildFile (partialName)));
        EXPECT_EQ (c.lookup().getFileName(), "") << "a stale partial file counts as downloaded";

        const int requestsBefore = fileRequests (c.path);
        const auto again = c.download (client, {});

        ASSERT_TRUE (again.ok) << again.error;
        EXPECT_EQ (again.file.getFileName(), first.file.getFileName());
        EXPECT_EQ (again.file.getSize(), wholeSize);
        EXPECT_EQ (fileRequests (c.path), requestsBefore + 1) << "the file is requested again";
    }
}

} // namespace
} // namespace talvoren
