#pragma once

#include "util/unique_fd.hpp"

namespace marovent::ssh {

class ForwardingTunnel;

// Forwards one accepted client through a direct-tcpip channel of the tunnel's session to the
// remote host and port, both directions at once, passing end of data on each way. Returns when
// both directions have ended. A channel that cannot be opened closes only this client.
void forward_client(ForwardingTunnel& tunnel, net::UniqueFd client);

}  // namespace marovent::ssh
