# The mail library's transport: OpenSSL's libssl and libcrypto (natively
# Debian's, for Windows the static i686 build with TLS of
# scripts/build-openssl-mingw.sh) and, on Windows, Winsock and the root store.
if(WIN32)
  if(NOT EXISTS "${TAVRIN_OPENSSL_MINGW}/lib/libssl.a")
    message(FATAL_ERROR "the mail library needs libssl for mingw: run "
            "scripts/build-openssl-mingw.sh and pass -DTAVRIN_OPENSSL_MINGW=<prefix>")
  endif()
  target_include_directories(tavrin_smtp PUBLIC "${TAVRIN_OPENSSL_MINGW}/include")
  target_link_libraries(tavrin_smtp PUBLIC "${TAVRIN_OPENSSL_MINGW}/lib/libssl.a"
                        "${TAVRIN_OPENSSL_MINGW}/lib/libcrypto.a" ws2_32 crypt32 bcrypt advapi32 user32)
  target_compile_definitions(tavrin_smtp PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
else()
  find_package(OpenSSL REQUIRED)
  target_link_libraries(tavrin_smtp PUBLIC OpenSSL::SSL OpenSSL::Crypto)
endif()
