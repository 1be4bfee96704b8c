#pragma once

#include <string>

namespace tramor::platform {

// The decimal separator of the user's locale.
std::string systemDecimalSeparator();
// True when the system's language is Simplified Chinese (LANG zh_CN...).
bool systemLanguageIsSimplifiedChinese();

// Holds a lock named after `name` in the runtime folder for the life of the
// process; false when another process holds it already.
bool acquireSingleInstance(const std::string& name);
// The path of the running program's socket, beside that lock.
std::string singleInstanceSocket(const std::string& name);

}  // namespace tramor::platform
