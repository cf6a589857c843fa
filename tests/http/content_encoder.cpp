#include "tests/http/content_encoder.hpp"

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace velmor::testing {

class ContentEncoder::Codec {
 public:
  virtual ~Codec() = default;
  // Encodes `data`, ending the stream when `last`.
  virtual void encode(std::string_view data, bool last, std::string& out) = 0;
};

namespace {

constexpr std::size_t piece = 1 << 16;

class ZlibCodec : public ContentEncoder::Codec {
 public:
  explicit ZlibCodec(int window_bits) {
    if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit2 failed");
  }
  ~ZlibCodec() override { deflateEnd(&stream_); }
  void encode(std::string_view data, bool last, std::string& out) override {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    do {
      unsigned char buffer[piece];
      stream_.next_out = buffer;
      stream_.avail_out = piece;
      result = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(reinterpret_cast<char*>(buffer), piece - stream_.avail_out);
    } while (stream_.avail_in > 0 || (last && result != Z_STREAM_END));
  }

 private:
  z_stream stream_{};
};

class BrotliCodec : public ContentEncoder::Codec {
 public:
  BrotliCodec() : state_(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr)) {
    BrotliEncoderSetParameter(state_, BROTLI_PARAM_QUALITY, 5);
  }
  ~BrotliCodec() override { BrotliEncoderDestroyInstance(state_); }
  void encode(std::string_view data, bool last, std::string& out) override {
    std::size_t available_in = data.size();
    auto* next_in = reinterpret_cast<const uint8_t*>(data.data());
    do {
      uint8_t buffer[piece];
      std::size_t available_out = piece;
      uint8_t* next_out = buffer;
      if (!BrotliEncoderCompressStream(state_,
                                       last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS,
                                       &available_in, &next_in, &available_out, &next_out, nullptr))
        throw std::runtime_error("brotli encoding failed");
      out.append(reinterpret_cast<char*>(buffer), piece - available_out);
    } while (available_in > 0 || BrotliEncoderHasMoreOutput(state_) ||
             (last && !BrotliEncoderIsFinished(state_)));
  }

 private:
  BrotliEncoderState* state_;
};

class ZstdCodec : public ContentEncoder::Codec {
 public:
  ZstdCodec() : context_(ZSTD_createCCtx()) {}
  ~ZstdCodec() override { ZSTD_freeCCtx(context_); }
  void encode(std::string_view data, bool last, std::string& out) override {
    ZSTD_inBuffer in{data.data(), data.size(), 0};
    std::size_t left = 0;
    do {
      char buffer[piece];
      ZSTD_outBuffer output{buffer, piece, 0};
      left = ZSTD_compressStream2(context_, &output, &in, last ? ZSTD_e_end : ZSTD_e_continue);
      if (ZSTD_isError(left)) throw std::runtime_error("zstd encoding failed");
      out.append(buffer, output.pos);
    } while (in.pos < in.size || (last && left > 0));
  }

 private:
  ZSTD_CCtx* context_;
};

std::unique_ptr<ContentEncoder::Codec> codec_for(std::string_view coding) {
  if (coding == "gzip") return std::make_unique<ZlibCodec>(15 + 16);
  if (coding == "deflate") return std::make_unique<ZlibCodec>(15);
  if (coding == "raw-deflate") return std::make_unique<ZlibCodec>(-15);
  if (coding == "br") return std::make_unique<BrotliCodec>();
  if (coding == "zstd") return std::make_unique<ZstdCodec>();
  throw std::invalid_argument("no encoder for " + std::string(coding));
}

}  // namespace

ContentEncoder::ContentEncoder(std::string_view coding) : codec_(codec_for(coding)) {}
ContentEncoder::~ContentEncoder() = default;

void ContentEncoder::write(std::string_view data, std::string& out) {
  codec_->encode(data, false, out);
}

void ContentEncoder::finish(std::string& out) { codec_->encode({}, true, out); }

std::string encoded(std::string_view codings, std::string_view data) {
  std::string result(data);
  for (;;) {
    std::size_t comma = codings.find(',');
    std::string_view coding = codings.substr(0, comma);
    while (coding.starts_with(' ')) coding.remove_prefix(1);
    if (coding != "identity") {
      ContentEncoder encoder(coding);
      std::string next;
      encoder.write(result, next);
      encoder.finish(next);
      result = std::move(next);
    }
    if (comma == std::string_view::npos) return result;
    codings.remove_prefix(comma + 1);
  }
}

std::string encoded_zeros(std::string_view coding, std::size_t size) {
  const std::string zeros(1 << 20, '\0');
  ContentEncoder encoder(coding);
  std::string out;
  for (std::size_t left = size; left > 0;) {
    std::size_t part = std::min(left, zeros.size());
    encoder.write(std::string_view(zeros).substr(0, part), out);
    left -= part;
  }
  encoder.finish(out);
  return out;
}

}  // namespace velmor::testing
