// Driver of the verification benchmark.
//   verify_driver verify <package> <signature file> <public-key file> <version>
//     maps the package and checks it with verify_package_signature.
//   verify_driver download <url> <signature file> <public-key file> <version>
//     downloads and verifies the package with updater_download, then prints
//     "peak_rss_bytes: N".
// Exit code 0 when the package verifies.

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "platform/updater/updater.hpp"

namespace {

std::string file_base64(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  // libsodium's encoded length counts a terminating NUL, which bin2base64 writes, so the buffer is
  // one byte longer than the text.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // Drops that NUL so the string holds only the Base64 characters.
  out.resize(out.size() - 1);
  return out;
}

// Expects argv in the shape main checks: argv[2] package or address, argv[3] signature file,
// argv[4] public-key file, argv[5] version; both key and signature are read as raw bytes and
// Base64-encoded.
velmor::AvailableUpdate make_update(char** argv) {
  velmor::AvailableUpdate update;
  update.download_url = argv[2];
  update.signature = file_base64(argv[3]);
  update.config.pubkey = file_base64(argv[4]);
  update.config.require_signed_version = true;
  update.version = argv[5];
  return update;
}

int verify(char** argv) {
  const velmor::AvailableUpdate update = make_update(argv);
  // Here argv[2] is read as a local package path, although make_update has also stored it as the
  // download address.
  const int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return 2;
  const auto size = static_cast<std::size_t>(info.st_size);
  void* mapped =
      size == 0 ? nullptr : mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  // A mapping stays valid after its descriptor is closed.
  close(fd);
  if (size != 0 && mapped == MAP_FAILED) return 2;
  const velmor::Status status =
      velmor::verify_package_signature(update, {static_cast<const std::uint8_t*>(mapped), size});
  if (!status.ok()) std::fprintf(stderr, "%s\n", status.error().message().c_str());
  return status.ok() ? 0 : 1;
}

int download(char** argv) {
  velmor::AvailableUpdate update = make_update(argv);
  // Twenty minutes, so large packages on slow links finish instead of timing out.
  update.download_timeout = std::chrono::seconds(1200);
  velmor::TaskRuntime runtime(1);
  std::promise<int> done;
  velmor::spawn_task(
      runtime, [](velmor::AvailableUpdate owned, std::promise<int>& result) -> velmor::Task<void> {
        auto package = co_await velmor::updater_download(owned);
        if (!package) std::fprintf(stderr, "%s\n", package.error().message().c_str());
        result.set_value(package ? 0 : 1);
      }(std::move(update), done));
  // Blocks until the coroutine sets the exit code, after the download and its verification end.
  const int code = done.get_future().get();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is in kilobytes, hence the factor 1024; it is the whole process's peak, not
  // the download's alone.
  std::printf("peak_rss_bytes: %ld\n", usage.ru_maxrss * 1024L);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Six arguments: the program, the mode and the four values make_update reads.
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: %s verify|download <package or url> <signature> <public key> <version>\n",
                 argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "verify") return verify(argv);
  if (mode == "download") return download(argv);
  // An unknown mode fails with the same code as a usage error, but prints nothing.
  return 2;
}
