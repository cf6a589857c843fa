/*
 * Builds a chain of decompression stages, one per content coding, and pulls decoded bytes through
 * the chain on demand. for_codings parses the header values into stages and reverses them so that
 * the last coding applied is undone first. add_input feeds the first link. take asks the last link
 * for output, and each link refills its input by pulling a bounded chunk from the link before it.
 * Each Link buffers its stage's unused input. The zlib, brotli and zstd stages wrap their
 * libraries' streaming decoders behind one decode interface. A failure is stored, and every later
 * take returns it.
 */
#include "platform/http/content_decoding.hpp"

#include <brotli/decode.h>
#include <strings.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <climits>

namespace velmor {

namespace {

// Bytes handed from one stage to the next at a time.
constexpr std::size_t stage_input_size = 256 * 1024;

ErrorValue invalid_data(std::string_view coding, std::string_view reason) {
  return ErrorValue("the response body is not valid " + std::string(coding) + " data (" +
                    std::string(reason) + ")");
}

ErrorValue data_after_end(std::string_view coding) {
  return ErrorValue("the response body goes on after its " + std::string(coding) + " stream ends");
}

// Room for `room` more bytes at the end of `out`; `out` shrinks back to the
// bytes written by finish().
class OutputWindow {
 public:
  // The string grows up front so the library can write straight into it. finish cuts off the
  // unused tail.
  OutputWindow(std::string& out, std::size_t room) : out_(out), start_(out.size()), room_(room) {
    out_.resize(start_ + room_);
  }
  unsigned char* data() { return reinterpret_cast<unsigned char*>(out_.data() + start_); }
  std::size_t room() const { return room_; }
  void finish(std::size_t written) { out_.resize(start_ + written); }

 private:
  std::string& out_;
  std::size_t start_;
  std::size_t room_;
};

}  // namespace

// One coding being undone.
class ContentDecoder::Stage {
 public:
  virtual ~Stage() = default;
  // Decodes from the front of `input`, removing what it used, and appends at
  // most `room` bytes to `out`. Using nothing and giving nothing means that
  // the stage needs more input to go on.
  virtual Status decode(std::string_view& input, std::string& out, std::size_t room) = 0;
  // Whether decoded bytes are held back for want of room.
  virtual bool has_output() const = 0;
  // Whether the input so far ends where a stream of the coding ends.
  virtual bool complete() const = 0;
};

namespace {

// gzip (a series of members) or deflate (zlib format; a raw deflate stream,
// as some servers send, is read too).
class ZlibStage : public ContentDecoder::Stage {
 public:
  explicit ZlibStage(bool gzip) : gzip_(gzip) {}
  ~ZlibStage() override {
    if (initialised_) inflateEnd(&stream_);
  }

  Status decode(std::string_view& input, std::string& out, std::size_t room) override {
    if (!initialised_) {
      // Nothing is consumed until header detection has data. Deflate needs two bytes to tell a
      // zlib header from raw deflate.
      if (gzip_ ? input.empty() : input.size() < 2) return {};
      // 32: a gzip or a zlib header; negative: no header.
      int window_bits = gzip_ ? 15 + 32 : is_zlib_header(input) ? 15 : -15;
      if (inflateInit2(&stream_, window_bits) != Z_OK) return ErrorValue("insufficient memory");
      initialised_ = true;
    }
    // After a gzip member ends, further input starts the next member, so the stream is reset and
    // decoding goes on. Deflate allows only one stream.
    if (ended_) {
      if (input.empty()) return {};
      if (!gzip_) return data_after_end(name());
      inflateReset(&stream_);  // the next member
      ended_ = false;
    }
    // zlib counts in uInt, so room and input are capped at UINT_MAX per call. Later calls handle
    // the remainder.
    OutputWindow window(out, std::min<std::size_t>(room, UINT_MAX));
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), UINT_MAX));
    stream_.next_out = window.data();
    stream_.avail_out = static_cast<uInt>(window.room());
    std::size_t offered = stream_.avail_in;
    int result = inflate(&stream_, Z_NO_FLUSH);
    input.remove_prefix(offered - stream_.avail_in);
    window.finish(window.room() - stream_.avail_out);
    // A full output window means inflate may still hold output. pull then calls decode again even
    // with no input left.
    more_output_ = stream_.avail_out == 0;
    switch (result) {
      case Z_STREAM_END:
        ended_ = true;
        more_output_ = false;
        return {};
      case Z_OK:
      case Z_BUF_ERROR:  // no progress was possible
        return {};
      case Z_NEED_DICT:
        return invalid_data(name(), "it needs a preset dictionary");
      case Z_MEM_ERROR:
        return ErrorValue("insufficient memory");
      default:
        return invalid_data(name(), stream_.msg ? stream_.msg : "corrupt data");
    }
  }

  bool has_output() const override { return more_output_; }
  bool complete() const override { return ended_; }

 private:
  std::string_view name() const { return gzip_ ? "gzip" : "deflate"; }

  static bool is_zlib_header(std::string_view input) {
    auto first = static_cast<unsigned char>(input[0]);
    auto second = static_cast<unsigned char>(input[1]);
    // A zlib header has method Z_DEFLATED in the low nibble and a window code of at most 7, and
    // its two bytes read big-endian divide by 31. For example, 0x78 0x9C gives 30876 = 31 × 996.
    return (first & 0x0f) == Z_DEFLATED && (first >> 4) <= 7 && (first * 256 + second) % 31 == 0;
  }

  bool gzip_;
  z_stream stream_{};
  bool initialised_ = false;
  bool ended_ = false;
  bool more_output_ = false;
};

