#pragma once

#include <set>
#include <string>
#include <vector>

#include "form/reachability.h"

namespace tramor::form {

// Addresses that answer as the test lists them; every probe is recorded.
class ListedReachability : public Reachability {
  public:
    bool probe(const std::string& url) override {
        probed.push_back(url);
        return reachable.contains(url);
    }
    std::set<std::string> reachable;
    std::vector<std::string> probed;
};

}  // namespace tramor::form
