// The crypto library must not read a configuration file: on Windows its
// built-in configuration path is a folder any user can create. Here a
// configuration that would make every algorithm unavailable is offered
// through OPENSSL_CONF before the library starts; encryption must not notice.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/store/cryptfile.h"

namespace tavrin {
namespace {

struct HostileConfig {
    std::string path = "/tmp/tavrin-hostile-openssl-" + std::to_string(getpid()) + ".cnf";
    HostileConfig() {
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            std::fputs("openssl_conf = openssl_init\n[openssl_init]\nalg_section = evp\n"
                       "[evp]\ndefault_properties = fips=yes\n",
                       f);
            std::fclose(f);
        }
        setenv("OPENSSL_CONF", path.c_str(), 1);
    }
    ~HostileConfig() { std::remove(path.c_str()); }
};

// Set up before main, so before anything can start the library.
const HostileConfig kConfig;

TEST(CryptConfig, NoConfigurationFileIsRead) {
    std::vector<uint8_t> plain(100, 42), sealed, back;
    EXPECT_EQ(encryptBytes(plain.data(), plain.size(), "a good password", sealed), kCryptOk);
    EXPECT_EQ(decryptBytes(sealed.data(), sealed.size(), "a good password", back), kCryptOk);
    EXPECT_EQ(back, plain);
}

}  // namespace
}  // namespace tavrin
