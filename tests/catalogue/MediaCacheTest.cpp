#include <gtest/gtest.h>

#include "ChunkedAnswerServer.h"
#include "DownloadsStreamTestSupport.h"
#include "FixedAnswerServer.h"
#include "TrickleAnswerServer.h"
#include "catalogue/MediaCache.h"
#include "catalogue/MediaCacheDetail.h"
#include "support/ServiceTest.h"
#include "support/Wine.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace talvoren
{
namespace
{
namespace detail = media_cache_detail;
using testsupport::patternBytes;
using testsupport::ScriptedInputStream;

constexpr juce::int64 mebibyte = 1024 * 1024;

auto never = [] { return false; };

std::shared_ptr<juce::MemoryBlock> blockOf (juce::int64 size)
{
    return std::make_shared<juce::MemoryBlock> ((size_t) size);
}

// Cache bounds, checked with exact sizes through the steps the fetchers use.
class MediaCacheBoundsTest : public ::testing::Test
{
protected:
    void SetUp() override { detail::clearCachesForTesting(); }
    void TearDown() override { detail::clearCachesForTesting(); }
};

TEST_F (MediaCacheBoundsTest, AFullImageCacheDropsTheSmallestKeyOnce)
{
    const juce::Image image (juce::Image::RGB, 1, 1, true);
    for (int i = 0; i < 256; ++i)
        detail::storeImage ("k" + juce::String (i).paddedLeft ('0', 3), image);

    detail::storeImage ("z", image);

    auto keys = detail::cachedImageKeys();
    ASSERT_EQ (keys.size(), 256u);
    EXPECT_EQ (keys.front(), "k001");
    EXPECT_EQ (keys.back(), "z");
}

TEST_F (MediaCacheBoundsTest, AnImageAlreadyCachedIsNotReplaced)
{
    const juce::Image first (juce::Image::RGB, 1, 1, true);
    const juce::Image second (juce::Image::RGB, 2, 2, true);

    detail::storeImage ("same", first);
    detail::storeImage ("same", second);

    EXPECT_EQ (detail::findImage ("same"), first);
}

// Twelve images of one mebibyte each: eight fit, from the largest keys; one larger than the whole
// bound is not kept at all.
TEST_F (MediaCacheBoundsTest, TheImageCacheHoldsAtMostItsBoundInPixelBytes)
{
    ASSERT_EQ (detail::maxCachedImageBytes, 8 * mebibyte);

    for (int i = 0; i < 12; ++i)
    {
        const juce::Image image (juce::Image::ARGB, 512, 512, true);
        ASSERT_EQ (detail::imageBytes (image), mebibyte);
        detail::storeImage ("k" + juce::String (i).paddedLeft ('0', 2), image);
    }

    auto keys = detail::cachedImageKeys();
    ASSERT_EQ (keys.size(), 8u);
    EXPECT_EQ (keys.front(), "k04");
    EXPECT_EQ (detail::cachedImageBytes(), 8 * mebibyte);

    detail::storeImage ("z", juce::Image (juce::Image::ARGB, 1449, 1449, false));
    EXPECT_FALSE (detail::findImage ("z").isValid());
    EXPECT_EQ (detail::cachedImageKeys().size(), 8u);

    detail::clearCachesForTesting();
    EXPECT_EQ (detail::cachedImageBytes(), 0);
}

TEST_F (MediaCacheBoundsTest, ExactlyTheLimitIsKeptAndEvictsEverythingElse)
{
    detail::storeAudio ("a", blockOf (mebibyte));
    detail::storeAudio ("b", blockOf (mebibyte));

    ScriptedInputStream atLimit (juce::MemoryBlock ((size_t) detail::maxCachedAudioBytes), true);
    auto body = detail::readAudioBody (atLimit, never);
    ASSERT_NE (body, nullptr);
    EXPECT_EQ ((juce::int64) body->getSize(), detail::maxCachedAudioBytes);

    EXPECT_EQ (detail::storeAudio ("z", body), body);
    EXPECT_EQ (detail::cachedAudioKeys(), std::vector<juce::String> { "z" });
    EXPECT_EQ (detail::cachedAudioBytes(), detail::maxCachedAudioBytes);

    body.reset();
    ScriptedInputStream overLimit (juce::MemoryBlock ((size_t) detail::maxCachedAudioBytes + 1), false);
    EXPECT_EQ (detail::readAudioBody (overLimit, never), nullptr);
}

TEST_F (MediaCacheBoundsTest, AnInsertEvictsFromTheSmallestKeyUntilItFits)
{
    for (int i = 0; i < 60; ++i)
        detail::storeAudio ("k" + juce::String (i).paddedLeft ('0', 2), blockOf (mebibyte));
    ASSERT_EQ (detail::cachedAudioBytes(), 60 * mebibyte);

    detail::storeAudio ("new", blockOf (10 * mebibyte));

    auto keys = detail::cachedAudioKeys();
    ASSERT_EQ (keys.size(), 55u);  // 54 one-mebibyte entries and the new one
    EXPECT_EQ (keys.front(), "k06");
    EXPECT_EQ (keys.back(), "new");
    EXPECT_EQ (detail::cachedAudioBytes(), 64 * mebibyte);
}

TEST_F (MediaCacheBoundsTest, AnEarlierBlockForTheSameKeyWins)
{
    auto first = blockOf (10);
    detail::storeAudio ("same", first);

    EXPECT_EQ (detail::storeAudio ("same", blockOf (20)), first);
    EXPECT_EQ (detail::cachedAudioBytes(), 10);
}

TEST_F (MediaCacheBoundsTest, ABodyMustMatchItsAnnouncedLength)
{
    testsupport::OneByteShortStream short99999 (patternBytes (99999));
    EXPECT_EQ (detail::readAudioBody (short99999, never), nullptr);

    ScriptedInputStream unannounced (patternBytes (99999), false, 1000);
    auto body = detail::readAudioBody (unannounced, never);
    ASSERT_NE (body, nullptr);
    EXPECT_EQ (*body, patternBytes (99999));

    ScriptedInputStream empty (juce::MemoryBlock(), false);
    EXPECT_EQ (detail::readAudioBody (empty, never), nullptr);
}

TEST_F (MediaCacheBoundsTest, CancellingBetweenChunksGivesNothing)
{
    ScriptedInputStream body (patternBytes (200000), true);
    int tests = 0;
    EXPECT_EQ (detail::readAudioBody (body, [&] { return ++tests > 2; }), nullptr);
    EXPECT_EQ (body.getPosition(), 2 * 32768);
}

// Artwork files made by JUCE's writers, and headers changed to claim other sizes.
juce::MemoryBlock encoded (juce::ImageFileFormat&& format, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

juce::MemoryBlock png (int width, int height)    { return encoded (juce::PNGImageFormat(), width, height); }
juce::MemoryBlock jpeg (int width, int height)   { return encoded (juce::JPEGImageFormat(), width, height); }

void putBigEndian (juce::MemoryBlock& block, size_t at, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        block[at + (size_t) i] = (char) (value >> (8 * (bytes - 1 - i)));
}

/** The PNG with the size in its IHDR chunk replaced, and the chunk's CRC made right again, so
    that the PNG library reads the claimed size. */
juce::MemoryBlock claimingPng (juce::MemoryBlock file, juce::uint32 width, juce::uint32 height)
{
    putBigEndian (file, 16, width, 4);
    putBigEndian (file, 20, height, 4);

    juce::uint32 crc = 0xffffffff;
    for (size_t i = 12; i < 29; ++i)   // the chunk type and its 13 data bytes
    {
        crc ^= (juce::uint8) file[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    putBigEndian (file, 29, crc ^ 0xffffffff, 4);
    return file;
}

/** The JPEG with the size in its frame header replaced. */
juce::MemoryBlock claimingJpeg (juce::MemoryBlock file, juce::uint16 width, juce::uint16 height)
{
    const auto* bytes = static_cast<const juce::uint8*> (file.getData());
    for (size_t i = 2; i + 9 < file.getSize(); ++i)
    {
        if (bytes[i] == 0xff && bytes[i + 1] == 0xc0)
        {
            putBigEndian (file, i + 5, height, 2);
            putBigEndian (file, i + 7, width, 2);
            return file;
        }
    }

    ADD_FAILURE() << "no frame header";
    return file;
}

/** The JPEG with its first component's quantisation table set to one that it never defines. */
juce::MemoryBlock withUndefinedQuantisationTable (juce::MemoryBlock file)
{
    const auto* bytes = static_cast<const juce::uint8*> (file.getData());
    for (size_t i = 2; i + 12 < file.getSize(); ++i)
    {
        if (bytes[i] == 0xff && bytes[i + 1] == 0xc0)
        {
            file[i + 12] = 3;   // length, precision, height, width, count, then id, sampling, table
            return file;
        }
    }

    ADD_FAILURE() << "no frame header";
    return file;
}

/** A whole one-pixel GIF. */
juce::MemoryBlock gif()
{
    const juce::uint8 bytes[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,   // screen, two colours
                                  0, 0, 0, 0xff, 0xff, 0xff,
                                  ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,                      // the frame
                                  2, 2, 0x44, 0x01, 0, ';' };
    return juce::MemoryBlock (bytes, sizeof (bytes));
}

// What a square drawn with fillDestination shows of an image: its centre square, scaled down to
// the drawn side and never up. The image's left and right thirds are red, its middle green, so
// the square cut from a wide image is green at its centre and red at no edge.
TEST (ArtworkDecoding, ImagesAreCutToTheirCentreSquareAndScaledDownToTheDrawnSide)
{
    struct Case
    {
        const char* name;
        int width, height, drawnSide;
        int expectedSide;
    };

    const Case cases[] = {
        { "a large square cover", 3000, 3000, 84, 84 },
        { "the largest cover", 4096, 4096, 84, 84 },
        { "a wide cover", 3000, 1000, 84, 84 },
        { "a tall cover", 500, 2000, 84, 84 },
        { "a small cover is not enlarged", 60, 60, 84, 60 },
        { "a small wide cover is only cut", 90, 30, 84, 30 },
        { "no drawn side keeps it whole", 300, 100, 0, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image image (juce::Image::RGB, c.width, c.height, false);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::red);
            g.setColour (juce::Colours::lime);
            const auto side = juce::jmin (c.width, c.height);
            g.fillRect (juce::Rectangle<int> (side, side).withCentre (image.getBounds().getCentre()));
        }

        const auto scaled = detail::scaledToDrawnSquare (image, c.drawnSide);

        if (c.expectedSide < 0)
        {
            EXPECT_EQ (scaled, image);
            continue;
        }

        ASSERT_EQ (scaled.getWidth(), c.expectedSide);
        ASSERT_EQ (scaled.getHeight(), c.expectedSide);
        EXPECT_LE (detail::imageBytes (scaled), (juce::int64) c.expectedSide * c.expectedSide * 4);

        for (auto point : { juce::Point<int> (0, 0), { c.expectedSide / 2, c.expectedSide / 2 },
                            { c.expectedSide - 1, c.expectedSide - 1 }, { 0, c.expectedSide - 1 } })
        {
            const auto pixel = scaled.getPixelAt (point.x, point.y);
            EXPECT_GT (pixel.getGreen(), 200) << point.toString();
            EXPECT_LT (pixel.getRed(), 60) << point.toString();
        }
    }
}

// JUCE's readers allocate whatever size a header claims; when that cannot be had, its PNG reader
// writes through a null buffer. Built on the system's PNG and JPEG libraries they crash on any
// error those report, and its GIF reader writes past its tables on damaged pixel data. Headers
// claiming more than 4096 pixels either way, headers that cannot be read, files that do not
// decode cleanly and GIF files are refused before JUCE decodes them.
TEST (ArtworkDecoding, OnlyWholeImagesOfAtMost4096PixelsEachWayAreDecoded)
{
    const auto smallJpeg = jpeg (16, 8);
    juce::MemoryBlock jpegWithoutFrame (smallJpeg.getData(), 20);
    jpegWithoutFrame.append ("\xff\xda\x00\x02", 4);   // its scan comes before any frame header

    auto damagedPng = png (16, 16);
    damagedPng[30] = (char) (damagedPng[30] ^ 1);   // the header chunk's checksum

    const auto largerPng = png (64, 64);
    const juce::MemoryBlock cutPng (largerPng.getData(), largerPng.getSize() / 2);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int width;   // 0: refused
        int height;
    };

    const Case cases[] = {
        { "PNG of 4096 x 1", png (4096, 1), 4096, 1 },
        { "PNG of 1 x 4096", png (1, 4096), 1, 4096 },
        { "PNG of 4097 x 1", png (4097, 1), 0, 0 },
        { "PNG of 1 x 4097", png (1, 4097), 0, 0 },
        { "PNG claiming 1,000,000 x 1,000,000", claimingPng (png (16, 16), 1000000, 1000000), 0, 0 },
        { "PNG cut inside its header", juce::MemoryBlock (png (16, 16).getData(), 20), 0, 0 },
        { "PNG with a damaged header checksum", damagedPng, 0, 0 },
        { "PNG cut inside its pixels", cutPng, 0, 0 },
        { "JPEG of 4096 x 8", jpeg (4096, 8), 4096, 8 },
        { "JPEG of 4097 x 8", jpeg (4097, 8), 0, 0 },
        { "JPEG claiming 65535 x 65535", claimingJpeg (smallJpeg, 65535, 65535), 0, 0 },
        { "JPEG without a frame header", jpegWithoutFrame, 0, 0 },
        { "JPEG naming a quantisation table it lacks", withUndefinedQuantisationTable (smallJpeg), 0, 0 },
        { "a whole GIF", gif(), 0, 0 },
        { "not an image", juce::MemoryBlock ("<html>not found</html>", 22), 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = detail::decodeArtwork (c.bytes);

        EXPECT_EQ (image.isValid(), c.width > 0);
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }
}

TEST (ArtworkDecoding, BodiesOverTheLimitAreNotRead)
{
    ScriptedInputStream atLimit (juce::MemoryBlock ((size_t) detail::maxImageBodyBytes), true);
    const auto body = detail::readImageBody (atLimit);
    ASSERT_TRUE (body.has_value());
    EXPECT_EQ ((juce::int64) body->getSize(), detail::maxImageBodyBytes);

    ScriptedInputStream announcedOver (juce::MemoryBlock ((size_t) detail::maxImageBodyBytes + 1), true);
    EXPECT_FALSE (detail::readImageBody (announcedOver).has_value());
    EXPECT_EQ (announcedOver.getPosition(), 0) << "refused unread";

    ScriptedInputStream unannouncedOver (juce::MemoryBlock ((size_t) detail::maxImageBodyBytes + 1), false);
    EXPECT_FALSE (detail::readImageBody (unannouncedOver).has_value());
}

// The fetchers against the local service.
class MediaFetchTest : public testsupport::ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        detail::clearCachesForTesting();
        ASSERT_EQ (detail::activeAudioDownloads(), 0);
    }

    void TearDown() override
    {
        EXPECT_EQ (detail::activeAudioDownloads(), 0);
        detail::clearCachesForTesting();
    }

    static juce::String previewPath (int id) { return "/media/previews/" + juce::String (id) + ".wav"; }
    static juce::URL url (const juce::String& path) { return juce::URL (service->origin() + path); }
    static int requestCount (const juce::String& path) { return service->requests (path).size(); }

    static bool setFault (const juce::String& path, const juce::String& faultJson)
    {
        auto fault = juce::JSON::parse (faultJson);
        fault.getDynamicObject()->setProperty ("path", path);
        return service->setFault (fault);
    }
};

TEST_F (MediaFetchTest, AnImageIsDownloadedOnceAndThenServedFromTheCache)
{
    const juce::String path = "/media/artwork/pack-1.png";

    auto first = fetchImage (url (path));
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 160);
    EXPECT_TRUE (fetchImage (url (path)).isValid());

    auto requests = service->requests (path);
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (testsupport::LocalService::pairValues (requests[0]["headers"], "Accept"), juce::StringArray ("image/*"));
    EXPECT_EQ (detail::cachedImageKeys(), std::vector<juce::String> { url (path).toString (true) });
}

// A row's artwork is kept at the side the row draws it: the service's 160 x 160 cover as 84 x 84,
// under a key of its own.
TEST_F (MediaFetchTest, AnImageFetchedForADrawnSideIsKeptAtThatSide)
{
    const juce::String path = "/media/artwork/pack-1.png";

    const auto image = fetchImage (url (path), 84);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 84);
    EXPECT_EQ (image.getHeight(), 84);
    EXPECT_EQ (fetchImage (url (path), 84), image);
    EXPECT_EQ (detail::cachedImageKeys(), std::vector<juce::String> { url (path).toString (true) + " @84" });
    EXPECT_EQ (detail::cachedImageBytes(), detail::imageBytes (image));
    EXPECT_EQ (requestCount (path), 1);
}

