#pragma once

namespace tramor::platform {

// Keeps memory the program frees for its own reuse instead of handing it back
// to the system at once. Reading a file piece by piece frees and takes the
// same memory again for every piece; returned memory comes back as fresh
// pages, which cost a fault each and made large conversions twice as slow.
void keepFreedMemoryForReuse();

}  // namespace tramor::platform
