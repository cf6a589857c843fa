// Runs one download task on the given address and reports the resident
// memory before the download and at its peak.
//
//   velmor_download_bench_driver <url>
//   prints: rss_before_kib <n>\nrss_peak_kib <n>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/opener/opener.hpp"
#include "src/downloads/download_task.hpp"

namespace {

long status_field_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velmor_download_bench_driver <url>\n";
    return 2;
  }
  auto url = velmor::parse_url(argv[1]);
  if (!url) {
    std::cerr << url.error().message() << "\n";
    return 2;
  }
  auto app = velmor::ApplicationHandle::create({});
  app.manage(std::make_shared<velmor::OpenerState>());

  std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak resident size
  long before = status_field_kib("VmRSS");
  velmor::spawn_task(app.runtime(), velmor::run_download_task(
                                        velmor::DownloadRequest{app.clone(), std::move(*url)}));
  app.runtime().wait_idle();
  long peak = status_field_kib("VmHWM");

  std::printf("rss_before_kib %ld\nrss_peak_kib %ld\n", before, peak);
  return 0;
}
