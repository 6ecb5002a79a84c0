#pragma once
// Certificates for the loopback TLS server, made once per process in memory with OpenSSL (EC
// P-256 keys): nothing is read from or left on disk except what a test writes itself.
//
//   test CA ──┬── server      SAN IP:127.0.0.1, DNS:localhost
//             ├── misnamed    SAN DNS:misnamed.invalid (fails the host check on 127.0.0.1)
//             ├── wiki        SAN DNS:*.wiki.test, DNS:wiki.test (hosts the HTTP seam connects to 127.0.0.1)
//             └── client      for servers that ask for a client certificate
//   foreign CA ── foreign     SAN IP:127.0.0.1, DNS:localhost (fails unless the foreign CA is trusted)
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>

namespace qortest {

struct TestCert {
    X509* cert = nullptr;  // owned by the PKI
    EVP_PKEY* key = nullptr;
    std::string certPem;
    std::string keyPem;
};

class TestPki {
public:
    // The process's certificates; built on first use.
    static const TestPki& Get();

    TestCert ca;
    TestCert foreignCa;
    TestCert server;
    TestCert misnamed;
    TestCert wiki;
    TestCert foreign;
    TestCert client;

private:
    TestPki();
};

} // namespace qortest
