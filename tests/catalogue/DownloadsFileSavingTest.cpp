#include <gtest/gtest.h>

#include "DownloadsStreamTestSupport.h"
#include "catalogue/FileSaving.h"

#include <vector>

namespace talvoren
{
namespace
{
using testsupport::OneByteShortStream;
using testsupport::patternBytes;
using testsupport::ScriptedInputStream;

class FileSavingTest : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    std::unique_ptr<juce::FileOutputStream> openTarget()
    {
        folder.createDirectory();
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        EXPECT_TRUE (stream->openedOk());
        return stream;
    }

    juce::MemoryBlock written() const
    {
        juce::MemoryBlock block;
        target.loadFileAsData (block);
        return block;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("tessun-saving", "", false);
    juce::File target = folder.getChildFile ("body.bin");
    std::vector<double> reports;
    std::function<void (double)> record = [this] (double value) { reports.push_back (value); };
};

TEST_F (FileSavingTest, ReportsProgressOncePerChunkUpTo99Percent)
{
    const auto body = patternBytes (200000);
    ScriptedInputStream source (body, true, 1000);  // many reads per chunk, one report per chunk

    {
        auto out = openTarget();
        EXPECT_EQ (copyStreamToFile (source, *out, record), 200000);
    }

    ASSERT_EQ (reports.size(), 5u);
    EXPECT_EQ (reports[0], 0.0);
    EXPECT_NEAR (reports[1], 65536.0 / 200000.0, 1e-9);
    EXPECT_NEAR (reports[2], 131072.0 / 200000.0, 1e-9);
    EXPECT_NEAR (reports[3], 196608.0 / 200000.0, 1e-9);
    EXPECT_EQ (reports[4], 0.99);
    EXPECT_EQ (written(), body);
}

TEST_F (FileSavingTest, ReportsMinusOneOnceForAnUnknownLength)
{
    ScriptedInputStream source (patternBytes (200000), false);
    auto out = openTarget();

    EXPECT_EQ (copyStreamToFile (source, *out, record), 200000);
    EXPECT_EQ (reports, std::vector<double> { -1.0 });
}

TEST_F (FileSavingTest, AFailedReadDropsItsChunk)
{
    ScriptedInputStream source (patternBytes (100000), true, 4096, 70000);
    auto out = openTarget();

    EXPECT_EQ (copyStreamToFile (source, *out, {}), 65536);
}

TEST_F (FileSavingTest, ABodyIsCompleteOnlyWhenItsLengthOrCleanEndIsReached)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::InputStream>()> makeBody;
        bool complete;
    };

    const Case cases[] = {
        { "announced and whole", [] { return std::make_unique<ScriptedInputStream> (patternBytes (100000), true); }, true },
        { "one byte short", [] { return std::make_unique<OneByteShortStream> (patternBytes (99999)); }, false },
        { "unknown length, ended", [] { return std::make_unique<ScriptedInputStream> (patternBytes (99999), false); }, true },
        { "unknown length, failed read", [] { return std::make_unique<ScriptedInputStream> (patternBytes (99999), false, 1 << 30, 50000); }, false },
        { "empty", [] { return std::make_unique<ScriptedInputStream> (juce::MemoryBlock(), false); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        target.deleteFile();
        auto body = c.makeBody();
        auto out = openTarget();
        EXPECT_EQ (copyCompleteBody (*body, *out, {}), c.complete);
    }
}

} // namespace
} // namespace talvoren

namespace talvoren
{
namespace
{

// A one-answer HTTP server on the loopback that sends the first chunk of a chunked body, waits
// until the client has begun copying, and then either ends the body properly or closes the
// connection in the middle of a chunk (the local service cannot cut a body that has no length).
class ChunkedAnswerServer : public juce::Thread
{
public:
    explicit ChunkedAnswerServer (bool finishBody) : juce::Thread ("chunked answer"), finish (finishBody)
    {
        listening = socket.createListener (0, "127.0.0.1");
        startThread();
    }

    ~ChunkedAnswerServer() override
    {
        socket.close();
        stopThread (5000);
    }

    bool isListening() const { return listening; }
    juce::URL url() const { return juce::URL ("http://127.0.0.1:" + juce::String (socket.getBoundPort()) + "/file"); }

    static constexpr int chunkBytes = 4096;
    juce::WaitableEvent copying;

private:
    void run() override
    {
        std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
        if (client == nullptr)
            return;

        juce::String request;
        char c = 0;
        while (! request.endsWith ("\r\n\r\n") && client->read (&c, 1, true) == 1)
            request += c;

        juce::String answer ("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                             "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        answer << juce::String::toHexString (chunkBytes) << "\r\n" << juce::String::repeatedString ("x", chunkBytes) << "\r\n";
        send (*client, answer);

        copying.wait (5000);
        answer = juce::String::toHexString (chunkBytes) + "\r\n";

        if (finish)
            answer << juce::String::repeatedString ("y", chunkBytes) << "\r\n0\r\n\r\n";
        else
            answer << juce::String::repeatedString ("y", chunkBytes / 2);

        send (*client, answer);
        client->close();
    }

    static void send (juce::StreamingSocket& client, const juce::String& text)
    {
        client.write (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }

    juce::StreamingSocket socket;
    bool finish;
    bool listening = false;
};

TEST (FileSavingWithoutLengthTest, ABodyCutOffMidwayIsNeverSaved)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tessun-chunked", "", false);
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto target = folder.getChildFile ("archive.zip");

    for (bool finish : { false, true })
    {
        SCOPED_TRACE (finish ? "finished" : "cut off");
        ChunkedAnswerServer server (finish);
        ASSERT_TRUE (server.isListening());

        std::vector<double> reports;
        int status = -1;
        bool saved = saveThroughTemporaryFile (server.url(), {}, target, [&] (double v) { reports.push_back (v); server.copying.signal(); }, status);

        EXPECT_EQ (saved, finish);
        EXPECT_EQ (status, 200);
        EXPECT_EQ (reports, std::vector<double> { -1.0 });
        EXPECT_EQ (target.getSize(), finish ? 2 * ChunkedAnswerServer::chunkBytes : 0);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), finish ? 1 : 0);
    }

    folder.deleteRecursively();
}

} // namespace
} // namespace talvoren
