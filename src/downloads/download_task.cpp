/*
 * Downloads a file over HTTP into the user's downloads folder and then opens or reveals it,
 * falling back to the browser when the download fails. run_download_task drives download, which
 * creates the client and checks the response status. It then names the file from
 * Content-Disposition or the URL path, creates a unique file, and streams the body into it through
 * save_body. Every failure after the file is created removes the partial file.
 */
#include "src/downloads/download_task.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/ascii.hpp"
#include "platform/core/printable_line.hpp"
#include "platform/core/utf8.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/xdg_folders.hpp"
#include "platform/http/http_client.hpp"
#include "platform/http/url_redaction.hpp"
#include "platform/opener/opener.hpp"
#include "src/downloads/file_naming.hpp"
#include "src/downloads/unique_file.hpp"

namespace velmor {

namespace {

// Streams the body into `created`; on failure the partial file is removed.
Task<Status> save_body(HttpResponse& response, CreatedFile& created) {
  for (;;) {
    auto chunk = co_await next_body_chunk(response);
    if (!chunk) {
      (void)remove_file(created.path);
      co_return chunk.error();
    }
    // A result with no chunk marks the end of the body.
    if (!*chunk) co_return Status{};
    if (Status written = write_all(created.file, **chunk); !written) {
      (void)remove_file(created.path);
      co_return written.error();
    }
  }
}

Task<DownloadResult> download(const ParsedUrl& url, DownloadSettings settings) {
  HttpClientSettings client_settings;
  client_settings.connect_timeout = settings.connect_timeout;
  client_settings.read_timeout = settings.read_timeout;
  auto client = http_client_new(std::move(client_settings));
  if (!client) co_return client.error();
  auto response = co_await http_get(*client, url);
  if (!response) co_return response.error();
  if (Status status = check_http_status(*response); !status) co_return status.error();

  std::optional<std::string> disposition;
  // The header value is decoded as UTF-8 and re-encoded before it is used for naming.
  if (auto value = response_header(*response, "Content-Disposition")) {
    disposition = to_utf8(decode_utf8(*value));
  }
  std::string name = download_file_name(disposition, url_path(url));

  auto folder = downloads_folder();
  if (!folder) co_return folder.error();
  auto created = create_unique_file(*folder, name);
  if (!created) co_return created.error();

  Status saved = co_await save_body(*response, *created);
  // The file is closed even when saving failed, and a save error takes precedence over a close
  // error.
  Status closed = created->file.close();
  if (!saved) co_return saved.error();
  // The file system may report only now that data could not be stored.
  if (!closed) {
    (void)remove_file(created->path);
    co_return closed.error();
  }
  co_return std::move(created->path);
}

}  // namespace

bool has_openable_extension(std::string_view path) {
  std::size_t dot = path.rfind('.');
  // No dot, or a dot at the end, means no extension; otherwise the lowercased text after the last
  // dot is looked up, so "Report.PDF" is checked as "pdf".
  if (dot == std::string_view::npos || dot + 1 == path.size()) return false;
  const std::string extension = ascii_lowercase(path.substr(dot + 1));
  return std::find(OPENABLE_EXTENSIONS.begin(), OPENABLE_EXTENSIONS.end(), extension) !=
         OPENABLE_EXTENSIONS.end();
}

Task<void> run_download_task(DownloadRequest request, DownloadSettings settings) {
  std::shared_ptr<OpenerState> opener = component_state<OpenerState>(request.app);
  // Without a stored opener state, a fresh one is used for this download.
  if (!opener) opener = std::make_shared<OpenerState>();

  DownloadResult result = co_await download(request.target_url, settings);
  if (result) {
    std::string path_text = to_utf8(decode_utf8(result->native()));
    // An openable file is opened directly; if it is not openable or opening fails, its folder is
    // revealed instead.
    if (has_openable_extension(path_text) && opener->open_with_system_handler(path_text)) co_return;
    if (Status revealed = opener->reveal_in_folder(*result); !revealed) {
      print_error_line("cannot reveal the download " + path_text + ": " +
                       revealed.error().message());
    }
    co_return;
  }
  // A signed link's query must never reach standard error.
  print_error_line("in-app download failed, opening in the browser instead: " +
                   redact_url_secrets(result.error().message(), url_text(request.target_url)));
  (void)opener->open_with_system_handler(url_text(request.target_url));
}

}  // namespace velmor
