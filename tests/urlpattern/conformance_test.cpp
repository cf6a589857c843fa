// Runs every case of the URL Pattern conformance data. Usage:
//   velmor_urlpattern_conformance <urlpatterntestdata.json> <expected_failures.txt>
// Fails when a case not listed as expected to fail fails, or a listed one passes.

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/url/url.hpp"
#include "platform/urlpattern/url_pattern.hpp"

namespace {

using nlohmann::json;
using velmor::UrlPattern;
using velmor::UrlPatternInit;
using velmor::UrlPatternInput;

constexpr const char* component_names[] = {"protocol", "username", "password", "hostname",
                                           "port",     "pathname", "search",   "hash"};

// The dictionary keys and the members they stand for.
constexpr std::pair<const char*, std::optional<std::string> UrlPatternInit::*> init_members[] = {
    {"protocol", &UrlPatternInit::protocol}, {"username", &UrlPatternInit::username},
    {"password", &UrlPatternInit::password}, {"hostname", &UrlPatternInit::hostname},
    {"port", &UrlPatternInit::port},         {"pathname", &UrlPatternInit::pathname},
    {"search", &UrlPatternInit::search},     {"hash", &UrlPatternInit::hash},
    {"baseURL", &UrlPatternInit::base_url}};

UrlPatternInit init_from_json(const json& object) {
  UrlPatternInit init;
  for (const auto& [key, member] : init_members) {
    if (object.contains(key)) init.*member = object.at(key).get<std::string>();
  }
  return init;
}

json init_to_json(const UrlPatternInit& init) {
  json out = json::object();
  for (const auto& [key, member] : init_members) {
    if (init.*member) out[key] = *(init.*member);
  }
  return out;
}

UrlPatternInput input_from_json(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  return init_from_json(value);
}

const std::string& pattern_component(const UrlPattern& p, const std::string& name) {
  if (name == "protocol") return p.protocol();
  if (name == "username") return p.username();
  if (name == "password") return p.password();
  if (name == "hostname") return p.hostname();
  if (name == "port") return p.port();
  if (name == "pathname") return p.pathname();
  if (name == "search") return p.search();
  return p.hash();
}

const velmor::UrlPatternComponentResult& result_component(const velmor::UrlPatternResult& r,
                                                          const std::string& name) {
  if (name == "protocol") return r.protocol;
  if (name == "username") return r.username;
  if (name == "password") return r.password;
  if (name == "hostname") return r.hostname;
  if (name == "port") return r.port;
  if (name == "pathname") return r.pathname;
  if (name == "search") return r.search;
  return r.hash;
}

bool lists(const json& entry, const char* key, const std::string& component) {
  if (!entry.contains(key)) return false;
  for (const json& v : entry.at(key)) {
    if (v == component) return true;
  }
  return false;
}

// The value a URL's getter gives for `component`, for patterns with a base.
std::string base_url_component(const velmor::UrlRecord& base, const std::string& component) {
  if (component == "protocol") return base.scheme;
  if (component == "username") return base.username;
  if (component == "password") return base.password;
  if (component == "hostname") return base.host.value_or("");
  if (component == "port") return base.port ? std::to_string(*base.port) : "";
  if (component == "pathname") return velmor::serialize_path(base);
  if (component == "search") return base.query.value_or("");
  return base.fragment.value_or("");
}

// Checks one case; an empty text means it passed.
std::string run_case(const json& entry) {
  const json& pattern_args = entry.at("pattern");
  UrlPatternInput input = UrlPatternInit{};
  std::optional<std::string> base_url;
  velmor::UrlPatternOptions options;
  if (!pattern_args.empty()) input = input_from_json(pattern_args[0]);
  // The bindings' overloads: (input, baseURL, options) or (input, options).
  bool bad_arguments = false;
  if (pattern_args.size() > 1) {
    if (pattern_args[1].is_string())
      base_url = pattern_args[1].get<std::string>();
    else
      options.ignore_case = pattern_args[1].value("ignoreCase", false);
  }
  if (pattern_args.size() > 2) {
    if (!pattern_args[1].is_string() || !pattern_args[2].is_object())
      bad_arguments = true;
    else
      options.ignore_case = pattern_args[2].value("ignoreCase", false);
  }

  auto pattern = bad_arguments ? velmor::Result<UrlPattern>(velmor::ErrorValue("bad arguments"))
                               : UrlPattern::create(input, base_url, options);
  const json expected_obj = entry.value("expected_obj", json());
  if (expected_obj == "error") {
    return pattern ? "construction succeeded but should fail" : "";
  }
  if (!pattern) return "construction failed: " + pattern.error().message();

  // Expected pattern strings the conformance data leaves out follow from the
  // constructor arguments.
  std::optional<velmor::UrlRecord> pattern_base;
  std::optional<std::string> base_text;
  if (!pattern_args.empty() && pattern_args[0].is_object() && pattern_args[0].contains("baseURL")) {
    base_text = pattern_args[0].at("baseURL").get<std::string>();
  } else if (pattern_args.size() > 1 && pattern_args[1].is_string()) {
    base_text = pattern_args[1].get<std::string>();
  }
  if (base_text) {
    if (auto parsed = velmor::basic_url_parse(*base_text)) pattern_base = *parsed;
  }
  const std::map<std::string, std::vector<std::string>> earlier_components = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  const bool dictionary = !pattern_args.empty() && pattern_args[0].is_object();
  for (const std::string component : component_names) {
    std::string expected;
    const auto& earlier = earlier_components.at(component);
    if (expected_obj.is_object() && expected_obj.contains(component)) {
      expected = expected_obj.at(component).get<std::string>();
    } else if (lists(entry, "exactly_empty_components", component)) {
      expected = "";
    } else if (dictionary && pattern_args[0].contains(component) &&
               !pattern_args[0].at(component).get<std::string>().empty()) {
      expected = pattern_args[0].at(component).get<std::string>();
    } else if (dictionary && std::any_of(earlier.begin(), earlier.end(), [&](const std::string& c) {
                 return pattern_args[0].contains(c);
               })) {
      expected = "*";
    } else if (pattern_base && component != "username" && component != "password") {
      expected = base_url_component(*pattern_base, component);
    } else {
      expected = "*";
    }
    const std::string& actual = pattern_component(*pattern, component);
    if (actual != expected) {
      return component + " pattern is \"" + actual + "\", expected \"" + expected + "\"";
    }
  }

  if (!entry.contains("inputs")) return "";
  const json& input_args = entry.at("inputs");
  UrlPatternInput match_input = UrlPatternInit{};
  std::optional<std::string> match_base;
  if (!input_args.empty()) match_input = input_from_json(input_args[0]);
  if (input_args.size() > 1) match_base = input_args[1].get<std::string>();

  const json expected_match = entry.value("expected_match", json());
  auto exec = pattern->exec(match_input, match_base);
  if (expected_match == "error") return exec ? "exec succeeded but should fail" : "";
  if (!exec) return "exec failed: " + exec.error().message();
  const auto test = pattern->test(match_input, match_base);
  if (!test || *test != exec->has_value()) return "test() disagrees with exec()";
  if (!expected_match.is_object()) {
    return exec->has_value() ? "matched but should not" : "";
  }
  if (!exec->has_value()) return "did not match but should";
  const velmor::UrlPatternResult& result = **exec;

  // Dictionaries among the inputs compare by their eight components.
  const auto comparable = [](json value) {
    if (value.is_object()) value.erase("baseURL");
    return value;
  };
  const json expected_inputs = expected_match.value("inputs", input_args);
  json actual_inputs = json::array();
  json wanted_inputs = json::array();
  for (const UrlPatternInput& i : result.inputs) {
    if (const std::string* s = std::get_if<std::string>(&i))
      actual_inputs.push_back(*s);
    else
      actual_inputs.push_back(comparable(init_to_json(std::get<UrlPatternInit>(i))));
  }
  for (const json& i : expected_inputs) wanted_inputs.push_back(comparable(i));
  if (actual_inputs != wanted_inputs) return "inputs are " + actual_inputs.dump();

  for (const std::string component : component_names) {
    json expected;
    if (expected_match.contains(component)) {
      expected = expected_match.at(component);
    } else {
      expected = {{"input", ""}, {"groups", json::object()}};
      if (!lists(entry, "exactly_empty_components", component)) expected["groups"]["0"] = "";
    }
    const auto& actual = result_component(result, component);
    json actual_json = {{"input", actual.input}, {"groups", json::object()}};
    for (const auto& [name, value] : actual.groups) {
      actual_json["groups"][name] = value ? json(*value) : json();
    }
    if (actual_json != expected) {
      return component + " result is " + actual_json.dump() + ", expected " + expected.dump();
    }
  }
  return "";
}

bool is_surrogate_escape(const std::string& text, std::size_t at, unsigned low, unsigned high) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
  const std::string hex = text.substr(at + 2, 4);
  if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned value = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
  return value >= low && value <= high;
}

