// The basic URL parser. States appear in the standard's order and under its names.

#include <algorithm>

#include "platform/url/code_points.hpp"
#include "platform/url/url.hpp"

namespace velmor {

namespace {

using State = UrlParserState;

// Sentinel that c() returns outside the input. It lies above the largest Unicode code point, so it
// cannot be mistaken for input text.
constexpr char32_t kEof = 0xFFFFFFFF;

bool includes_credentials(const UrlRecord& url) {
  return !url.username.empty() || !url.password.empty();
}

bool is_windows_drive_letter(std::u32string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == U':' || s[1] == U'|');
}

// Checks stored UTF-8 segments, which the path state has already normalized, so only ':' counts
// here, unlike the '|' accepted above.
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::u32string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == U'/' || s[2] == U'\\' || s[2] == U'?' || s[2] == U'#';
}

bool equals_ascii_case_insensitive(std::u32string_view a, std::u32string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char32_t x, char32_t y) { return ascii_lower(x) == ascii_lower(y); });
}

bool is_single_dot_segment(std::u32string_view s) {
  // The comparison ignores case, so "%2E" and "%2e" both count as ".". The path buffer keeps a
  // literal '%' unencoded, so typed escapes reach this test.
  return s == U"." || equals_ascii_case_insensitive(s, U"%2e");
}

bool is_double_dot_segment(std::u32string_view s) {
  return s == U".." || equals_ascii_case_insensitive(s, U".%2e") ||
         equals_ascii_case_insensitive(s, U"%2e.") || equals_ascii_case_insensitive(s, U"%2e%2e");
}

