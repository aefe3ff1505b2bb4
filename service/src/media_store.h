#pragma once

#include "catalogue.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace talvoren::service
{
using Bytes = std::shared_ptr<const std::string>;

// Generates the catalogue's media on first request and keeps the most recent results up to a
// byte limit. Samples with the same clip recipe share their audio. Thread-safe; null when an
// encoder fails.
class MediaStore
{
public:
    explicit MediaStore (std::size_t byteLimit);

    Bytes previewMp3 (const Sample& sample);
    Bytes sampleWav (const Sample& sample);  // the preview as WAV, and the purchased file
    Bytes artwork (const Pack& pack, bool jpeg);
    Bytes packArchive (const Catalogue& catalogue, const Pack& pack);

    static constexpr int sampleRate = 44100;
    static constexpr int artworkSize = 160;

private:
    template <typename Make>
    Bytes cached (const std::string& key, Make make);

    std::mutex lock;
    std::size_t byteLimit;
    std::size_t bytesHeld = 0;
    std::map<std::string, Bytes> entries;
    std::deque<std::string> insertionOrder;
};
} // namespace talvoren::service