// Rows that share one URL and ask for it at once: one request, one decoded image for all.
TEST_F (MediaFetchTest, FetchesOfOneImageAtOnceShareOneRequest)
{
    const juce::String path = "/media/artwork/pack-4.jpg";
    ASSERT_TRUE (setFault (path, R"({"delay_ms": 400})"));

    constexpr int rows = 8;
    std::vector<juce::Image> images (rows);
    std::vector<std::thread> threads;

    for (int i = 0; i < rows; ++i)
        threads.emplace_back ([&, i] { images[(size_t) i] = fetchImage (url (path), 84); });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (requestCount (path), 1);

    for (const auto& image : images)
    {
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image, images.front()) << "the same decoded image";
    }

    // A failure is shared as well, and not kept: the next fetch asks again.
    ASSERT_TRUE (service->reset());
    ASSERT_TRUE (setFault ("/media/artwork/pack-5.jpg", R"({"delay_ms": 400, "status": 404})"));
    threads.clear();

    for (int i = 0; i < rows; ++i)
        threads.emplace_back ([&, i] { images[(size_t) i] = fetchImage (url ("/media/artwork/pack-5.jpg"), 84); });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (requestCount ("/media/artwork/pack-5.jpg"), 1);
    EXPECT_TRUE (std::none_of (images.begin(), images.end(), [] (const auto& image) { return image.isValid(); }));
    EXPECT_FALSE (fetchImage (url ("/media/artwork/pack-5.jpg"), 84).isValid());
    EXPECT_EQ (requestCount ("/media/artwork/pack-5.jpg"), 2);
}

