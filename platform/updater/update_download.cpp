/*
 * Downloads an update's package into memory and checks its signature before handing it back. A
 * non-2xx status becomes an error carrying the status and the reason text. A failed signature
 * check discards the downloaded bytes.
 */
#include <charconv>
#include <string>

#include "platform/http/http_client.hpp"
#include "platform/updater/updater.hpp"

namespace velmor {
namespace {

// A plain decimal Content-Length (one leading '+' allowed).
std::optional<std::size_t> content_length(const HttpResponse& response) {
  auto value = response_header(response, "Content-Length");
  if (!value) return std::nullopt;
  std::string_view text = *value;
  // "+42" is read as 42; "-1", "42 " or an empty value give no length.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return length;
}

}  // namespace

Task<Result<PackageBuffer>> updater_download(const AvailableUpdate& update) {
  HttpClientSettings settings;
  settings.total_timeout = update.download_timeout;
  settings.user_agent = std::string(updater_user_agent());
  settings.headers = update.headers;
  // Unlike the check, "Accept" is always appended, even when the update's headers already carry
  // one.
  settings.headers.emplace_back("Accept", "application/octet-stream");
  auto http = http_client_new(std::move(settings));
  if (!http) co_return http.error();

  auto url = parse_url(update.download_url);
  if (!url) co_return url.error();
  auto response = co_await http_get(*http, *url);
  if (!response) co_return response.error();
  const int status = response->status();
  if (status < 200 || status > 299) {
    const std::string_view reason = response->reason();
    std::string text = "Download request failed with status: " + std::to_string(status);
    if (!reason.empty()) text.append(" ").append(reason);
    co_return ErrorValue(std::move(text));
  }

  PackageBuffer package;
  // The announced size only sizes the buffer; a failed reservation is harmless.
  if (const auto expected = content_length(*response)) package.reserve(*expected);
  while (true) {
    auto chunk = co_await next_body_chunk(*response);
    if (!chunk) co_return chunk.error();
    if (!*chunk) break;
    // append returns false when the buffer cannot grow, and the download then stops with an error.
    if (!package.append(**chunk))
      co_return ErrorValue("the update package does not fit into memory");
  }
  // The signature covers the whole package, so it can be checked only after the last chunk.
  if (Status verified = verify_package_signature(update, package.bytes()); !verified)
    co_return verified.error();
  co_return package;
}

}  // namespace velmor
