/*
 * Builds a zip archive in memory with every entry stored uncompressed. For each entry it writes a
 * local header, the name and the data to the output. At the same time it appends the matching
 * central directory record, holding that header's offset, to a second buffer. After the last entry
 * the directory is appended, followed by the end record that points back to it. Entries keep their
 * given order, and names are written as given.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <cstdint>

namespace talvoren::service
{
namespace
{
void put16 (std::string& out, std::uint32_t v)
{
    out += static_cast<char> (v & 0xFF);
    out += static_cast<char> ((v >> 8) & 0xFF);
}

void put32 (std::string& out, std::uint32_t v)
{
    put16 (out, v & 0xFFFF);
    put16 (out, v >> 16);
}

// 2024-01-01 00:00 in MS-DOS form; a fixed stamp keeps archives identical between runs.
constexpr std::uint32_t dosTime = 0;
// The date keeps years since 1980 from bit 9, the month from bit 5 and the day in the low five
// bits. A time of 0 is midnight.
constexpr std::uint32_t dosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;
} // namespace

std::string makeStoredZip (const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string out;
    std::string directory;
    for (const auto& [name, data] : entries)
    {
        // zlib's CRC-32 of the data, started from 0, is written into both the local and the
        // directory record.
        auto crc = static_cast<std::uint32_t> (
            crc32 (0L, reinterpret_cast<const Bytef*> (data.data()), static_cast<uInt> (data.size())));
        auto size = static_cast<std::uint32_t> (data.size());
        // The offset of this local header is stored in its directory record so that readers can
        // find the entry.
        auto offset = static_cast<std::uint32_t> (out.size());

        put32 (out, 0x04034b50);
        put16 (out, 10);      // version needed
        put16 (out, 0x0800);  // names are UTF-8
        put16 (out, 0);       // stored
        put16 (out, dosTime);
        put16 (out, dosDate);
        put32 (out, crc);
        // Compressed and uncompressed sizes are the same value, because stored data is not
        // compressed.
        put32 (out, size);
        put32 (out, size);
        put16 (out, static_cast<std::uint32_t> (name.size()));
        put16 (out, 0);
        out += name;
        out += data;

        put32 (directory, 0x02014b50);
        // The low byte gives version 2.0, and a zero high byte marks an MS-DOS host.
        put16 (directory, 20);  // made by
        put16 (directory, 10);
        put16 (directory, 0x0800);
        put16 (directory, 0);
        put16 (directory, dosTime);
        put16 (directory, dosDate);
        put32 (directory, crc);
        put32 (directory, size);
        put32 (directory, size);
        put16 (directory, static_cast<std::uint32_t> (name.size()));
        put16 (directory, 0);  // extra
        put16 (directory, 0);  // comment
        put16 (directory, 0);  // disk
        put16 (directory, 0);  // internal attributes
        put32 (directory, 0);  // external attributes
        put32 (directory, offset);
        directory += name;
    }
    auto directoryOffset = static_cast<std::uint32_t> (out.size());
    out += directory;
    // The end record holds disk numbers 0, the entry count for this disk and in total, the
    // directory size and start, and an empty archive comment.
    put32 (out, 0x06054b50);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, static_cast<std::uint32_t> (entries.size()));
    put16 (out, static_cast<std::uint32_t> (entries.size()));
    put32 (out, static_cast<std::uint32_t> (directory.size()));
    put32 (out, directoryOffset);
    put16 (out, 0);
    return out;
}
} // namespace talvoren::service
