// ISO 8601 parsing against strptime, the cost of a log line that is not built, and image
// encoding against libpng and libjpeg called directly.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "foundation/core/logging.h"
#include "foundation/core/time.h"
#include "foundation/imaging/image.h"
#include "foundation/imaging/image_save.h"

namespace {

// The text carries a fraction after a comma and a zone offset, so both of those branches of the
// format are part of the measured input. All calls write into the same st.
void BM_ParseIso8601DateTime(benchmark::State& state) {
    SYSTEMTIME st{};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(
                WexoUtils::ParseIso8601DateTime(L"2022-02-24T23:30:15,25-01:00", st));
    }
    // An iteration is a batch of 1000 parses; counting items makes the reported rate one per
    // parse, as in BM_Strptime.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ParseIso8601DateTime)->Iterations(1000);  // 1M parses

// The text has no fraction, since strptime has no standard conversion for one, and its zone is
// written without a colon to suit %z.
void BM_Strptime(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // strptime sets only the fields its format names, so the structure starts from zero
            // for every parse.
            tm fields{};
            benchmark::DoNotOptimize(
                strptime("2022-02-24T23:30:15-0100", "%Y-%m-%dT%H:%M:%S%z", &fields));
            benchmark::DoNotOptimize(timegm(&fields));
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Strptime)->Iterations(1000);

void BM_DisabledLogLine(benchmark::State& state) {
    // The threshold is raised above INFO so that the line in the loop falls below it.
    WexoUtils::SetMinLogLevel(WexoUtils::LOG_WARNING);
    int value = 42;
    for (auto _ : state) {
        WEXO_LOG(INFO) << "value " << value;
        // The compiler must assume memory changed here, so it cannot check the level once and drop
        // the rest of the loop.
        benchmark::ClobberMemory();
    }
    // The level outlives this function, so it is put back for whatever runs next. It becomes
    // LOG_INFO whatever it was before.
    WexoUtils::SetMinLogLevel(WexoUtils::LOG_INFO);
}
BENCHMARK(BM_DisabledLogLine);

// One opaque picture is drawn on the first call and then shared by the four image benchmarks, so
// they all encode the same pixels.
Gdiplus::Bitmap& Picture() {
    static Gdiplus::Bitmap picture(1024, 1024, Gdiplus::PixelFormat32bppARGB);
    static bool drawn = false;
    if (!drawn) {
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                picture.SetPixel(x, y,
                                 0xFF000000u | Gdiplus::ARGB(x & 0xFF) << 16 |
                                     Gdiplus::ARGB(y & 0xFF) << 8 | ((x ^ y) & 0xFF));
        drawn = true;
    }
    return picture;
}

void BM_SavePng(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<BYTE> out;
        WexoUtils::details::SaveImageToBuffer(&Picture(), L"image/png", out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond);

void BM_LibpngDirect(benchmark::State& state) {
    Gdiplus::Bitmap& picture = Picture();
    for (auto _ : state) {
        // The simplified libpng interface needs a zeroed structure with its version set before any
        // other use.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 1024;
        image.height = 1024;
        // A 32-bit ARGB value lies in little-endian memory as blue, green, red, alpha, so the
        // bitmap's rows can be passed unconverted.
        image.format = PNG_FORMAT_BGRA;
        // One compression into a buffer of the worst-case size: asking for the exact size first
        // would compress twice.
        png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
        std::vector<BYTE> out(size);
        // size goes in as the buffer's capacity and comes back as the bytes written, which is why
        // the vector is cut to it afterwards.
        png_image_write_to_memory(&image, out.data(), &size, 0, picture.GetPixels(),
                                  picture.GetStride(), nullptr);
        out.resize(size);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibpngDirect)->Unit(benchmark::kMillisecond);

void BM_SaveJpeg95(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<BYTE> out;
        // A 32-bit picture: the encoder refuses it, the retry encodes its 24-bit colours.
        WexoUtils::details::SaveImageToBuffer(&Picture(), L"image/jpeg", out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SaveJpeg95)->Unit(benchmark::kMillisecond);

void BM_LibjpegDirect95(benchmark::State& state) {
    Gdiplus::Bitmap& picture = Picture();
    for (auto _ : state) {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        // The error handler has to be in place before jpeg_create_compress, which already reports
        // through it.
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // A null buffer with size zero makes libjpeg allocate the output itself and enlarge it as
        // needed; the caller then owns it and releases it with free.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = 1024;
        info.image_height = 1024;
        info.input_components = 4;
        // This colour space, an extension of libjpeg-turbo, takes four bytes per pixel and skips
        // the fourth. It must be set before jpeg_set_defaults, which derives the file's colour
        // space from it.
        info.in_color_space = JCS_EXT_BGRA;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 95, TRUE);
        jpeg_start_compress(&info, TRUE);
        // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own and
        // ends at row 1024.
        while (info.next_scanline < info.image_height) {
            JSAMPROW row =
                picture.GetPixels() + static_cast<size_t>(info.next_scanline) * picture.GetStride();
            jpeg_write_scanlines(&info, &row, 1);
        }
        // Finishing flushes the remaining data and stores the final address and size in buffer and
        // size, so the pointer may be used only after this call.
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
}
BENCHMARK(BM_LibjpegDirect95)->Unit(benchmark::kMillisecond);

}  // namespace
