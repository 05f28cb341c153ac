/*
 * Writes an Image as a PNG with stb_image_write, whose functions are compiled in here as statics.
 */
#include "levels/Png.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace clearlot::levels {

bool WritePng(const Image& image, const std::string& path, std::string* error) {
    // Three bytes per pixel and no padding between rows: a width of 100 means a stride of 300
    // bytes.
    if (!stbi_write_png(path.c_str(), image.width, image.height, 3, image.rgb.data(), image.width * 3)) {
        if (error) *error = path + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace clearlot::levels
