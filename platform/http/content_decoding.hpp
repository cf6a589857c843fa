#pragma once

// Undoes the content codings of a response body (gzip, deflate, br, zstd, in
// any stack) as the body arrives. Output comes in pieces of bounded size
// whatever the compression ratio, and the body must end where its compressed
// streams end: a body cut short, or one that goes on after its stream, fails.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace velmor {

class ContentDecoder {
 public:
  // At most this many codings are undone for one body.
  static constexpr std::size_t max_codings = 5;

  // The decoder for the codings that the Content-Encoding values name, in
  // order of application; nullptr when they name none but identity. An
  // unknown coding is an error.
  static Result<std::unique_ptr<ContentDecoder>> for_codings(
      const std::vector<std::string_view>& content_encoding_values);

  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // The next bytes of the encoded body; the undecoded rest of earlier input
  // is kept.
  void add_input(std::string_view data);
  // The encoded body ended.
  void end_input();
  bool input_ended() const { return input_ended_; }

  // Decoded bytes, at most `limit`. Empty when more input is needed or, after
  // end_input(), at the end, when every stream has reached its end.
  Result<std::string> take(std::size_t limit);

  class Stage;

 private:
  struct Link;
  explicit ContentDecoder(std::vector<Link> links);
  Status pull(std::size_t index, std::string& out, std::size_t limit);

  std::vector<Link> links_;  // in decoding order: the last coding applied first
  bool input_ended_ = false;
  std::optional<ErrorValue> failure_;
};

}  // namespace velmor
