#include "panel/shell/broker_host.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

bool host_resolves(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (found) freeaddrinfo(found);
  return result == 0;
}

std::string broker_host_to_use(const std::string& host,
                               const std::function<bool(const std::string&)>& resolves) {
  // Any other name is the caller's choice, to be reported as it fails.
  if (host != "localhost" || resolves(host)) return host;
  return kLoopbackAddress;
}
