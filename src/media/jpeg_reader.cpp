#include "media/jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
#include <new>

#include "platform/library_messages.h"
#include "platform/surface.h"

// jpeglib.h needs FILE and size_t declared before it.
extern "C" {
#include <jpeglib.h>
}

namespace vellum {

namespace {

// libjpeg's own memory for one decode is held to this; a picture needing
// more (a huge progressive file) fails instead of exhausting the machine.
constexpr long kMaxLibraryMemory = 512L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr library;
    std::jmp_buf jump;
};

// The library's own text of its last message, to our library messages
// rather than standard error.
void SendMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    LibraryMessage("libjpeg", text);
}

[[noreturn]] void ExitToReader(j_common_ptr info) {
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Everything that must survive a jump back from the library lives here, not
// in locals of the function that called setjmp.
struct Decode {
    jpeg_decompress_struct info;
    ErrorManager errors;
    std::FILE* file = nullptr;
    uint32_t* pixels = nullptr;
    bool created = false;
};

// One scanline of `components` bytes a pixel into words blue, green, red, 0.
void ConvertRow(const JSAMPLE* row, int components, int width, uint32_t* out) {
    if (components == 3) {
        for (int x = 0; x < width; ++x, row += 3)
            out[x] = (uint32_t{row[0]} << 16) | (uint32_t{row[1]} << 8) | row[2];
    } else {
        for (int x = 0; x < width; ++x) {
            const uint32_t g = row[x];
            out[x] = (g << 16) | (g << 8) | g;
        }
    }
}

// Holds no C++ object with a destructor: a jump out of libjpeg lands here.
bool DecodeInto(Decode& d) {
    jpeg_decompress_struct& info = d.info;
    info.err = jpeg_std_error(&d.errors.library);
    d.errors.library.error_exit = ExitToReader;
    d.errors.library.output_message = SendMessage;
    if (setjmp(d.errors.jump))
        return false;
    jpeg_create_decompress(&info);
    d.created = true;
    info.mem->max_memory_to_use = kMaxLibraryMemory;
    jpeg_stdio_src(&info, d.file);
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 ||
        info.image_width > static_cast<JDIMENSION>(Surface::kMaxSide) ||
        info.image_height > static_cast<JDIMENSION>(Surface::kMaxSide))
        return false;
    // Grey stays one component and is widened below; everything else the
    // library can turn into RGB is asked as RGB. CMYK cannot be.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        return false;
    if (info.jpeg_color_space != JCS_GRAYSCALE)
        info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const int components = info.output_components;
    if (components != 1 && components != 3)
        return false;
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * components, 1);
    d.pixels = new (std::nothrow) uint32_t[static_cast<size_t>(width) * height];
    if (!d.pixels)
        return false;
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        if (jpeg_read_scanlines(&info, row, 1) != 1)
            return false;
        ConvertRow(row[0], components, width, d.pixels + static_cast<size_t>(y) * width);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

bool ReadJpegFile(RawJpegImage& image, const std::string& path) {
    image = RawJpegImage{};
    Decode d{};
    d.file = std::fopen(path.c_str(), "rb");
    if (!d.file)
        return false;
    const bool ok = DecodeInto(d);
    const auto width = static_cast<int32_t>(d.info.output_width);
    const auto height = static_cast<int32_t>(d.info.output_height);
    if (d.created)
        jpeg_destroy_decompress(&d.info);
    std::fclose(d.file);
    if (!ok) {
        delete[] d.pixels;
        return false;
    }
    image.width = width;
    image.height = height;
    image.pitch = image.width;
    image.pixels.reset(d.pixels);
    return true;
}

} // namespace vellum
