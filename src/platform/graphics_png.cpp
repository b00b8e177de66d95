// PNG output of the graphics screen, through libpng's simplified writer.

#include <png.h>

#include <vector>

#include "platform/graphics.h"

namespace talverne {
namespace {

// Flattens the screen to three bytes per pixel, red first, in the order the device stores its
// pixels; a colour of 0xAA5500 becomes AA, 55, 00. DisplayRgb does the lookup, so value 0 comes
// out in the background colour.
std::vector<png_byte> ScreenRgb(const GraphicsDevice& g) {
  std::vector<png_byte> rgb(static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight * 3);
  std::size_t i = 0;
  for (std::uint8_t pixel : g.Pixels()) {
    const std::uint32_t c = g.DisplayRgb(pixel);
    rgb[i++] = static_cast<png_byte>(c >> 16);
    rgb[i++] = static_cast<png_byte>(c >> 8);
    rgb[i++] = static_cast<png_byte>(c);
  }
  return rgb;
}

png_image ScreenImage() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kGraphicsWidth;
  image.height = kGraphicsHeight;
  image.format = PNG_FORMAT_RGB;
  return image;
}

}  // namespace

bool WriteGraphicsPng(const GraphicsDevice& g, const std::string& path, std::string* error) {
  const std::vector<png_byte> rgb = ScreenRgb(g);
  png_image image = ScreenImage();
  // A row stride of 0 means rows packed without padding, which is how ScreenRgb fills the buffer;
  // the last argument is null because an RGB image has no colour map.
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  if (!ok && error) *error = image.message[0] ? std::string(image.message) : "cannot write " + path;
  png_image_free(&image);
  return ok;
}

bool EncodeGraphicsPng(const GraphicsDevice& g, std::string* bytes, std::string* error) {
  const std::vector<png_byte> rgb = ScreenRgb(g);
  png_image image = ScreenImage();
  // The first call only measures.
  png_alloc_size_t size = 0;
  // With a null buffer libpng stores the byte count it needs in size, and the string is then
  // allocated to that length.
  bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) != 0;
  if (ok) {
    bytes->assign(size, '\0');
    ok = png_image_write_to_memory(&image, bytes->data(), &size, 0, rgb.data(), 0, nullptr) != 0;
    // The second call updates size to what it wrote, so the string ends there.
    bytes->resize(size);
  }
  if (!ok && error) *error = image.message[0] ? std::string(image.message) : "cannot encode the PNG";
  png_image_free(&image);
  return ok;
}

}  // namespace talverne
