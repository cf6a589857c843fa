/*
 * Loads the application icon from PNG images embedded in the executable and decodes it with
 * GdkPixbuf at a requested size. load_icon turns non-positive sides into 32 and rejects oversized
 * requests. It then picks the smallest embedded image at least as large as the bigger side, reads
 * its bytes and scales them during decoding. IconImage holds the single pixbuf reference in a
 * shared_ptr whose deleter unrefs it. default_window_icon wraps load_icon and reports a failure on
 * standard error instead of returning it.
 */
#include "config/window_icon.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "platform/core/printable_line.hpp"
#include "resources/embedded_resources.hpp"

namespace velmor {

namespace {

constexpr int image_sides[] = {16, 32, 48, 64, 128, 256};
constexpr int fallback_side = 32;
// Larger requests would decode into gigabytes.
constexpr int max_side = 4096;

// Any side of 0 or less, including the zero size that a failed system lookup yields, becomes 32.
int requested_side(int side) { return side > 0 ? side : fallback_side; }

// Scans the ascending table for the first side that is at least `wanted`: 40 gives 48 and 16 gives
// 16. Anything above 256 falls through to the largest image, 256, which the decoder then enlarges.
int best_image_side(int wanted) {
  for (int side : image_sides) {
    if (side >= wanted) {
      return side;
    }
  }
  return image_sides[std::size(image_sides) - 1];
}

}  // namespace

IconImage::IconImage(GdkPixbuf* adopted)
    : pixbuf_(adopted, [](GdkPixbuf* p) { g_object_unref(p); }) {}

int IconImage::width() const { return gdk_pixbuf_get_width(pixbuf_.get()); }
int IconImage::height() const { return gdk_pixbuf_get_height(pixbuf_.get()); }

IconSize system_icon_size() {
  // GTK's 32-pixel size, the counterpart of the system's standard icon metric.
  IconSize size;
  // If GTK cannot look up the size, both sides come back as 0, and load_icon later treats them as
  // 32.
  if (!gtk_icon_size_lookup(GTK_ICON_SIZE_DND, &size.width, &size.height)) {
    return {};
  }
  return size;
}

Result<IconImage> load_icon(std::string_view folder, IconSize size) {
  const int width = requested_side(size.width);
  const int height = requested_side(size.height);
  if (width > max_side || height > max_side) {
    return ErrorValue("icon size " + std::to_string(width) + "x" + std::to_string(height) +
                      " exceeds " + std::to_string(max_side) + "x" + std::to_string(max_side));
  }
  // Example: a 20x40 request takes max 40, picks 48 and reads "icons/48x48.png", which is then
  // scaled to exactly 20x40.
  const int side = best_image_side(std::max(width, height));
  std::string file(folder);
  file += std::to_string(side) + "x" + std::to_string(side) + ".png";

  auto bytes = read_embedded_resource(embedded_resource_path(file));
  if (!bytes) {
    return bytes.error();
  }
  // With a null destroy function the stream only borrows the bytes. `bytes` lives until the
  // function returns, so the data outlasts the decode and the unref.
  GInputStream* stream = g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(bytes->size()), nullptr);
  GError* error = nullptr;
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_stream_at_scale(stream, width, height, FALSE, nullptr, &error);
  g_object_unref(stream);
  if (pixbuf == nullptr) {
    // Uses GDK's message when one is set, else a generic text naming the file. The error is
    // cleared before returning so it is not leaked.
    ErrorValue failure(error != nullptr ? error->message : "cannot decode " + file);
    g_clear_error(&error);
    return failure;
  }
  return IconImage(pixbuf);
}

std::optional<IconImage> default_window_icon(IconSize size, std::string_view folder) {
  auto icon = load_icon(folder, size);
  if (icon) {
    return std::move(*icon);
  }
  print_error_line("failed to load the default window icon from the application icon resource: " +
                   icon.error().message());
  return std::nullopt;
}

std::optional<IconImage> default_window_icon() { return default_window_icon(system_icon_size()); }

}  // namespace velmor
