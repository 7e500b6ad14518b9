# tavrin_store encrypts the calendar body with OpenSSL's libcrypto: natively
# Debian's, for Windows the static i686 build of scripts/build-openssl-mingw.sh
# (configure with -DTAVRIN_OPENSSL_MINGW=<the prefix it prints>).
if(WIN32)
  set(TAVRIN_OPENSSL_MINGW "$ENV{TAVRIN_OPENSSL_MINGW}" CACHE PATH
      "Prefix of the mingw libcrypto build (scripts/build-openssl-mingw.sh)")
  if(NOT TAVRIN_OPENSSL_MINGW OR NOT EXISTS "${TAVRIN_OPENSSL_MINGW}/lib/libcrypto.a")
    message(FATAL_ERROR "tavrin_store needs libcrypto for mingw: run "
            "scripts/build-openssl-mingw.sh and pass -DTAVRIN_OPENSSL_MINGW=<prefix>")
  endif()
  target_include_directories(tavrin_store PUBLIC "${TAVRIN_OPENSSL_MINGW}/include")
  target_link_libraries(tavrin_store PUBLIC "${TAVRIN_OPENSSL_MINGW}/lib/libcrypto.a"
                        ws2_32 crypt32 bcrypt advapi32 user32)
else()
  find_package(OpenSSL REQUIRED)
  target_link_libraries(tavrin_store PUBLIC OpenSSL::Crypto)
endif()
