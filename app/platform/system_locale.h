#pragma once

#include <string>

namespace tramor::platform {

// The decimal separator of the user's locale.
std::string systemDecimalSeparator();
// True when the system's language is Simplified Chinese (LANG zh_CN...).
bool systemLanguageIsSimplifiedChinese();

// Why the runtime folder, where the lock and socket below are, cannot be
// used; empty when it can. It is $XDG_RUNTIME_DIR, which the system keeps
// private to the user, else a folder of the user's own in the temporary
// folder, made private when it is not there and refused when it is not so:
// in a shared folder another user could block the lock or take the socket.
std::string runtimeFolderProblem();
// Holds a lock named after `name` in the runtime folder for the life of the
// process; false when another process holds it already.
bool acquireSingleInstance(const std::string& name);
// The path of the running program's socket, beside that lock.
std::string singleInstanceSocket(const std::string& name);

}  // namespace tramor::platform