TEST_F (MediaFetchTest, AFetchIntoAFullCacheEvictsTheSmallestKey)
{
    const juce::Image image (juce::Image::RGB, 1, 1, true);
    for (int i = 0; i < 256; ++i)
        detail::storeImage ("~" + juce::String (i).paddedLeft ('0', 3), image);

    ASSERT_TRUE (fetchImage (url ("/media/artwork/pack-2.jpg")).isValid());

    auto keys = detail::cachedImageKeys();
    ASSERT_EQ (keys.size(), 256u);
    EXPECT_EQ (keys.front(), url ("/media/artwork/pack-2.jpg").toString (true));
    EXPECT_EQ (keys[1], "~001");
}

TEST_F (MediaFetchTest, FailedImagesAreNotCached)
{
    struct Case
    {
        const char* name;
        const char* fault;
    };

    for (const auto& c : { Case { "not found", R"({"status": 404})" },
                           Case { "not an image", R"({"body": "non-json"})" },
                           Case { "dropped", R"({"body": "drop"})" } })
    {
        SCOPED_TRACE (c.name);
        const juce::String path = "/media/artwork/pack-3.png";
        ASSERT_TRUE (service->reset());
        ASSERT_TRUE (setFault (path, c.fault));

        EXPECT_FALSE (fetchImage (url (path)).isValid());
        EXPECT_FALSE (fetchImage (url (path)).isValid());
        EXPECT_EQ (requestCount (path), 2);
        EXPECT_TRUE (detail::cachedImageKeys().empty());
    }

    EXPECT_FALSE (fetchImage (juce::URL()).isValid());
}