class BrotliStage : public ContentDecoder::Stage {
 public:
  BrotliStage() : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
  ~BrotliStage() override {
    if (state_) BrotliDecoderDestroyInstance(state_);
  }

  Status decode(std::string_view& input, std::string& out, std::size_t room) override {
    if (!state_) return ErrorValue("insufficient memory");
    // Brotli has a single stream, so any input after its end is an error.
    if (ended_) return input.empty() ? Status() : data_after_end("br");
    OutputWindow window(out, room);
    std::size_t available_in = input.size();
    auto* next_in = reinterpret_cast<const uint8_t*>(input.data());
    std::size_t available_out = window.room();
    uint8_t* next_out = window.data();
    BrotliDecoderResult result = BrotliDecoderDecompressStream(state_, &available_in, &next_in,
                                                               &available_out, &next_out, nullptr);
    input.remove_prefix(input.size() - available_in);
    window.finish(window.room() - available_out);
    if (result == BROTLI_DECODER_RESULT_ERROR) {
      std::string_view reason = BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state_));
      while (reason.starts_with('_')) reason.remove_prefix(1);
      return invalid_data("br", reason);
    }
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      ended_ = true;
      // Input left over in the same call that finished the stream lies beyond the stream's end.
      if (!input.empty()) return data_after_end("br");
    }
    return {};
  }

  bool has_output() const override { return state_ && BrotliDecoderHasMoreOutput(state_); }
  bool complete() const override { return ended_; }

 private:
  BrotliDecoderState* state_;
  bool ended_ = false;
};

// One or more frames (skippable frames included).
class ZstdStage : public ContentDecoder::Stage {
 public:
  ZstdStage() : stream_(ZSTD_createDStream()) {}
  ~ZstdStage() override { ZSTD_freeDStream(stream_); }

  Status decode(std::string_view& input, std::string& out, std::size_t room) override {
    if (!stream_) return ErrorValue("insufficient memory");
    OutputWindow window(out, room);
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    ZSTD_outBuffer output{window.data(), window.room(), 0};
    std::size_t result = ZSTD_decompressStream(stream_, &output, &in);
    input.remove_prefix(in.pos);
    window.finish(output.pos);
    if (ZSTD_isError(result)) return invalid_data("zstd", ZSTD_getErrorName(result));
    frame_ended_ = result == 0;  // the frame is decoded and all of it handed out
    // A filled buffer before the frame ends may mean more output is pending, so pull calls again
    // without new input. A following frame resets frame_ended_ to false.
    more_output_ = !frame_ended_ && output.pos == output.size;
    return {};
  }

  bool has_output() const override { return more_output_; }
  bool complete() const override { return frame_ended_; }

 private:
  ZSTD_DStream* stream_;
  bool frame_ended_ = false;
  bool more_output_ = false;
};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // The sizes are compared first, so strncasecmp only ever sees views of equal length.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The stage that undoes `coding`; nullptr for identity.
Result<std::unique_ptr<ContentDecoder::Stage>> stage_for(std::string_view coding) {
  // Identity yields an empty pointer, which for_codings skips without counting toward max_codings.
  if (equals_ignoring_case(coding, "identity")) return std::unique_ptr<ContentDecoder::Stage>();
  if (equals_ignoring_case(coding, "gzip") || equals_ignoring_case(coding, "x-gzip"))
    return std::unique_ptr<ContentDecoder::Stage>(std::make_unique<ZlibStage>(true));
  if (equals_ignoring_case(coding, "deflate"))
    return std::unique_ptr<ContentDecoder::Stage>(std::make_unique<ZlibStage>(false));
  if (equals_ignoring_case(coding, "br"))
    return std::unique_ptr<ContentDecoder::Stage>(std::make_unique<BrotliStage>());
  if (equals_ignoring_case(coding, "zstd"))
    return std::unique_ptr<ContentDecoder::Stage>(std::make_unique<ZstdStage>());
  return ErrorValue("the response body has an unknown content coding \"" + std::string(coding) +
                    "\"");
}

}  // namespace

