/*
 * Compresses an RGB image to JPEG in memory with libjpeg, turning its fatal errors into an empty
 * result through setjmp and longjmp.
 */
#include "images.h"

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

namespace talvoren::service
{
namespace
{
// The manager must stay the first member: libjpeg hands back a pointer to it, and onJpegError
// casts that pointer to the whole trap.
struct ErrorTrap
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg would exit the process on an error; jump back out of the encoder instead.
void onJpegError (j_common_ptr info)
{
    auto* trap = reinterpret_cast<ErrorTrap*> (info->err);
    std::longjmp (trap->jump, 1);
}
} // namespace

std::string encodeJpeg (const RgbImage& image, int quality)
{
    jpeg_compress_struct info {};
    ErrorTrap trap {};
    info.err = jpeg_std_error (&trap.manager);
    trap.manager.error_exit = onJpegError;

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Returns zero on the first pass and nonzero when onJpegError jumps back. The failure path
    // then releases the compressor and any output that jpeg_mem_dest had allocated, which
    // std::free also releases on success.
    if (setjmp (trap.jump) != 0)
    {
        jpeg_destroy_compress (&info);
        std::free (buffer);
        return {};
    }

    jpeg_create_compress (&info);
    jpeg_mem_dest (&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION> (image.width);
    info.image_height = static_cast<JDIMENSION> (image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, quality, TRUE);
    jpeg_start_compress (&info, TRUE);
    auto rowBytes = static_cast<std::size_t> (image.width * 3);
    while (info.next_scanline < info.image_height)
    {
        // Each row starts at scanline × width × 3 bytes, so pixels must hold at least width ×
        // height × 3 bytes.
        auto* row = const_cast<unsigned char*> (&image.pixels[info.next_scanline * rowBytes]);
        jpeg_write_scanlines (&info, &row, 1);
    }
    jpeg_finish_compress (&info);
    std::string out (reinterpret_cast<const char*> (buffer), size);
    jpeg_destroy_compress (&info);
    std::free (buffer);
    return out;
}
} // namespace talvoren::service
