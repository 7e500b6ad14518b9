// No data-protection service here: passwords are not kept.
#include "secret_protector.h"

namespace tavrin {

namespace {
class RefusingProtector : public SecretProtector {
public:
    bool protect(const std::string&, std::vector<uint8_t>&) override { return false; }
    bool unprotect(const std::vector<uint8_t>&, std::string&) override { return false; }
};
}  // namespace

SecretProtector& platformSecretProtector() {
    static RefusingProtector p;
    return p;
}

}  // namespace tavrin
