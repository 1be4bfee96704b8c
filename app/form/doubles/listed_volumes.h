#pragma once

#include <vector>

#include "form/volumes.h"

namespace tramor::form {

// Volumes as the test lists them.
class ListedVolumes : public Volumes {
  public:
    std::vector<Volume> list() override { return volumes; }
    std::vector<Volume> volumes;
};

}  // namespace tramor::form