// An image that claims more pixels than any artwork, or a body larger than any artwork, is a
// failed fetch like any other: nothing is returned or cached, and the next fetch asks again.
TEST_F (MediaFetchTest, OversizedImagesAreFailedFetches)
{
    auto padded = [] (juce::MemoryBlock file, juce::int64 size)
    {
        file.setSize ((size_t) size, true);   // the PNG reader stops at the image's end chunk
        return file;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock body;
        bool announceLength;
        bool fetched;
    };

    const Case cases[] = {
        { "PNG claiming 1,000,000 x 1,000,000", claimingPng (png (16, 16), 1000000, 1000000), true, false },
        { "a body of the largest size", padded (png (16, 16), detail::maxImageBodyBytes), true, true },
        { "one byte larger", padded (png (16, 16), detail::maxImageBodyBytes + 1), true, false },
        { "one byte larger, without a length", padded (png (16, 16), detail::maxImageBodyBytes + 1), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        detail::clearCachesForTesting();
        testsupport::FixedAnswerServer server (200, c.body, c.announceLength);
        ASSERT_TRUE (server.isListening());

        EXPECT_EQ (fetchImage (server.url()).isValid(), c.fetched);
        EXPECT_EQ (fetchImage (server.url()).isValid(), c.fetched);
        EXPECT_EQ (server.requests(), c.fetched ? 1 : 2);
        EXPECT_EQ (detail::cachedImageKeys().size(), c.fetched ? 1u : 0u);
    }
}

// A cover that trickles in (150 bytes a second, too fast for the connection's time-out) is cut off
// at its fetch's deadline and fails, so it holds an artwork job no longer than that, and the
// covers queued behind it get through. Four threads stand in for the four artwork jobs: each
// fetches a trickling cover first, then ten covers of the local service.
TEST_F (MediaFetchTest, TricklingArtworkIsCutOffAtItsDeadlineAndTheCoversBehindItGetThrough)
{
    constexpr int jobs = 4;
    constexpr int coversPerJob = 10;

    // The trickling fetches get a deadline of the test's own, far below the 30 s their bodies
    // take to arrive whole. It is back to its own value before any cover behind them starts, so
    // that a slow machine cannot cut those off.
    struct ShortDeadline
    {
        ShortDeadline()  { detail::setArtworkFetchDeadlineForTesting (1500); }
        ~ShortDeadline() { detail::setArtworkFetchDeadlineForTesting (0); }
    };

    auto shortDeadline = std::make_unique<ShortDeadline>();
    juce::WaitableEvent deadlineRestored { true };

    // A whole cover, which the PNG reader decodes up to its end chunk.
    auto body = png (16, 16);
    body.setSize (300 * testsupport::TrickleAnswerServer::bytesPerStep, true);
    testsupport::TrickleAnswerServer trickling (body);
    ASSERT_TRUE (trickling.isListening());

    std::vector<juce::Image> trickled (jobs);
    std::vector<std::vector<juce::Image>> covers (jobs);
    std::vector<std::thread> threads;

    for (int job = 0; job < jobs; ++job)
    {
        threads.emplace_back ([&, job]
        {
            trickled[(size_t) job] = fetchImage (trickling.url ("/cover-" + juce::String (job) + ".png"), 84);
            deadlineRestored.wait (-1);

            // Twenty packs, each as PNG and as JPEG: forty covers of their own.
            for (int i = 0; i < coversPerJob; ++i)
            {
                const auto cover = job * coversPerJob + i;
                const auto path = "/media/artwork/pack-" + juce::String (1 + cover / 2) + (cover % 2 == 0 ? ".png" : ".jpg");
                covers[(size_t) job].push_back (fetchImage (url (path), 84));
            }
        });
    }

    // A fetch takes its deadline before it sends its request.
    for (int wait = 0; wait < 1200 && trickling.requests() < jobs; ++wait)
        juce::Thread::sleep (50);

    shortDeadline.reset();
    deadlineRestored.signal();

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (trickling.requests(), jobs);

    for (int job = 0; job < jobs; ++job)
    {
        SCOPED_TRACE (job);
        EXPECT_FALSE (trickled[(size_t) job].isValid()) << "a cover cut off is a failed fetch";

        for (const auto& cover : covers[(size_t) job])
            EXPECT_TRUE (cover.isValid());
    }

    EXPECT_EQ (detail::cachedImageKeys().size(), (size_t) (jobs * coversPerJob)) << "nothing of the trickling covers is kept";

    // Each trickling connection was closed by the client with most of its body unsent; the
    // server notices at its next step or the one after. (wine's WinINet goes on reading a request
    // whose handle was closed until its body ends, where Windows cancels the read: support/Wine.h.)
    if (testsupport::runsUnderWine())
        return;

    for (int wait = 0; wait < 1200 && trickling.abandoned() < jobs; ++wait)
        juce::Thread::sleep (50);

    EXPECT_EQ (trickling.abandoned(), jobs);
}

TEST_F (MediaFetchTest, APreviewIsDownloadedOnceAndThenServedFromTheCache)
{
    const auto path = previewPath (1001);

    auto first = fetchAudio (url (path), never);
    ASSERT_NE (first, nullptr);
    EXPECT_GT (first->getSize(), 44u);
    EXPECT_EQ (fetchAudio (url (path), never), first);

    auto requests = service->requests (path);
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (testsupport::LocalService::pairValues (requests[0]["headers"], "Accept"), juce::StringArray ("audio/*"));
    EXPECT_EQ (detail::cachedAudioBytes(), (juce::int64) first->getSize());

    // A cancelled call gives nothing, cached or not.
    EXPECT_EQ (fetchAudio (url (path), [] { return true; }), nullptr);
    EXPECT_EQ (fetchAudio (juce::URL(), never), nullptr);
}

TEST_F (MediaFetchTest, AFailedOrIncompletePreviewIsNotCached)
{
    struct Case
    {
        const char* name;
        const char* fault;
        bool returned;
    };

    for (const auto& c : { Case { "not found", R"({"status": 404})", false },
                           Case { "truncated", R"({"body": "truncate"})", false },
                           Case { "dropped", R"({"body": "drop"})", false },
                           Case { "empty", R"({"body": "empty"})", false },
                           Case { "without a length", R"({"chunked": true})", true } })
    {
        SCOPED_TRACE (c.name);
        const auto path = previewPath (1002);
        ASSERT_TRUE (service->reset());
        detail::clearCachesForTesting();
        ASSERT_TRUE (setFault (path, c.fault));

        auto block = fetchAudio (url (path), never);

        EXPECT_EQ (block != nullptr, c.returned);
        EXPECT_EQ (detail::cachedAudioKeys().size(), c.returned ? 1u : 0u);
        EXPECT_EQ (detail::activeAudioDownloads(), 0);
    }
}

// A preview without a length whose connection breaks mid-body is not a whole preview: it must
// neither be returned nor cached. One that ends properly is both.
TEST_F (MediaFetchTest, APreviewWithoutALengthCutOffMidwayIsNotCached)
{
    using Ending = testsupport::ChunkedAnswerServer::Ending;

    for (const auto ending : { Ending::closed, Ending::reset, Ending::finished })
    {
        SCOPED_TRACE (testsupport::ChunkedAnswerServer::describe (ending));
        if (testsupport::cutOffBodiesPassUnseen (ending))
            continue;

        const auto finish = ending == Ending::finished;
        detail::clearCachesForTesting();
        testsupport::ChunkedAnswerServer server (ending);
        ASSERT_TRUE (server.isListening());

        auto block = fetchAudio (server.url(), [&] { server.copying.signal(); return false; });

        EXPECT_EQ (block != nullptr, finish);
        if (block != nullptr)
        {
            EXPECT_EQ (block->getSize(), (size_t) (2 * testsupport::ChunkedAnswerServer::chunkBytes));
        }
        EXPECT_EQ (detail::cachedAudioKeys().size(), finish ? 1u : 0u);
    }
}

// With every slot taken, a fetch waits without a request; a freed slot lets it go on, and a
// cancelled waiter gives up without a request. Repeated to shake out races. Every round fetches
// the same preview, which the service renders once, with the client's cache and the request log
// emptied first.
TEST_F (MediaFetchTest, AFourthDownloadWaitsForASlot)
{
    const auto path = previewPath (1100);

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        detail::clearCachesForTesting();
        ASSERT_TRUE (service->reset());
        const bool cancel = round % 2 == 1;

        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE (detail::takeAudioDownloadSlot (never));

        std::atomic<int> tests { 0 };
        std::atomic<bool> giveUp { false };
        std::shared_ptr<juce::MemoryBlock> result;
        std::thread fourth ([&] { result = fetchAudio (url (path), [&] { ++tests; return giveUp.load(); }); });

        while (tests.load() < 3)  // on entry, then while waiting
            std::this_thread::yield();

        EXPECT_EQ (requestCount (path), 0);
        EXPECT_EQ (detail::activeAudioDownloads(), 3);

        if (cancel)
            giveUp = true;
        else
            detail::releaseAudioDownloadSlot();

        fourth.join();

        EXPECT_EQ (result != nullptr, ! cancel);
        EXPECT_EQ (requestCount (path), cancel ? 0 : 1);
        EXPECT_EQ (detail::activeAudioDownloads(), cancel ? 3 : 2);

        for (int i = 0; i < (cancel ? 3 : 2); ++i)
            detail::releaseAudioDownloadSlot();
        ASSERT_EQ (detail::activeAudioDownloads(), 0);
    }
}

