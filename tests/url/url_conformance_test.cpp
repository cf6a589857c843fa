// Runs the web-platform-tests URL data (urltestdata.json, toascii.json) through the parser.
// Cases that still fail are listed in expected_failures.txt; a listed case that passes fails too.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "tests/url/url_test_support.hpp"

namespace velmor {
namespace {

using url_test::load_conformance_json;
using url_test::url_getters;
using url_test::UrlGetters;

// Case key -> reason, from the checked-in list ("<JSON key><TAB># reason" per line).
std::map<std::string, std::string> load_expected_failures() {
  std::map<std::string, std::string> listed;
  std::ifstream in(URL_EXPECTED_FAILURES);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    listed[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
  }
  return listed;
}

std::string case_key(const JsonValue& parts) {
  return parts.dump(-1, ' ', true, JsonValue::error_handler_t::replace);
}

class Tally {
 public:
  explicit Tally(std::string name) : name_(std::move(name)), listed_(load_expected_failures()) {}

  void record(const std::string& key, bool passed, const std::string& detail) {
    ++total_;
    const bool is_listed = listed_.count(key) != 0;
    if (passed) {
      ++passed_;
      if (is_listed) ADD_FAILURE() << "listed as an expected failure but passes: " << key;
    } else {
      if (!is_listed) ADD_FAILURE() << "unexpected failure: " << key << "\n" << detail;
    }
  }

  void report() const {
    std::cout << "conformance " << name_ << ": " << passed_ << "/" << total_ << " pass\n"
              << name_ << ": " << passed_ << " passed, " << total_ - passed_ << " failed\n";
  }

 private:
  std::string name_;
  std::map<std::string, std::string> listed_;
  int total_ = 0;
  int passed_ = 0;
};

std::string conformance_file(const char* name) { return std::string(CONFORMANCE_DIR) + "/" + name; }

// Compares one getter; appends a line to `detail` on mismatch.
void compare(const char* getter, const std::string& actual, const JsonValue& expected,
             std::string& detail) {
  if (!expected.is_string()) return;
  const std::string wanted = expected.get<std::string>();
  if (actual != wanted) {
    detail += std::string("  ") + getter + ": got \"" + actual + "\", want \"" + wanted + "\"\n";
  }
}

TEST(UrlConformance, UrlTestData) {
  const JsonValue cases = load_conformance_json(conformance_file("urltestdata.json"));
  Tally tally("urltestdata");
  for (const JsonValue& entry : cases) {
    if (entry.is_string()) continue;  // comment
    const std::string input = entry.at("input").get<std::string>();
    const JsonValue& base_text = entry.at("base");
    const std::string key = case_key(JsonValue::array({"urltestdata", input, base_text}));

    std::optional<Result<UrlRecord>> base;
    if (base_text.is_string()) base.emplace(basic_url_parse(base_text.get<std::string>()));
    const bool base_failed = base && !base->ok();
    std::optional<Result<UrlRecord>> url;
    if (!base_failed) url.emplace(basic_url_parse(input, base ? &base->value() : nullptr));
    const bool parsed = url && url->ok();

    std::string detail;
    if (entry.value("failure", false)) {
      if (parsed) detail = "  parsed as " + serialize_url(url->value()) + ", want failure\n";
    } else if (!parsed) {
      detail = "  failed: " + (url ? url->error().message() : "base failed") + "\n";
    } else {
      const UrlGetters got = url_getters(url->value());
      compare("href", got.href, entry.at("href"), detail);
      compare("origin", got.origin, entry.value("origin", JsonValue()), detail);
      compare("protocol", got.protocol, entry.at("protocol"), detail);
      compare("username", got.username, entry.at("username"), detail);
      compare("password", got.password, entry.at("password"), detail);
      compare("host", got.host, entry.at("host"), detail);
      compare("hostname", got.hostname, entry.at("hostname"), detail);
      compare("port", got.port, entry.at("port"), detail);
      compare("pathname", got.pathname, entry.at("pathname"), detail);
      compare("search", got.search, entry.at("search"), detail);
      compare("hash", got.hash, entry.at("hash"), detail);
    }
    tally.record(key, detail.empty(), detail);
  }
  tally.report();
}

TEST(UrlConformance, ToAscii) {
  const JsonValue cases = load_conformance_json(conformance_file("toascii.json"));
  Tally tally("toascii");
  for (const JsonValue& entry : cases) {
    if (entry.is_string()) continue;  // comment
    const std::string input = entry.at("input").get<std::string>();
    const JsonValue& output = entry.at("output");
    std::string detail;

    const Result<std::string> direct = domain_to_ascii(input);
    if (output.is_null() && direct.ok()) {
      detail += "  domain_to_ascii gave \"" + *direct + "\", want failure\n";
    } else if (output.is_string() && (!direct.ok() || *direct != output.get<std::string>())) {
      detail += "  domain_to_ascii gave " + (direct.ok() ? "\"" + *direct + "\"" : "failure") +
                ", want \"" + output.get<std::string>() + "\"\n";
    }

    const Result<UrlRecord> url = basic_url_parse("https://" + input + "/x");
    if (output.is_null() && url.ok()) {
      detail += "  URL parsed as " + serialize_url(*url) + ", want failure\n";
    } else if (output.is_string()) {
      const std::string want = output.get<std::string>();
      if (!url.ok()) {
        detail += "  URL failed: " + url.error().message() + "\n";
      } else {
        compare("host", url_getters(*url).host, output, detail);
        compare("pathname", url_getters(*url).pathname, "/x", detail);
      }
    }
    tally.record(case_key(JsonValue::array({"toascii", input})), detail.empty(), detail);
  }
  tally.report();
}

}  // namespace
}  // namespace velmor
