#pragma once

#include <string>

#include "form/volumes.h"

namespace tramor::platform {

// Mounted volumes from /proc/self/mountinfo, removable when their disk says
// so in /sys/block, with the FAT type of a vfat volume told by its cluster
// count; then the drive folders that emulated devices register, as
// removable FAT32 volumes.
class SystemVolumes : public form::Volumes {
  public:
    explicit SystemVolumes(std::string deviceDir, std::string mountInfo = "/proc/self/mountinfo",
                           std::string sysBlock = "/sys/block");
    std::vector<form::Volume> list() override;

  private:
    std::string deviceDir_;
    std::string mountInfo_;
    std::string sysBlock_;
};

}  // namespace tramor::platform
