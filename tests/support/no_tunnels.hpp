#pragma once

#include <optional>
#include <string>

#include "ssh/tunnel.hpp"

namespace marovent::test_support {

// A tunnel backend that opens none, for applications whose connections go direct.
struct NoTunnels : TunnelBackend {
  Result<Tunnel> open(const std::string&, const SshConfig&, const std::string&, std::uint16_t,
                      const std::optional<std::string>&,
                      const std::optional<std::string>&) override {
    return fail("no tunnels in tests");
  }
};

}  // namespace marovent::test_support
