#include "occurrence.h"

namespace tavrin {

bool normaliseExceptions(StoredEvent& e) {
    (void)e;
    return false;
}

}  // namespace tavrin
