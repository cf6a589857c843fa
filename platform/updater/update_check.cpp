/*
 * Asks the configured update endpoints for a release newer than the running version. updater_check
 * fills in each endpoint's placeholders through endpoint_address, fetches the address, reads the
 * body and parses it into a ReleaseDescription. The first valid description ends the loop. A
 * version comparison and choose_platform then decide which AvailableUpdate, if any, is returned.
 */
#include <algorithm>
#include <exception>
#include <string>

#include "platform/core/ascii.hpp"
#include "platform/http/http_client.hpp"
#include "platform/updater/platform_key.hpp"
#include "platform/updater/release_description.hpp"
#include "platform/updater/text_helpers.hpp"
#include "platform/updater/updater.hpp"

namespace velmor {
namespace {

// Control characters, '+' and bytes outside ASCII become %XX.
std::string encode_version(std::string_view version) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : version) {
    const auto byte = static_cast<unsigned char>(c);
    // '+' is encoded so that a build suffix survives in a query: "1.0.0+build" becomes
    // "1.0.0%2Bbuild".
    if (byte < 0x20 || byte >= 0x7F || c == '+') {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool has_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](unsigned char a, unsigned char b) {
          return ascii_lower(a) == ascii_lower(b);
        })) {
      return true;
    }
  }
  return false;
}

Task<Result<std::string>> read_body(HttpResponse& response) {
  std::string body;
  while (true) {
    auto chunk = co_await next_body_chunk(response);
    if (!chunk) co_return chunk.error();
    // An empty optional chunk marks the end of the body.
    if (!*chunk) co_return body;
    body += **chunk;
  }
}

Result<JsonValue> parse_json(const std::string& body) {
  // Exceptions thrown by the JSON parser become an error carrying their message.
  try {
    return JsonValue::parse(body);
  } catch (const std::exception& error) {
    return ErrorValue(error.what());
  }
}

}  // namespace

std::string endpoint_address(std::string_view endpoint, const UpdateClient& client) {
  const std::string version = encode_version(to_string(client.current_version));
  std::string text(endpoint);
  // The percent-encoded placeholders are replaced first, then the literal {{...}} forms. Only the
  // version is encoded; target, arch and kind are inserted as they are.
  replace_all(text, "%7B%7Bcurrent_version%7D%7D", version);
  replace_all(text, "%7B%7Btarget%7D%7D", client.target);
  replace_all(text, "%7B%7Barch%7D%7D", client.arch);
  replace_all(text, "%7B%7Bbundle_type%7D%7D", client.installer_kind);
  replace_all(text, "{{current_version}}", version);
  replace_all(text, "{{target}}", client.target);
  replace_all(text, "{{arch}}", client.arch);
  replace_all(text, "{{bundle_type}}", client.installer_kind);
  return text;
}

Task<Result<std::optional<AvailableUpdate>>> updater_check(const UpdateClient& client) {
  HttpClientSettings settings;
  settings.total_timeout = client.timeout;
  settings.user_agent = std::string(updater_user_agent());
  settings.headers = client.headers;
  if (!has_header(settings.headers, "Accept"))
    settings.headers.emplace_back("Accept", "application/json");
  auto http = http_client_new(std::move(settings));
  if (!http) co_return http.error();

  std::optional<ErrorValue> last_error;
  std::optional<ReleaseDescription> release;
  for (const std::string& endpoint : client.endpoints) {
    auto url = parse_url(endpoint_address(endpoint, client));
    // An endpoint address the URL parser rejects ends the whole check instead of moving on to the
    // next endpoint.
    if (!url) co_return url.error();
    auto response = co_await http_get(*http, *url);
    if (!response) {
      // A failed request is remembered and the next endpoint is tried.
      last_error = response.error();
      continue;
    }
    const int status = response->status();
    // A non-2xx status moves on without touching last_error, so an earlier request failure is
    // still reported if no later endpoint succeeds.
    if (status < 200 || status > 299) continue;
    // 204 means no update at once; later endpoints are not asked.
    if (status == 204) co_return std::optional<AvailableUpdate>();
    auto body = co_await read_body(*response);
    // Body and JSON failures end the check, unlike an invalid description, which is remembered
    // like a request failure.
    if (!body) co_return body.error();
    auto json = parse_json(*body);
    if (!json) co_return json.error();
    auto description = read_release_description(*json);
    if (!description) {
      last_error = description.error();
      continue;
    }
    last_error.reset();
    release = std::move(*description);
    break;
  }
  // A remembered error wins. The generic message appears only when no endpoint gave an error or a
  // description, for example when all answered non-2xx or the list is empty.
  if (last_error) co_return *last_error;
  if (!release) co_return ErrorValue("Could not fetch a valid release JSON from the remote");

  // An equal or older release counts as no update.
  if (compare_versions(release->version, client.current_version) <= 0)
    co_return std::optional<AvailableUpdate>();

  auto platform = choose_platform(
      *release, platform_candidate_keys(client.target, client.arch, client.installer_kind));
  if (!platform) co_return platform.error();

  AvailableUpdate update;
  update.version = to_string(release->version);
  update.download_url = std::move(platform->url);
  update.signature = std::move(platform->signature);
  update.notes = std::move(release->notes);
  update.pub_date = std::move(release->pub_date);
  update.config = client.config;
  update.app_name = client.app_name;
  update.arguments = client.arguments;
  update.current_version = client.current_version;
  update.headers = client.headers;
  update.before_exit = client.before_exit;
  co_return std::optional<AvailableUpdate>(std::move(update));
}

}  // namespace velmor
