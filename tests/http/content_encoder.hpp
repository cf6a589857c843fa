#pragma once

// Content codings applied the way a server applies them, for tests of the
// client's decoding: gzip, deflate (zlib format), raw-deflate (a deflate
// stream without the zlib wrapping, as some servers send), br and zstd.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace velmor::testing {

class ContentEncoder {
 public:
  explicit ContentEncoder(std::string_view coding);
  ~ContentEncoder();
  ContentEncoder(const ContentEncoder&) = delete;
  ContentEncoder& operator=(const ContentEncoder&) = delete;

  // Appends the encoded form of `data` to `out`, as far as it is ready.
  void write(std::string_view data, std::string& out);
  // Appends the rest, up to the end of the stream.
  void finish(std::string& out);

  class Codec;

 private:
  std::unique_ptr<Codec> codec_;
};

// `data` encoded with each of the comma-separated codings in turn.
std::string encoded(std::string_view codings, std::string_view data);

// `size` zero bytes encoded with `coding`, made a piece at a time.
std::string encoded_zeros(std::string_view coding, std::size_t size);

}  // namespace velmor::testing