// A stage and the input it has not used yet.
struct ContentDecoder::Link {
  std::unique_ptr<Stage> stage;
  std::string input;
  std::size_t used = 0;

  std::string_view unused() const { return std::string_view(input).substr(used); }
  void drop_used() {
    input.erase(0, used);
    used = 0;
  }
};

ContentDecoder::ContentDecoder(std::vector<Link> links) : links_(std::move(links)) {}
ContentDecoder::~ContentDecoder() = default;

Result<std::unique_ptr<ContentDecoder>> ContentDecoder::for_codings(
    const std::vector<std::string_view>& content_encoding_values) {
  std::vector<Link> links;
  for (std::string_view list : content_encoding_values) {
    for (;;) {
      std::size_t comma = list.find(',');
      // One header value may list several codings separated by commas. Blanks around each coding
      // are trimmed, and empty entries, as in "gzip, ,br", are ignored.
      std::string_view coding = trim(list.substr(0, comma));
      if (!coding.empty()) {
        auto stage = stage_for(coding);
        if (!stage) return stage.error();
        if (*stage) {
          // The check runs before the push, so a sixth real coding fails while five are accepted.
          if (links.size() == max_codings) {
            return ErrorValue("the response body has more than " + std::to_string(max_codings) +
                              " content codings");
          }
          links.push_back(Link{std::move(*stage), {}, 0});
        }
      }
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  // When nothing but identity or empty entries was named, the result is nullptr and the body needs
  // no decoding.
  if (links.empty()) return std::unique_ptr<ContentDecoder>();
  // The header lists codings in the order they were applied. "gzip, br" means br was applied last,
  // so the links become br then gzip.
  std::reverse(links.begin(), links.end());
  return std::unique_ptr<ContentDecoder>(new ContentDecoder(std::move(links)));
}

void ContentDecoder::add_input(std::string_view data) {
  // Bytes already consumed are erased before appending, so the first link holds only undecoded
  // body.
  links_.front().drop_used();
  links_.front().input.append(data);
}

void ContentDecoder::end_input() { input_ended_ = true; }

// Fills out up to limit from link index. It decodes the link's pending input and, when the stage
// is stuck, refills that input from the previous link. The recursion stops at link 0, whose input
// comes only from add_input.
Status ContentDecoder::pull(std::size_t index, std::string& out, std::size_t limit) {
  Link& link = links_[index];
  while (out.size() < limit) {
    std::string_view input = link.unused();
    // decode also runs with empty input while the stage holds back output, so that held bytes
    // drain.
    if (!input.empty() || link.stage->has_output()) {
      std::size_t offered = input.size();
      std::size_t had = out.size();
      if (Status decoded = link.stage->decode(input, out, limit - out.size()); !decoded)
        return decoded;
      link.used += offered - input.size();
      // Any progress, in input consumed or output produced, loops again. No progress means the
      // stage is starved.
      if (input.size() != offered || out.size() != had) continue;
    }
    // The stage needs more input: from the stage before it, or from the body.
    if (index == 0) return {};
    link.drop_used();
    std::size_t had = link.input.size();
    // The previous link's output goes straight into this link's input buffer, at most
    // stage_input_size bytes more per refill. A high compression ratio upstream therefore cannot
    // grow the buffer without bound.
    if (Status pulled = pull(index - 1, link.input, had + stage_input_size); !pulled) return pulled;
    // If the previous link produced nothing, the chain needs more body, so pull returns what it
    // has.
    if (link.input.size() == had) return {};
  }
  return {};
}

Result<std::string> ContentDecoder::take(std::size_t limit) {
  if (failure_) return *failure_;
  std::string out;
  Status decoded = pull(links_.size() - 1, out, limit);
  // Completeness is checked only when a call yields nothing after end_input. A stage short of its
  // stream's end then means the body was cut short.
  if (decoded && out.empty() && input_ended_) {
    for (const Link& link : links_) {
      if (!link.stage->complete()) {
        decoded = ErrorValue("the response body ends before its compressed stream does");
        break;
      }
    }
  }
  if (!decoded) {
    // The error is kept, so every later take fails the same way without decoding.
    failure_ = decoded.error();
    return *failure_;
  }
  return out;
}

}  // namespace velmor
