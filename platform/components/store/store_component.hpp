#pragma once

// The key-value store component ("store"). Each store is one JSON object kept
// in the file <data folder>/<identifier>/<path>, the data folder being
// $XDG_DATA_HOME or ~/.local/share. Commands and their arguments (a JSON object):
//
//   load      {path, defaults?: object, autoSave?: bool}  -> the normalised path
//             Opens the store, reading its file; without a file the content is
//             `defaults` (default {}). Loading an open store changes nothing.
//             With autoSave (default true) changes are saved about 100 ms later.
//   get_store {path}              -> the normalised path when open, else null
//   set       {path, key, value}  -> null
//   get       {path, key}         -> the value, or null when the key is absent
//   has       {path, key}         -> bool
//   delete    {path, key}         -> bool, whether the key existed
//   clear     {path}              -> null; no keys left
//   reset     {path}              -> null; the content becomes the defaults
//   keys      {path}              -> [key, ...]
//   values    {path}              -> [value, ...]
//   entries   {path}              -> [[key, value], ...]
//   length    {path}              -> number of keys
//   reload    {path}              -> null; the content is read again from the file
//   save      {path}              -> null; written now
//
// Every command but get_store opens the store with default options when it
// is not open; the reading commands and reload keep it open only when its
// file exists. Keys are listed in code-point order. `path` is relative
// ("settings.json", "team/state.json"); absolute paths, ".." components,
// symbolic links below the folder, paths over 4096 bytes, with a name over
// 255 bytes or more than 64 folders deep, and file names of the temporary
// files' form (".store-<pid>-<n>-<n>.tmp") are refused. Files are
// replaced atomically; temporary files left by killed processes are removed
// at start. A value may nest arrays and objects 127 levels deep (the content
// object 128).

#include <filesystem>
#include <memory>
#include <string>

#include "platform/shell/component.hpp"

namespace velmor {

struct StoreSettings {
  std::filesystem::path folder;               // empty: the user's data folder for the identifier
  std::string identifier = "ai.velmor.chat";  // used when the application has no context
};

std::unique_ptr<Component> make_store_component(StoreSettings settings = {});

}  // namespace velmor
