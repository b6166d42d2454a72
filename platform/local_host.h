#pragma once

#include <string>

namespace vt {

// The local host name and its first IPv4 address other than loopback (loopback when there
// is none), as a host of a shared drawing tells its members where to connect.
bool LocalHost(std::string& name, std::string& address);

}  // namespace vt
