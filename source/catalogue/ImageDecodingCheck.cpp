#include "ImageDecodingCheck.h"

#include <juce_core/juce_core.h>

// JUCE decodes with the libraries outside it where it is built without its own copies, as Debian
// builds it: on Linux the system's, on Windows those that scripts/windows-deps.sh builds.
#define TESSUN_CHECKS_PNG (! JUCE_INCLUDE_PNGLIB_CODE)
#define TESSUN_CHECKS_JPEG (! JUCE_INCLUDE_JPEGLIB_CODE)

#if TESSUN_CHECKS_PNG || TESSUN_CHECKS_JPEG
 #include <csetjmp>
 #include <cstdio>
 #include <cstring>
 #include <vector>
#endif

#if TESSUN_CHECKS_PNG
 #include <png.h>
#endif

#if TESSUN_CHECKS_JPEG
 #include <jpeglib.h>
#endif

// Each check keeps whatever it changes between its setjmp and the library's longjmp outside the
// function that calls setjmp, so nothing is left undefined when an error jumps back.
namespace talvoren
{
namespace
{
#if TESSUN_CHECKS_PNG
struct PngCheck
{
    const png_byte* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    std::vector<png_byte> row;
};

// The end of the data is an error here; JUCE's reader would go on with bytes it never read.
void readPng (png_structp png, png_bytep destination, size_t length)
{
    auto* check = static_cast<PngCheck*> (png_get_io_ptr (png));

    if (length > check->size - check->position)
        png_error (png, "end of data");

    std::memcpy (destination, check->data + check->position, length);
    check->position += length;
}

[[noreturn]] void failPng (png_structp png, png_const_charp)   { png_longjmp (png, 1); }
void ignorePngWarning (png_structp, png_const_charp)           {}

// The calls of JUCE's PNG reader: the header, its transformations, every row of every pass (as
// png_read_image reads them) and the end.
bool readWholePng (png_structp png, png_infop info, PngCheck& check)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_read_fn (png, &check, readPng);
    png_read_info (png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    if (bitDepth == 16)
        png_set_strip_16 (png);

    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand (png);

    if (bitDepth < 8)
        png_set_expand (png);

    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    if (png_get_valid (png, info, PNG_INFO_tRNS) != 0)
        png_set_expand (png);

    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);

    const int passes = png_set_interlace_handling (png);
    png_start_read_image (png);

    // At most 8 bytes a pixel before the transformations have stripped them to 4.
    check.row.assign ((size_t) width * 8, 0);

    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row (png, check.row.data(), nullptr);

    png_read_end (png, info);
    return true;
}

bool pngDecodesWithoutError (const void* data, size_t size)
{
    PngCheck check;
    check.data = static_cast<const png_byte*> (data);
    check.size = size;

    auto png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);

    if (png == nullptr)
        return false;

    auto info = png_create_info_struct (png);
    const bool whole = info != nullptr && readWholePng (png, info, check);
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return whole;
}
#endif

#if TESSUN_CHECKS_JPEG
struct JpegCheck
{
    jpeg_decompress_struct jpeg {};
    jpeg_error_mgr errors {};
    jpeg_source_mgr source {};
    std::jmp_buf failed;
};

[[noreturn]] void failJpeg (j_common_ptr jpeg)
{
    std::longjmp (reinterpret_cast<JpegCheck*> (jpeg->client_data)->failed, 1);
}

void ignoreJpegMessage (j_common_ptr, int)            {}
void noJpegOutput (j_common_ptr)                      {}
void formatNoJpegMessage (j_common_ptr, char* text)   { text[0] = 0; }
void noJpegSourceAction (j_decompress_ptr)            {}

// As JUCE's source: all the data at once and no more to come, so the library suspends at its end.
boolean noMoreJpegData (j_decompress_ptr)   { return FALSE; }

void skipJpegData (j_decompress_ptr jpeg, long count)
{
    const auto skipped = (size_t) juce::jlimit (0L, (long) jpeg->src->bytes_in_buffer, count);
    jpeg->src->next_input_byte += skipped;
    jpeg->src->bytes_in_buffer -= skipped;
}

// The calls of JUCE's JPEG reader: the header, the output size, RGB output into a one-line buffer,
// every line and the end. A header cut short is refused: JUCE's reader would go on regardless.
bool readWholeJpeg (JpegCheck& check, const void* data, size_t size)
{
    auto& jpeg = check.jpeg;

    if (setjmp (check.failed) != 0)
        return false;

    jpeg.err = jpeg_std_error (&check.errors);
    check.errors.error_exit = failJpeg;
    check.errors.emit_message = ignoreJpegMessage;
    check.errors.output_message = noJpegOutput;
    check.errors.format_message = formatNoJpegMessage;
    jpeg.client_data = &check;   // kept by the creation, which may fail too

    jpeg_create_decompress (&jpeg);

    check.source.next_input_byte = static_cast<const JOCTET*> (data);
    check.source.bytes_in_buffer = size;
    check.source.init_source = noJpegSourceAction;
    check.source.fill_input_buffer = noMoreJpegData;
    check.source.skip_input_data = skipJpegData;
    check.source.resync_to_restart = jpeg_resync_to_restart;
    check.source.term_source = noJpegSourceAction;
    jpeg.src = &check.source;

    if (jpeg_read_header (&jpeg, TRUE) != JPEG_HEADER_OK)
        return false;

    jpeg_calc_output_dimensions (&jpeg);

    const auto width = jpeg.output_width;
    const auto height = jpeg.output_height;
    jpeg.out_color_space = JCS_RGB;

    auto line = (*jpeg.mem->alloc_sarray) ((j_common_ptr) &jpeg, JPOOL_IMAGE, width * 3, 1);

    if (! jpeg_start_decompress (&jpeg))
        return false;

    for (JDIMENSION y = 0; y < height; ++y)
        jpeg_read_scanlines (&jpeg, line, 1);

    jpeg_finish_decompress (&jpeg);
    return true;
}

bool jpegDecodesWithoutError (const void* data, size_t size)
{
    JpegCheck check;
    const bool whole = readWholeJpeg (check, data, size);
    jpeg_destroy_decompress (&check.jpeg);   // also after a failed creation: it then has nothing to free
    return whole;
}
#endif
} // namespace

bool decodesWithoutError (ImageFormat format, const void* data, size_t size)
{
   #if TESSUN_CHECKS_PNG
    if (format == ImageFormat::png)
        return pngDecodesWithoutError (data, size);
   #endif

   #if TESSUN_CHECKS_JPEG
    if (format == ImageFormat::jpeg)
        return jpegDecodesWithoutError (data, size);
   #endif

    juce::ignoreUnused (format, data, size);
    return true;
}

} // namespace talvoren
