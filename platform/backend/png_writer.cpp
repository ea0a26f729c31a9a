/*
 * Writes a Bitmap as an RGB PNG and reads a PNG back as 0xRRGGBB words, calling libpng through
 * pointers looked up at run time. Both directions start at library(), which holds either the
 * pointers or the reason there are none, so its failure text is tested before a pointer is used.
 * When writing, the pixels are laid out as bytes, encoded into a temporary file beside the target,
 * and renamed over it only once the file has closed without error. Failures come back as false
 * with a text in error.
 */
#include "png_writer.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <random>
#include <unistd.h>

#include "gdi/bitmap.h"

namespace platform {

namespace {

// libpng is opened when a picture is first written or read, not linked: a
// run that writes none does without it and the libraries it needs (zlib,
// libm), about half a megabyte of their pages.
#define FRIMA_PNG_FUNCTIONS(F)                                                                                    \
    F(png_create_write_struct) F(png_create_info_struct) F(png_destroy_write_struct) F(png_set_longjmp_fn)        \
    F(png_get_error_ptr) F(png_longjmp) F(png_init_io) F(png_set_IHDR) F(png_set_compression_level)              \
    F(png_set_filter) F(png_write_info) F(png_write_image) F(png_write_end) F(png_image_begin_read_from_file)    \
    F(png_image_finish_read) F(png_image_free)

// The # operator does not expand its operand, so the version macros go through FRIMA_SONAME, which
// expands them first: 16 and 16 give "libpng16.so.16", the library matching the header compiled
// against.
#define FRIMA_STRING(x) #x
#define FRIMA_SONAME(dll, so) "libpng" FRIMA_STRING(dll) ".so." FRIMA_STRING(so)

// Each pointer takes its type from the declaration in png.h, so calls through it are checked like
// direct ones.
struct Png {
#define FRIMA_PNG_POINTER(name) decltype(&::name) name = nullptr;
    FRIMA_PNG_FUNCTIONS(FRIMA_PNG_POINTER)
#undef FRIMA_PNG_POINTER
    std::string failure; // why the library could not be used
};

const Png &library()
{
    // Runs once, on first use; a failed load is remembered too and not tried again. The handle is
    // never closed, so the pointers stay valid until the program ends.
    static const Png png = [] {
        Png p;
        // Every symbol bound now, as the program's own are.
        void *handle = dlopen(FRIMA_SONAME(PNG_LIBPNG_VER_DLLNUM, PNG_LIBPNG_VER_SONUM), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            p.failure = std::string("cannot load libpng: ") + dlerror();
            return p;
        }
// Only the first missing function is named, as later ones find failure already set.
#define FRIMA_PNG_LOOK_UP(name)                                                                                   \
    p.name = reinterpret_cast<decltype(p.name)>(dlsym(handle, #name));                                            \
    if (!p.name && p.failure.empty()) p.failure = "libpng has no " #name;
        FRIMA_PNG_FUNCTIONS(FRIMA_PNG_LOOK_UP)
#undef FRIMA_PNG_LOOK_UP
        return p;
    }();
    return png;
}

// libpng reports errors through this and never returns to its caller.
void onError(png_structp png, png_const_charp message)
{
    *static_cast<std::string *>(library().png_get_error_ptr(png)) = message;
    // The message is copied before the jump because its buffer may belong to a libpng call that
    // the jump abandons.
    library().png_longjmp(png, 1);
}

// Given to libpng in place of its default handler, which prints warnings to stderr.
void onWarning(png_structp, png_const_charp) {}

// Only plain locals live across the setjmp, as longjmp skips destructors.
bool encode(std::FILE *file, int width, int height, png_bytep *rows, std::string &error)
{
    const Png &l = library();
    png_structp png = l.png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    // info is null when either structure could not be made, so one test covers both.
    png_infop info = png ? l.png_create_info_struct(png) : nullptr;
    if (!info) {
        l.png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // setjmp returns 0 at first and 1 when onError jumps back, with error already filled in.
    // Neither png nor info is assigned between the two, so both still have defined values here.
    if (setjmp(*l.png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) {
        l.png_destroy_write_struct(&png, &info);
        return false;
    }
    l.png_init_io(png, file);
    l.png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Fixed settings rather than the library's defaults, which may change.
    l.png_set_compression_level(png, 9);
    // With all filters allowed, libpng chooses one for each row.
    l.png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    l.png_write_info(png, info);
    l.png_write_image(png, rows);
    l.png_write_end(png, nullptr);
    l.png_destroy_write_struct(&png, &info);
    return true;
}

// Must follow the failed call directly, since a later call may change errno.
std::string systemError(const char *what) { return std::string(what) + ": " + std::strerror(errno); }

// A new file beside path, created with the usual permissions (the umask applies).
int createTemporary(const std::string &path, std::string &name)
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(random());
        // O_EXCL refuses a name that already exists, so no other file is overwritten. Only that
        // case tries another random name; any other error returns at once with errno set for the
        // caller.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

// On failure the file at path stays as it was, and a temporary file already created is removed.
bool writePng(const std::string &path, const Bitmap &screen, std::string &error)
{
    const int width = screen.width(), height = screen.height();
    if (width <= 0 || height <= 0) {
        error = "the screen is empty";
        return false;
    }
    if (!library().failure.empty()) {
        error = library().failure;
        return false;
    }
    // Widened before multiplying, so that a large screen does not overflow int. rows points into
    // this buffer, which therefore must not be resized before encode returns.
    std::vector<png_byte> pixels(std::size_t(width) * std::size_t(height) * 3);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    std::vector<uint32_t> colours(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        png_bytep row = pixels.data() + std::size_t(y) * std::size_t(width) * 3;
        rows[std::size_t(y)] = row;
        screen.rgbRow(y, 0, width, colours.data());
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colours[std::size_t(x)];
            // The colour 0x123456 becomes the bytes 12 34 56, the order PNG stores.
            row[3 * x] = png_byte(c >> 16);
            row[3 * x + 1] = png_byte(c >> 8);
            row[3 * x + 2] = png_byte(c);
        }
    }

    std::string temporary;
    int fd = createTemporary(path, temporary);
    if (fd < 0) {
        error = systemError("cannot create a temporary file beside it");
        return false;
    }
    std::FILE *file = fdopen(fd, "wb");
    if (!file) {
        error = systemError("cannot write the temporary file");
        // fdopen takes over the descriptor only when it succeeds; here it must still be closed by
        // hand.
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    bool ok = encode(file, width, height, rows.data(), error);
    if (ok && std::ferror(file)) {
        error = systemError("cannot write the temporary file");
        ok = false;
    }
    // Closing flushes the last buffered bytes, so a full disk may show only now. It runs after a
    // failed encode as well, and then the earlier message is kept.
    if (std::fclose(file) != 0 && ok) {
        error = systemError("cannot write the temporary file");
        ok = false;
    }
    // The name is beside path, so the rename stays within one directory and replaces an old
    // picture in one step.
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = systemError("cannot put the file in place");
        ok = false;
    }
    if (!ok) unlink(temporary.c_str());
    return ok;
}

// width, height and rgb are assigned only after the whole picture is decoded; a failure leaves
// them alone.
bool readPng(const std::string &path, int &width, int &height, std::vector<uint32_t> &rgb, std::string &error)
{
    const Png &l = library();
    if (!l.failure.empty()) {
        error = l.failure;
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!l.png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        return false;
    }
    // Set after the header is read, which fills in the file's own format; this asks for conversion
    // to 8-bit RGB. The row stride of 0 below means rows packed without padding, which the index 3
    // * i relies on.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!l.png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = image.message;
        l.png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    rgb.resize(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint32_t(pixels[3 * i]) << 16 | uint32_t(pixels[3 * i + 1]) << 8 | pixels[3 * i + 2];
    return true;
}

} // namespace platform
