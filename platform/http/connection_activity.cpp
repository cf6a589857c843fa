/*
 * Records every socket curl opens in one process-wide set through curl's socket callbacks. It
 * later finds a transfer's socket by comparing each tracked socket's local and peer addresses with
 * the endpoints curl reports for the transfer. For the matching socket, the kernel's TCP_INFO
 * gives the milliseconds since data last arrived. The two callbacks and the lookup share the set's
 * mutex.
 */
#include "platform/http/connection_activity.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <unordered_set>

namespace velmor {

namespace {

struct OpenSockets {
  std::mutex mutex;
  std::unordered_set<int> sockets;
};

OpenSockets& open_sockets() {
  static OpenSockets* sockets = new OpenSockets();  // callbacks may run until the process ends
  return *sockets;
}

int on_socket_opened(void*, curl_socket_t socket, curlsocktype) {
  OpenSockets& open = open_sockets();
  std::lock_guard lock(open.mutex);
  open.sockets.insert(socket);
  return CURL_SOCKOPT_OK;
}

int on_socket_closing(void*, curl_socket_t socket) {
  OpenSockets& open = open_sockets();
  {
    std::lock_guard lock(open.mutex);
    open.sockets.erase(socket);
  }
  // The descriptor leaves the set before it is closed. This way the set never holds a closed
  // number that the kernel could hand to an unrelated file.
  return ::close(socket);
}

struct Endpoint {
  std::string address;
  long port = 0;
  bool operator==(const Endpoint&) const = default;
};

std::optional<Endpoint> endpoint_of(const sockaddr_storage& storage) {
  char text[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET) {
    const auto& address = reinterpret_cast<const sockaddr_in&>(storage);
    if (!::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) return std::nullopt;
    // sin_port is in network byte order. ntohs converts it so it compares equal to the port curl
    // reports.
    return Endpoint{text, ntohs(address.sin_port)};
  }
  if (storage.ss_family == AF_INET6) {
    const auto& address = reinterpret_cast<const sockaddr_in6&>(storage);
    if (!::inet_ntop(AF_INET6, &address.sin6_addr, text, sizeof text)) return std::nullopt;
    return Endpoint{text, ntohs(address.sin6_port)};
  }
  return std::nullopt;
}

template <typename Query>
std::optional<Endpoint> socket_endpoint(int socket, Query query) {
  sockaddr_storage storage{};
  socklen_t size = sizeof storage;
  if (query(socket, reinterpret_cast<sockaddr*>(&storage), &size) != 0) return std::nullopt;
  return endpoint_of(storage);
}

std::optional<Endpoint> transfer_endpoint(CURL* easy, CURLINFO address_info, CURLINFO port_info) {
  char* address = nullptr;
  long port = 0;
  // An empty address or a non-positive port means curl reports no connection for the transfer, so
  // no socket is compared.
  if (curl().easy_getinfo(easy, address_info, &address) != CURLE_OK || !address || !*address ||
      curl().easy_getinfo(easy, port_info, &port) != CURLE_OK || port <= 0) {
    return std::nullopt;
  }
  return Endpoint{address, port};
}

}  // namespace

void track_connection_sockets(CURL* easy) {
  curl().easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, on_socket_opened);
  curl().easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, on_socket_closing);
}

std::optional<std::chrono::milliseconds> time_since_last_data(CURL* easy) {
  auto local = transfer_endpoint(easy, CURLINFO_LOCAL_IP, CURLINFO_LOCAL_PORT);
  auto remote = transfer_endpoint(easy, CURLINFO_PRIMARY_IP, CURLINFO_PRIMARY_PORT);
  if (!local || !remote) return std::nullopt;
  OpenSockets& open = open_sockets();
  std::lock_guard lock(open.mutex);
  for (int socket : open.sockets) {
    // Both ends must match, since several sockets can share one local address or one peer.
    if (socket_endpoint(socket, ::getsockname) != local) continue;
    if (socket_endpoint(socket, ::getpeername) != remote) continue;
    tcp_info info{};
    socklen_t size = sizeof info;
    // Only the first socket whose ends match is consulted. If TCP_INFO fails on it, the result is
    // unknown rather than taken from another socket.
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return std::nullopt;
    return std::chrono::milliseconds(info.tcpi_last_data_recv);
  }
  return std::nullopt;
}

}  // namespace velmor
