#pragma once

// When a transfer's connection last received bytes, as the kernel saw them:
// also the bytes curl holds back until a header line or a TLS record is
// complete.

#include <chrono>
#include <optional>

#include "platform/http/curl_library.hpp"

namespace velmor {

// Makes `easy` report the sockets it opens and closes (it then closes them here).
void track_connection_sockets(CURL* easy);

// How long ago the connection `easy` uses last received data; nullopt when
// that connection is not known.
std::optional<std::chrono::milliseconds> time_since_last_data(CURL* easy);

}  // namespace velmor
