#pragma once

#include "cli/command_line.h"

namespace tramor::cli {

// The commands of tramor, each registered with its arguments, help and
// action; times default to `systemTimeZoneHours`.
void addConvertCommand(CommandLine& line, int systemTimeZoneHours);
void addDeviceCommands(CommandLine& line, int systemTimeZoneHours);
void addStatsCommand(CommandLine& line, int systemTimeZoneHours);
void addLibraryCommand(CommandLine& line, int systemTimeZoneHours);
void addGeotagCommand(CommandLine& line, int systemTimeZoneHours);

}  // namespace tramor::cli
