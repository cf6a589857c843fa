#pragma once

// The default window icon: the application icon, embedded in the executable.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/error.hpp"

typedef struct _GdkPixbuf GdkPixbuf;  // NOLINT(bugprone-reserved-identifier): GDK's own tag

namespace velmor {

// A decoded icon image; copies share the pixels.
class IconImage {
 public:
  explicit IconImage(GdkPixbuf* adopted);  // takes over one reference

  GdkPixbuf* pixbuf() const { return pixbuf_.get(); }
  int width() const;
  int height() const;

 private:
  std::shared_ptr<GdkPixbuf> pixbuf_;
};

struct IconSize {
  int width = 0;
  int height = 0;
};

// The system's standard icon size.
IconSize system_icon_size();

// The bundle folder of the application icon's images ("16x16.png" to "256x256.png").
inline constexpr std::string_view application_icon_folder = "icons/";

// The icon in `folder` at `size` (a side of 0 or less counts as 32, one above
// 4096 is an error), decoded from the smallest of its images that is at least
// as large, else the largest.
Result<IconImage> load_icon(std::string_view folder, IconSize size);

// The application icon at `size`; on failure a warning line on standard error
// and none.
std::optional<IconImage> default_window_icon(IconSize size,
                                             std::string_view folder = application_icon_folder);

// The application icon at the system's standard size.
std::optional<IconImage> default_window_icon();

}  // namespace velmor
