// The pc-png module: .png files written with libpng, which only runs that write such a
// snapshot load.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

// pixels: width x height values 0xRRGGBB, row by row. False when the file cannot be written.
extern "C" __attribute__((visibility("default"))) bool pc_png_write(const char* path, int width,
                                                                    int height,
                                                                    const uint32_t* pixels) {
  if (width <= 0 || height <= 0) return false;
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t px =
          pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(px >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(px >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(px);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}
