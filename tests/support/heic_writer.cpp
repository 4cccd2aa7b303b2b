#include "tests/support/heic_writer.h"

#include <QFile>

#include <libheif/heif.h>

namespace testing_support {

bool writeHeic(const QString& path, int width, int height) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return false;
    }
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* at = pixels + y * stride + x * 3;
            at[0] = 200;
            at[1] = static_cast<uint8_t>(x * 2);
            at[2] = 40;
        }
    }
    const bool encoded =
        heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
        heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return encoded;
}

} // namespace testing_support

extern "C" Q_DECL_EXPORT bool murvelTestWriteHeic(const char* path, int width, int height) {
    return testing_support::writeHeic(QFile::decodeName(path), width, height);
}
