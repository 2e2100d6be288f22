#pragma once
// Makes a zip container's entry checksums agree with the entries' data again, so that a mutated
// entry reaches the decoder behind it instead of failing its checksum.

#include <string>

namespace fuzz_support {

// Recomputes each entry's CRC-32 and inflated size from its stored or deflated data, in the
// central directory and in the local header. Entries (or a container) that cannot be walked, and
// entries that inflate past a cap, are left as they are.
std::string WithRecomputedChecksums(std::string zip);

}  // namespace fuzz_support
