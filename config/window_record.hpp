/*
 * Describes one configured window as plain values. WindowRecord groups the page address, size and
 * size limits, and on/off flags split into those defaulting to true and those defaulting to false.
 * It also holds optional settings that stay absent unless configured. The small enums and structs
 * beside it give typed form to fields whose values come from a fixed set of choices or have
 * several parts.
 */
#pragma once

// One configured window. Member names are the window-record keys.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/json.hpp"

namespace velmor {

// An application page (resolved against frontend_url) or an external address.
struct WindowUrl {
  // `app` values are page paths resolved against frontend_url; `external` values are full
  // addresses.
  enum class Kind : std::uint8_t { app, external };
  Kind kind = Kind::app;
  // With no configured address a window shows the application page index.html.
  std::string value = "index.html";
};

// Read from "overlay" and "transparent" (any letter case); other texts are plain.
enum class TitleBarStyle : std::uint8_t { plain, transparent, overlay };
enum class ScrollBarStyle : std::uint8_t { default_style, fluent_overlay };
enum class WindowTheme : std::uint8_t { light, dark };
enum class BackgroundThrottling : std::uint8_t { disabled, suspend, throttle };

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

struct RgbaColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  // Alpha defaults to 255, so a color given without alpha is fully opaque.
  std::uint8_t alpha = 255;
};

// Defaults are the reader's; sizes are logical pixels.
struct WindowRecord {
  // A record with no label takes "main". The `parent` field below refers to windows by this label.
  std::string label = "main";
  WindowUrl url;
  std::string title;
  double width = 800;
  double height = 600;
  // The size limits are optional, so an absent limit stays distinct from a configured 0.
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  // Defaults to true, so a configured window is created unless the record says otherwise.
  bool create = true;
  bool center = false;
  bool hiddenTitle = false;
  TitleBarStyle titleBarStyle = TitleBarStyle::plain;

  bool dragDropEnabled = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool decorations = true;
  bool shadow = true;
  bool allowLinkPreview = true;
  bool generalAutofillEnabled = true;

  bool fullscreen = false;
  bool transparent = false;
  bool maximized = false;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  bool noRedirectionBitmap = false;
  bool acceptFirstMouse = false;
  bool incognito = false;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  bool javascriptDisabled = false;
  bool disableInputAccessoryView = false;
  bool limitNavigationsToAppBoundDomains = false;

  // x and y are separate optionals, so one may be set while the other stays absent.
  std::optional<double> x;
  std::optional<double> y;
  // Kept as raw JSON because the value is either `true` or an object of margins, which no single
  // typed field here holds.
  std::optional<JsonValue> preventOverflow;  // true, or a margin object
  std::optional<std::string> userAgent;
  std::optional<std::string> windowClassname;
  std::optional<WindowTheme> theme;
  std::optional<LogicalPosition> trafficLightPosition;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  // Kept as raw JSON rather than a typed structure.
  std::optional<JsonValue> windowEffects;
  std::optional<std::string> parent;  // label of the parent window
  std::optional<std::string> proxyUrl;
  // Optional bool with three states: absent is distinct from an explicit false.
  std::optional<bool> devtools;
  std::optional<RgbaColor> backgroundColor;
  std::optional<BackgroundThrottling> backgroundThrottling;
  std::optional<std::filesystem::path> dataDirectory;
  // A fixed 16-byte identifier stored as raw bytes.
  std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
  std::optional<std::string> activityName;
  std::optional<std::string> createdByActivityName;
  std::optional<std::string> requestedBySceneIdentifier;

  // Placed after the optional settings and given a plain default, so it is never absent.
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::default_style;
};

}  // namespace velmor
