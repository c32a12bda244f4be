/*
 * Decodes a PNG with a file-local build of stb_image and copies the pixels into a self-owning
 * Picture.
 */
#include "gui/Picture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace sky::test {

Picture LoadPicture(const std::string& path) {
    Picture pic;
    int n = 0;
    // The last argument forces four channels whatever the file holds, as At() steps four bytes per
    // pixel.
    unsigned char* data = stbi_load(path.c_str(), &pic.w, &pic.h, &n, 4);
    if (data) {
        pic.rgba.assign(data, data + static_cast<size_t>(pic.w) * pic.h * 4);
        stbi_image_free(data);
    }
    return pic;
}

}  // namespace sky::test
