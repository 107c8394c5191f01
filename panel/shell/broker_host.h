// The host the panel's broker connection uses. The panel asks for
// "localhost"; a minimal system without /etc/hosts (and no resolver that
// knows the name) cannot resolve it, while the broker listens on 127.0.0.1
// all the same, where the agent reaches it.
#pragma once

#include <functional>
#include <string>

inline constexpr const char* kLoopbackAddress = "127.0.0.1";

// True when `host` resolves to an address (getaddrinfo).
bool host_resolves(const std::string& host);

// `host` itself when it resolves, else, for "localhost" only, 127.0.0.1.
// `resolves` is the resolver (tests give their own).
std::string broker_host_to_use(const std::string& host,
                               const std::function<bool(const std::string&)>& resolves = host_resolves);
