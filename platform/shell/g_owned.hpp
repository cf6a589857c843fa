#pragma once

// Owns one reference of a GLib type and releases it when the owner goes.
// Locals use g_autoptr/g_autofree; members and captures use GOwned.

#include <glib-object.h>

#include <memory>

namespace velmor {

template <auto Release>
struct ReleaseWith {
  template <class T>
  void operator()(T* object) const {
    Release(object);
  }
};

// A GObject reference or, with `Release`, one of another counted GLib type.
template <class T, auto Release = g_object_unref>
using GOwned = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace velmor