// Works on bytes: every value up to 0x20 (C0 controls and space) counts.
bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// A file URL whose path is a lone drive letter such as "C:" keeps it, so ".." cannot climb above
// the drive. An empty path is left unchanged.
void shorten_path(UrlRecord& url) {
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path.front())) {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

void copy_authority(UrlRecord& url, const UrlRecord& base) {
  url.username = base.username;
  url.password = base.password;
  url.host = base.host;
  url.port = base.port;
}

void copy_path(UrlRecord& url, const UrlRecord& base) {
  url.has_opaque_path = base.has_opaque_path;
  url.opaque_path = base.opaque_path;
  url.path = base.path;
}

// What a state asks of the state machine after one run.
enum class Step { next, stop };
using StepResult = Result<Step>;

// The error text is the validation error's name, which callers may show or match.
ErrorValue failure(const char* validation_error) { return ErrorValue(validation_error); }

// Runs one parse as a state machine over decoded code points. url_ refers to the caller's record,
// which is written in place. buffer_ carries text that has been collected but not yet stored, from
// one step to the next.
class BasicUrlParser {
 public:
  BasicUrlParser(std::u32string input, const UrlRecord* base, UrlRecord& url,
                 std::optional<State> state_override)
      : input_(std::move(input)),
        base_(base),
        url_(url),
        state_override_(state_override),
        state_(state_override.value_or(State::scheme_start)) {}

  // Each step runs the current state on c(); the loop then advances the pointer. A state that must
  // re-read the current code point decrements the pointer first. The EOF position (pointer equal
  // to the size) is processed exactly once, after which the loop ends. Step::stop ends early with
  // success and is used by overrides.
  Status run() {
    for (;;) {
      StepResult step = run_state();
      if (!step) return step.error();
      if (*step == Step::stop) return {};
      if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) return {};
      ++pointer_;
    }
  }

 private:
  char32_t c() const {
    return pointer_ >= 0 && pointer_ < static_cast<std::ptrdiff_t>(input_.size())
               ? input_[static_cast<std::size_t>(pointer_)]
               : kEof;
  }
  // Excludes the current code point; empty at or past the end.
  std::u32string_view remaining() const {
    const auto start = static_cast<std::size_t>(pointer_ + 1);
    return start < input_.size() ? std::u32string_view(input_).substr(start)
                                 : std::u32string_view();
  }
  // Includes the current code point, as needed by the drive-letter tests.
  std::u32string_view from_pointer() const {
    const auto start = static_cast<std::size_t>(pointer_);
    return start < input_.size() ? std::u32string_view(input_).substr(start)
                                 : std::u32string_view();
  }
  bool remaining_starts_with(char32_t expected) const {
    const std::u32string_view rest = remaining();
    return !rest.empty() && rest.front() == expected;
  }
  bool overridden() const { return state_override_.has_value(); }
  bool special() const { return url_.is_special(); }
  // EOF, "/", "?", "#", or "\" for special URLs: the end of an authority part.
  bool at_authority_end() const {
    const char32_t ch = c();
    return ch == kEof || ch == U'/' || ch == U'?' || ch == U'#' || (special() && ch == U'\\');
  }

  // Host-parses the buffer into the URL's host and empties the buffer.
  Status take_host_from_buffer() {
    // Non-special schemes get an opaque host. On failure the error is returned and the buffer is
    // left as it was.
    Result<std::string> host = parse_host(to_utf8(buffer_), !special());
    if (!host) return host.error();
    url_.host = std::move(*host);
    buffer_.clear();
    return {};
  }

  StepResult run_state() {
    switch (state_) {
      case State::scheme_start:
        return scheme_start_state();
      case State::scheme:
        return scheme_state();
      case State::no_scheme:
        return no_scheme_state();
      case State::special_relative_or_authority:
        return special_relative_or_authority_state();
      case State::path_or_authority:
        return path_or_authority_state();
      case State::relative:
        return relative_state();
      case State::relative_slash:
        return relative_slash_state();
      case State::special_authority_slashes:
        return special_authority_slashes_state();
      case State::special_authority_ignore_slashes:
        return special_authority_ignore_slashes_state();
      case State::authority:
        return authority_state();
      case State::host:
      case State::hostname:
        return host_state();
      case State::port:
        return port_state();
      case State::file:
        return file_state();
      case State::file_slash:
        return file_slash_state();
      case State::file_host:
        return file_host_state();
      case State::path_start:
        return path_start_state();
      case State::path:
        return path_state();
      case State::opaque_path:
        return opaque_path_state();
      case State::query:
        return query_state();
      case State::fragment:
        return fragment_state();
    }
    // Reachable only if state_ holds a value outside the enumeration.
    return failure("invalid-state");
  }

  // scheme start state
  StepResult scheme_start_state() {
    if (is_ascii_alpha(c())) {
      buffer_.push_back(ascii_lower(c()));
      state_ = State::scheme;
    } else if (!overridden()) {
      state_ = State::no_scheme;
      // Stepping back makes the no-scheme state see the same first code point after the loop's
      // increment.
      --pointer_;
    } else {
      return failure("invalid-scheme");
    }
    return Step::next;
  }

  // scheme state
  StepResult scheme_state() {
    const char32_t ch = c();
    if (is_ascii_alphanumeric(ch) || ch == U'+' || ch == U'-' || ch == U'.') {
      buffer_.push_back(ascii_lower(ch));
      return Step::next;
    }
    if (ch != U':') {
      // Under an override the whole input must be a valid scheme, so a stray character fails
      // instead of falling back.
      if (overridden()) return failure("invalid-scheme");
      buffer_.clear();
      state_ = State::no_scheme;
      // Discards the partial scheme and re-reads the input from the start; the loop's increment
      // brings the pointer to 0.
      pointer_ = -1;  // start over from the first code point
      return Step::next;
    }
    std::string scheme = to_utf8(buffer_);
    if (overridden()) {
      // Each of these cases ends the override successfully without changing the scheme: switching
      // between special and non-special, moving to "file" while credentials or a port exist, or
      // leaving "file" while the host is empty.
      if (special() && !is_special_scheme(scheme)) return Step::stop;
      if (!special() && is_special_scheme(scheme)) return Step::stop;
      if ((includes_credentials(url_) || url_.port) && scheme == "file") return Step::stop;
      if (url_.scheme == "file" && url_.host && url_.host->empty()) return Step::stop;
    }
    url_.scheme = std::move(scheme);
    if (overridden()) {
      if (url_.port && url_.port == default_port(url_.scheme)) url_.port.reset();
      return Step::stop;
    }
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = State::file;
    } else if (special() && base_ != nullptr && base_->scheme == url_.scheme) {
      state_ = State::special_relative_or_authority;
    } else if (special()) {
      state_ = State::special_authority_slashes;
    } else if (remaining_starts_with(U'/')) {
      state_ = State::path_or_authority;
      ++pointer_;
    } else {
      // Any other non-special URL, such as "mailto:x", gets an opaque path that is filled code
      // point by code point.
      url_.has_opaque_path = true;
      url_.opaque_path.clear();
      url_.path.clear();
      state_ = State::opaque_path;
    }
    return Step::next;
  }

  // no scheme state
  StepResult no_scheme_state() {
    // Without a scheme, a base is required. A base with an opaque path can only take a
    // fragment-only input.
    if (base_ == nullptr || (base_->has_opaque_path && c() != U'#')) {
      return failure("missing-scheme-non-relative-URL");
    }
    // Example: "#f" against such a base copies everything except the fragment, which is then
    // rebuilt from the input.
    if (base_->has_opaque_path && c() == U'#') {
      url_.scheme = base_->scheme;
      copy_path(url_, *base_);
      url_.query = base_->query;
      url_.fragment.emplace();
      state_ = State::fragment;
    } else if (base_->scheme != "file") {
      state_ = State::relative;
      --pointer_;
    } else {
      state_ = State::file;
      --pointer_;
    }
    return Step::next;
  }

  // special relative or authority state
  StepResult special_relative_or_authority_state() {
    // Two slashes lead to an authority. Anything else is resolved against the base, with the
    // current code point re-read.
    if (c() == U'/' && remaining_starts_with(U'/')) {
      state_ = State::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      state_ = State::relative;
      --pointer_;
    }
    return Step::next;
  }

  // path or authority state
  StepResult path_or_authority_state() {
    if (c() == U'/') {
      state_ = State::authority;
    } else {
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  // relative state
  StepResult relative_state() {
    if (base_ == nullptr) return failure("missing-scheme-non-relative-URL");  // only as an override
    url_.scheme = base_->scheme;
    if (c() == U'/' || (special() && c() == U'\\')) {
      state_ = State::relative_slash;
    } else {
      // Everything is inherited first; the branches below then replace the part the input starts.
      copy_authority(url_, *base_);
      copy_path(url_, *base_);
      url_.query = base_->query;
      if (c() == U'?') {
        url_.query.emplace();
        state_ = State::query;
      } else if (c() == U'#') {
        // The base's query is kept; only the fragment is new.
        url_.fragment.emplace();
        state_ = State::fragment;
      } else if (c() != kEof) {
        url_.query.reset();
        shorten_path(url_);
        state_ = State::path;
        --pointer_;
      }
    }
    return Step::next;
  }

  // relative slash state
  StepResult relative_slash_state() {
    if (base_ == nullptr) return failure("missing-scheme-non-relative-URL");  // only as an override
    // For special URLs a backslash counts as a slash.
    if (special() && (c() == U'/' || c() == U'\\')) {
      state_ = State::special_authority_ignore_slashes;
    } else if (c() == U'/') {
      state_ = State::authority;
    } else {
      // Example: "/x" keeps the base's authority, and the path is built from scratch as [x].
      copy_authority(url_, *base_);
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  // special authority slashes state
  StepResult special_authority_slashes_state() {
    // Both branches lead to the same state; they differ only in whether "//" is consumed here or
    // re-read there.
    if (c() == U'/' && remaining_starts_with(U'/')) {
      state_ = State::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      state_ = State::special_authority_ignore_slashes;
      --pointer_;
    }
    return Step::next;
  }

  // special authority ignore slashes state
  StepResult special_authority_ignore_slashes_state() {
    // Skips any run of slashes and backslashes before the authority.
    if (c() != U'/' && c() != U'\\') {
      state_ = State::authority;
      --pointer_;
    }
    return Step::next;
  }

  // authority state
  StepResult authority_state() {
    if (c() == U'@') {
      // Every '@' after the first is kept as "%40". Example: "user:pa@ss@host" gives username
      // "user" and password "pa%40ss". '%' is not in the userinfo set, so the escape survives.
      if (at_sign_seen_) buffer_.insert(0, U"%40");
      at_sign_seen_ = true;
      for (const char32_t code_point : buffer_) {
        // Only the first ':' after the last '@' splits username from password; later colons are
        // encoded into the password.
        if (code_point == U':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        std::string& target = password_token_seen_ ? url_.password : url_.username;
        url_detail::append_percent_encoded(target, code_point, PercentEncodeSet::userinfo);
      }
      buffer_.clear();
    } else if (at_authority_end()) {
      if (at_sign_seen_ && buffer_.empty()) return failure("host-missing");
      // Rewinds to just before the buffered text, so the host state re-reads it. For a buffer
      // "host" seen at pointer p, the pointer goes to p-5, and the loop's increment lands on p-4,
      // the 'h'.
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::host;
    } else {
      buffer_.push_back(c());
    }
    return Step::next;
  }

  // host state and hostname state
  StepResult host_state() {
    if (overridden() && url_.scheme == "file") {
      --pointer_;
      state_ = State::file_host;
    } else if (c() == U':' && !inside_brackets_) {
      if (buffer_.empty()) return failure("host-missing");
      // The hostname override sets only the host, so a trailing port is an error.
      if (state_override_ == State::hostname) return failure("port-invalid");
      if (Status parsed = take_host_from_buffer(); !parsed) return parsed.error();
      state_ = State::port;
    } else if (at_authority_end()) {
      // The terminator is left for the path start state to read.
      --pointer_;
      if (special() && buffer_.empty()) return failure("host-missing");
      if (overridden() && buffer_.empty() && (includes_credentials(url_) || url_.port)) {
        return failure("host-missing");
      }
      if (Status parsed = take_host_from_buffer(); !parsed) return parsed.error();
      state_ = State::path_start;
      // Host overrides end once the host is stored.
      if (overridden()) return Step::stop;
    } else {
      if (c() == U'[') inside_brackets_ = true;
      if (c() == U']') inside_brackets_ = false;
      buffer_.push_back(c());
    }
    return Step::next;
  }

  // port state
  StepResult port_state() {
    if (is_ascii_digit(c())) {
      buffer_.push_back(c());
    } else if (at_authority_end() || overridden()) {
      if (!buffer_.empty()) {
        std::uint32_t port = 0;
        for (const char32_t digit : buffer_) {
          // Checking after every digit keeps the value at most 65535*10+9, so the 32-bit sum
          // cannot wrap. Example: "99999" fails once the fifth digit gives 99999.
          port = port * 10 + (digit - U'0');
          if (port > 0xFFFF) return failure("port-out-of-range");
        }
        const auto port16 = static_cast<std::uint16_t>(port);
        if (port16 == default_port(url_.scheme)) {
          url_.port.reset();
        } else {
          url_.port = port16;
        }
        buffer_.clear();
        if (overridden()) return Step::stop;
      }
      // Under an override, any non-digit ends the port. Without digits before it, as in setting
      // "x", the override fails.
      if (overridden()) return failure("port-invalid");
      state_ = State::path_start;
      --pointer_;
    } else {
      return failure("port-invalid");
    }
    return Step::next;
  }

  // file state
  StepResult file_state() {
    url_.scheme = "file";
    // File URLs always get a host, empty by default, so they serialize with "//".
    url_.host.emplace();
    if (c() == U'/' || c() == U'\\') {
      state_ = State::file_slash;
    } else if (base_ != nullptr && base_->scheme == "file") {
      url_.host = base_->host;
      copy_path(url_, *base_);
      url_.query = base_->query;
      if (c() == U'?') {
        url_.query.emplace();
        state_ = State::query;
      } else if (c() == U'#') {
        url_.fragment.emplace();
        state_ = State::fragment;
      } else if (c() != kEof) {
        url_.query.reset();
        // A path that starts with a drive letter, as in "C:/x", discards the base path instead of
        // just its last segment.
        if (!starts_with_windows_drive_letter(from_pointer())) {
          shorten_path(url_);
        } else {
          url_.path.clear();
        }
        state_ = State::path;
        --pointer_;
      }
    } else {
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  // file slash state
  StepResult file_slash_state() {
    if (c() == U'/' || c() == U'\\') {
      state_ = State::file_host;
    } else {
      if (base_ != nullptr && base_->scheme == "file") {
        url_.host = base_->host;
        if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
            is_normalized_windows_drive_letter(base_->path.front())) {
          url_.path.push_back(base_->path.front());
        }
      }
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  // file host state
  StepResult file_host_state() {
    const char32_t ch = c();
    if (ch != kEof && ch != U'/' && ch != U'\\' && ch != U'?' && ch != U'#') {
      buffer_.push_back(ch);
      return Step::next;
    }
    --pointer_;
    if (!overridden() && is_windows_drive_letter(buffer_)) {
      // The buffer is kept: the path state takes it as the first segment.
      state_ = State::path;
    } else if (buffer_.empty()) {
      url_.host.emplace();
      if (overridden()) return Step::stop;
      state_ = State::path_start;
    } else {
      Result<std::string> host = parse_host(to_utf8(buffer_), !special());
      if (!host) return host.error();
      // The host "localhost" is stored as the empty host.
      if (*host == "localhost") host->clear();
      url_.host = std::move(*host);
      if (overridden()) return Step::stop;
      buffer_.clear();
      state_ = State::path_start;
    }
    return Step::next;
  }

  // path start state
  StepResult path_start_state() {
    if (special()) {
      state_ = State::path;
      // Special URLs consume one leading slash or backslash here.
      if (c() != U'/' && c() != U'\\') --pointer_;
    } else if (!overridden() && c() == U'?') {
      url_.query.emplace();
      state_ = State::query;
    } else if (!overridden() && c() == U'#') {
      url_.fragment.emplace();
      state_ = State::fragment;
    } else if (c() != kEof) {
      state_ = State::path;
      // A leading '/' is consumed; any other code point is re-read as the start of a segment.
      if (c() != U'/') --pointer_;
    } else if (overridden() && !url_.host) {
      url_.path.emplace_back();
    }
    return Step::next;
  }

  // path state
  StepResult path_state() {
    const char32_t ch = c();
    const bool slash = ch == U'/' || (special() && ch == U'\\');
    // A segment ends at EOF or a slash, and also at '?' or '#' outside overrides, where those
    // characters belong to the path.
    if (ch == kEof || slash || (!overridden() && (ch == U'?' || ch == U'#'))) {
      if (is_double_dot_segment(buffer_)) {
        shorten_path(url_);
        // If no slash follows, an empty segment keeps the trailing slash. Example: "/a/b/.." gives
        // [a], then [a, ""], which serializes as "/a/".
        if (!slash) url_.path.emplace_back();
      } else if (is_single_dot_segment(buffer_) && !slash) {
        // A final "." adds an empty segment; a "." followed by a slash adds nothing.
        url_.path.emplace_back();
      } else if (!is_single_dot_segment(buffer_)) {
        if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
          // Example: a first segment "C|" in a file URL is stored as "C:".
          buffer_[1] = U':';
        }
        url_.path.push_back(to_utf8(buffer_));
      }
      buffer_.clear();
      if (ch == U'?') {
        url_.query.emplace();
        state_ = State::query;
      }
      if (ch == U'#') {
        url_.fragment.emplace();
        state_ = State::fragment;
      }
    } else {
      // Each code point is encoded as it arrives, so the buffer holds only ASCII when the
      // dot-segment tests run.
      std::string encoded;
      url_detail::append_percent_encoded(encoded, ch, PercentEncodeSet::path);
      buffer_.append(encoded.begin(), encoded.end());
    }
    return Step::next;
  }

  // opaque path state
  StepResult opaque_path_state() {
    const char32_t ch = c();
    if (ch == U'?') {
      url_.query.emplace();
      state_ = State::query;
    } else if (ch == U'#') {
      url_.fragment.emplace();
      state_ = State::fragment;
    } else if (ch == U' ') {
      // A space before '?' or '#' becomes "%20"; other spaces are stored as they are.
      if (remaining_starts_with(U'?') || remaining_starts_with(U'#')) {
        url_.opaque_path += "%20";
      } else {
        url_.opaque_path.push_back(' ');
      }
    } else if (ch != kEof) {
      // Only the C0 control set applies to an opaque path, so characters such as '<' or '"' stay
      // literal.
      url_detail::append_percent_encoded(url_.opaque_path, ch, PercentEncodeSet::c0_control);
    }
    return Step::next;
  }

  // query state
  StepResult query_state() {
    const char32_t ch = c();
    // Under an override a '#' is ordinary query content.
    if ((!overridden() && ch == U'#') || ch == kEof) {
      // Special schemes also encode the apostrophe.
      const PercentEncodeSet query_set =
          special() ? PercentEncodeSet::special_query : PercentEncodeSet::query;
      // Creates the query if the record has none, as when an override runs on a URL without one.
      std::string& query = url_.query ? *url_.query : url_.query.emplace();
      for (const char32_t code_point : buffer_) {
        url_detail::append_percent_encoded(query, code_point, query_set);
      }
      buffer_.clear();
      if (ch == U'#') {
        url_.fragment.emplace();
        state_ = State::fragment;
      }
    } else {
      buffer_.push_back(ch);
    }
    return Step::next;
  }

  // fragment state
  StepResult fragment_state() {
    if (c() != kEof) {
      // The fragment is encoded code point by code point, with no buffering.
      std::string& fragment = url_.fragment ? *url_.fragment : url_.fragment.emplace();
      url_detail::append_percent_encoded(fragment, c(), PercentEncodeSet::fragment);
    }
    return Step::next;
  }

  std::u32string input_;
  const UrlRecord* base_;
  UrlRecord& url_;
  std::optional<State> state_override_;
  State state_;
  // Holds raw code points for scheme, authority, host, port and query text, and already-encoded
  // text for path segments.
  std::u32string buffer_;
  // These flags persist across the authority and host steps of one parse.
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  // Signed because states step back before the loop's increment, and the scheme restart sets it to
  // -1.
  std::ptrdiff_t pointer_ = 0;
};

// Decodes `input` and removes every ASCII tab or newline.
std::u32string prepare_input(std::string_view input) {
  std::u32string code_points = decode_utf8(input);
  // Runs after trimming; these characters are removed anywhere in the input, not only at the ends.
  std::erase_if(code_points, [](char32_t c) { return c == U'\t' || c == U'\n' || c == U'\r'; });
  return code_points;
}

}  // namespace

// Trimming applies only to full parses; overrides get their input untrimmed.
Result<UrlRecord> basic_url_parse(std::string_view input, const UrlRecord* base) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  UrlRecord url;
  BasicUrlParser parser(prepare_input(input), base, url, std::nullopt);
  Status status = parser.run();
  if (!status) return status.error();
  return url;
}

Status basic_url_parse_with_override(std::string_view input, UrlRecord& url,
                                     UrlParserState state_override) {
  // Overrides never have a base, so reaching the relative states fails.
  BasicUrlParser parser(prepare_input(input), nullptr, url, state_override);
  return parser.run();
}

}  // namespace velmor