// The data holds lone surrogates, which string conversion of the web platform
// turns into U+FFFD; JSON text here must be valid Unicode.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    if (is_surrogate_escape(text, i, 0xD800, 0xDBFF)) {
      if (is_surrogate_escape(text, i + 6, 0xDC00, 0xDFFF)) {
        out += text.substr(i, 12);
        i += 12;
      } else {
        out += "\\uFFFD";
        i += 6;
      }
    } else if (is_surrogate_escape(text, i, 0xDC00, 0xDFFF)) {
      out += "\\uFFFD";
      i += 6;
    } else {
      out += text.substr(i, 2);
      i += 2;
    }
  }
  return out;
}

// Index of each case expected to fail, from lines "#<index> <anything>".
std::map<std::size_t, std::string> read_expected_failures(const std::string& path) {
  std::map<std::size_t, std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 2 || line[0] != '#' || !std::isdigit(static_cast<unsigned char>(line[1])))
      continue;
    out[std::stoul(line.substr(1))] = line;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: velmor_urlpattern_conformance <data.json> <expected_failures.txt>\n";
    return 2;
  }
  std::ifstream data_file(argv[1]);
  if (!data_file) {
    std::cerr << "cannot open " << argv[1] << "\n";
    return 2;
  }
  std::stringstream raw;
  raw << data_file.rdbuf();
  const json cases = json::parse(replace_lone_surrogates(raw.str()));
  const auto expected_failures = read_expected_failures(argv[2]);

  std::size_t passed = 0;
  std::size_t failed = 0;
  bool unexpected = false;
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const json& entry = cases[index];
    const json shown = {{"pattern", entry.at("pattern")},
                        {"inputs", entry.value("inputs", json())}};
    const std::string failure = run_case(entry);
    const bool listed = expected_failures.count(index) != 0;
    if (failure.empty()) {
      ++passed;
      if (listed) {
        unexpected = true;
        std::cout << "UNEXPECTED PASS #" << index << " " << shown.dump() << "\n";
      }
    } else {
      ++failed;
      if (!listed) {
        unexpected = true;
        std::cout << "FAIL #" << index << " " << shown.dump() << " -- " << failure << "\n";
      }
    }
  }
  std::cout << "conformance urlpatterntestdata: " << passed << "/" << cases.size() << " pass\n";
  std::cout << "urlpatterntestdata: " << passed << " passed, " << failed << " failed\n";
  return unexpected ? 1 : 0;
}
