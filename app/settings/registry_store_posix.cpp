// Without a Windows registry the "registry" tree is kept in memory for the
// life of the process.
#include "pref_backend.h"

namespace tavrin {

std::unique_ptr<PrefBackend> makeRegistryBackend() {
    return std::make_unique<MemoryPrefBackend>();
}

}  // namespace tavrin
