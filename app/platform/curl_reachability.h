#pragma once

#include <string>

#include "form/reachability.h"

namespace tramor::platform {

// Opens an address with libcurl, never from a cache, giving up on a connection
// after 10 s. With TRAMOR_DEBUG set, each attempt is told on stderr.
class CurlReachability : public form::Reachability {
  public:
    CurlReachability();
    ~CurlReachability() override;
    CurlReachability(const CurlReachability&) = delete;
    CurlReachability& operator=(const CurlReachability&) = delete;

    bool probe(const std::string& url) override;
};

}  // namespace tramor::platform
