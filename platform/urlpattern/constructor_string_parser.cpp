#include "platform/urlpattern/constructor_string_parser.hpp"

#include <vector>

#include "platform/urlpattern/canonicalize.hpp"
#include "platform/urlpattern/code_points.hpp"
#include "platform/urlpattern/component.hpp"
#include "platform/urlpattern/tokenizer.hpp"

namespace velmor::urlpattern_detail {

namespace {

// init is the start, before any protocol has been found. done ends the walk.
enum class State {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done
};

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
      : input_(std::move(input)), tokens_(std::move(tokens)) {}

  // Each pass examines one token. token_increment_ is reset to 1 so the index advances, unless
  // change_state or rewind has already placed the index and set it to 0.
  Result<UrlPatternInit> run() {
    while (token_index_ < tokens_.size()) {
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::end) {
        // With no ':' found, the input is relative. It is re-read from the first token as a
        // pathname, or as a search or hash when it starts with '?' or '#'. For example "/a?b"
        // restarts at '/' in the pathname state and then finds "?b" as the search.
        if (state_ == State::init) {
          rewind();
          if (is_hash_prefix())
            change_state(State::hash, 1);
          else if (is_search_prefix())
            change_state(State::search, 1);
          else
            change_state(State::pathname, 0);
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::authority) {
          rewind_and_set_state(State::hostname);
          token_index_ += token_increment_;
          continue;
        }
        // Any other state stores its pending component, which runs up to the end token.
        change_state(State::done, 0);
        break;
      }
      if (is_group_open()) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      // Inside a group every token belongs to the current component. Only a group close lowers the
      // depth, and it then still goes through the state switch.
      if (group_depth_ > 0) {
        if (is_group_close()) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      switch (state_) {
        case State::init:
          // The first ':' outside a group means the input begins with a protocol. Rewinding
          // re-reads it in the protocol state, which stops at that same ':'.
          if (is_non_special(token_index_, U":")) rewind_and_set_state(State::protocol);
          break;
        case State::protocol:
          if (is_non_special(token_index_, U":")) {
            // A failure to compile or match the protocol pattern aborts the whole parse.
            if (Status s = compute_protocol_matches_special_scheme(); !s) return s.error();
            State next_state = State::pathname;
            // A skip of 1 passes the ':', and a skip of 3 passes "://".
            std::size_t skip = 1;
            if (next_is_authority_slashes()) {
              next_state = State::authority;
              skip = 3;
            } else if (protocol_matches_special_scheme_) {
              next_state = State::authority;
            }
            change_state(next_state, skip);
          }
          break;
        case State::authority:
          // An '@' means userinfo comes before the host, so the authority is re-read from its
          // start as a username.
          if (is_non_special(token_index_, U"@")) {
            rewind_and_set_state(State::username);
          } else if (is_non_special(token_index_, U"/") || is_search_prefix() || is_hash_prefix()) {
            rewind_and_set_state(State::hostname);
          }
          break;
        case State::username:
          if (is_non_special(token_index_, U":"))
            change_state(State::password, 1);
          else if (is_non_special(token_index_, U"@"))
            change_state(State::hostname, 1);
          break;
        case State::password:
          if (is_non_special(token_index_, U"@")) change_state(State::hostname, 1);
          break;
        case State::hostname:
          // Brackets track an IPv6 literal so that its colons do not end the hostname. In
          // "[::1]:80" only the ':' after ']' moves to the port.
          if (is_non_special(token_index_, U"[")) {
            ++ipv6_bracket_depth_;
          } else if (is_non_special(token_index_, U"]")) {
            --ipv6_bracket_depth_;
          } else if (is_non_special(token_index_, U":") && ipv6_bracket_depth_ == 0) {
            change_state(State::port, 1);
          } else if (is_non_special(token_index_, U"/")) {
            // A skip of 0 keeps the '/' as the first character of the pathname.
            change_state(State::pathname, 0);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else if (is_hash_prefix()) {
            change_state(State::hash, 1);
          }
          break;
        case State::port:
          if (is_non_special(token_index_, U"/"))
            change_state(State::pathname, 0);
          else if (is_search_prefix())
            change_state(State::search, 1);
          else if (is_hash_prefix())
            change_state(State::hash, 1);
          break;
        case State::pathname:
          if (is_search_prefix())
            change_state(State::search, 1);
          else if (is_hash_prefix())
            change_state(State::hash, 1);
          break;
        case State::search:
          if (is_hash_prefix()) change_state(State::hash, 1);
          break;
        case State::hash:
        case State::done:
          break;
      }
      token_index_ += token_increment_;
    }
    // A hostname given without a port gets an empty port instead of leaving the field absent.
    if (result_.hostname && !result_.port) result_.port = std::string();
    return std::move(result_);
  }

 private:
  // Maps a component state to the UrlPatternInit field it fills. init, authority and done have no
  // field.
  std::optional<std::string>* field(State state) {
    switch (state) {
      case State::protocol:
        return &result_.protocol;
      case State::username:
        return &result_.username;
      case State::password:
        return &result_.password;
      case State::hostname:
        return &result_.hostname;
      case State::port:
        return &result_.port;
      case State::pathname:
        return &result_.pathname;
      case State::search:
        return &result_.search;
      case State::hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  // Closes the component of the current state, fills in skipped fields, then opens the next
  // component after the delimiter.
  void change_state(State new_state, std::size_t skip) {
    if (auto* f = field(state_)) *f = make_component_string();
    // Leaving init stores nothing, and the final move to done needs no defaults.
    if (state_ != State::init && new_state != State::done) {
      const bool before_hostname = state_ == State::protocol || state_ == State::authority ||
                                   state_ == State::username || state_ == State::password;
      const bool before_pathname =
          before_hostname || state_ == State::hostname || state_ == State::port;
      if (before_hostname &&
          (new_state == State::port || new_state == State::pathname || new_state == State::search ||
           new_state == State::hash) &&
          !result_.hostname) {
        result_.hostname = std::string();
      }
      if (before_pathname && (new_state == State::search || new_state == State::hash) &&
          !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if ((before_pathname || state_ == State::pathname) && new_state == State::hash &&
          !result_.search) {
        result_.search = std::string();
      }
    }
    state_ = new_state;
    token_index_ += skip;
    // component_start_ is the first token after the skipped delimiters. token_increment_ is 0
    // because the index has already moved.
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  // Returns to the first token of the current component so it can be read again under another
  // state.
  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // An index past the end yields the last token, so lookaheads such as token_index_ + 2 stay in
  // bounds.
  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  // Only literal character tokens act as delimiters. A token of another type with the same text,
  // such as a modifier, does not.
  bool is_non_special(std::size_t index, std::u32string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != to_utf8(value)) return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_character ||
           token.type == TokenType::invalid_character;
  }

  bool next_is_authority_slashes() const {
    return is_non_special(token_index_ + 1, U"/") && is_non_special(token_index_ + 2, U"/");
  }

  // A '?' token of another type still starts a search unless it follows a name, regexp, group
  // close or asterisk, which it would modify. At index 0 nothing precedes it, so it counts as a
  // search prefix.
  bool is_search_prefix() const {
    if (is_non_special(token_index_, U"?")) return true;
    if (tokens_[token_index_].value != "?") return false;
    if (token_index_ == 0) return true;
    const TokenType previous = safe_token(token_index_ - 1).type;
    return !(previous == TokenType::name || previous == TokenType::regexp ||
             previous == TokenType::close || previous == TokenType::asterisk);
  }

  bool is_hash_prefix() const { return is_non_special(token_index_, U"#"); }
  bool is_group_open() const { return tokens_[token_index_].type == TokenType::open; }
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::close; }

  // Token indexes are code-point offsets into input_. The current token is excluded from the text.
  std::string make_component_string() const {
    const std::size_t start = safe_token(component_start_).index;
    const std::size_t end = tokens_[token_index_].index;
    return to_utf8(std::u32string_view(input_).substr(start, end - start));
  }

  // Compiles the protocol text with the protocol canonicalizer and default options, then records
  // whether it matches any special scheme.
  Status compute_protocol_matches_special_scheme() {
    auto protocol =
        compile_component(make_component_string(), canonicalize_protocol, default_options());
    if (!protocol) return protocol.error();
    auto special = matches_special_scheme(*protocol);
    if (!special) return special.error();
    protocol_matches_special_scheme_ = *special;
    return {};
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  // Token index where the current component's text begins.
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  // 1 advances past the current token. 0 is used when a state change or rewind has already placed
  // the index.
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  // Depth of '[' within the hostname. A ':' ends the hostname only at depth 0.
  long ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::init;
};

}  // namespace

Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
  std::u32string code_points = to_code_points(input);
  // Lenient tokenizing turns bad characters into invalid_character tokens, which is_non_special
  // still accepts as delimiters.
  auto tokens = tokenize(code_points, TokenizePolicy::lenient);
  if (!tokens) return tokens.error();
  return ConstructorStringParser(std::move(code_points), std::move(*tokens)).run();
}

}  // namespace velmor::urlpattern_detail