// Real downloads held open by the service: never more than three at once, and the fourth
// request reaches the service only after one of the first three has been answered.
TEST_F (MediaFetchTest, NoMoreThanThreeDownloadsRunAtOnce)
{
    constexpr double holdMs = 300.0;

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (service->reset());
        ASSERT_TRUE (setFault ("/media/previews/*", R"({"delay_ms": 300})"));

        std::atomic<bool> running { true };
        std::atomic<int> most { 0 };
        std::thread watcher ([&] {
            while (running)
            {
                auto now = detail::activeAudioDownloads();
                if (now > most)
                    most = now;
                std::this_thread::yield();
            }
        });

        std::vector<std::thread> fetches;
        std::atomic<int> fetched { 0 };
        for (int i = 0; i < 6; ++i)
            fetches.emplace_back ([&, i] {
                if (fetchAudio (url (previewPath (1200 + round * 10 + i)), never) != nullptr)
                    ++fetched;
            });

        for (auto& fetch : fetches)
            fetch.join();
        running = false;
        watcher.join();

        EXPECT_EQ (fetched.load(), 6);
        EXPECT_LE (most.load(), 3);
        EXPECT_EQ (detail::activeAudioDownloads(), 0);

        std::vector<double> received;
        auto requests = service->requests ("/media/previews/*");
        for (const auto& request : *requests.getArray())
            received.push_back ((double) request["received_ms"]);
        std::sort (received.begin(), received.end());
        ASSERT_EQ (received.size(), 6u);
        EXPECT_GE (received[3], received[0] + holdMs);
    }
}

// The same URL missed by two fetches at once is downloaded twice but cached once.
TEST_F (MediaFetchTest, TwoFetchesOfOnePreviewShareOneEntry)
{
    const auto path = previewPath (1300);
    ASSERT_TRUE (setFault (path, R"({"delay_ms": 200})"));

    std::shared_ptr<juce::MemoryBlock> a, b;
    std::thread first ([&] { a = fetchAudio (url (path), never); });
    std::thread second ([&] { b = fetchAudio (url (path), never); });
    first.join();
    second.join();

    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a, b);
    EXPECT_EQ (detail::cachedAudioKeys().size(), 1u);
    EXPECT_EQ (detail::cachedAudioBytes(), (juce::int64) a->getSize());
}

} // namespace
} // namespace talvoren
