#pragma once

// The names of the temporary files that atomic saves write beside a store's
// file: ".store-" and three dash-separated decimal numbers, the first the
// writing process's id, then ".tmp".

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// A fresh temporary name for this process. Short whatever the store's name,
// so that a name near the length limit can be saved.
std::string make_temporary_file_name();

// The writer's process id when `name` is a temporary name, else none.
std::optional<pid_t> temporary_file_writer(std::string_view name);

}  // namespace velmor
