/*
 * Builds a small in-memory PKI with OpenSSL: two self-signed CAs, then leaf certificates signed
 * with the CA keys. Make assembles one certificate and its PEM texts, with AddExt and ToPem as
 * helpers. Failing to generate a key, add an extension or sign aborts the process. Get constructs
 * the set on its first call and then returns the same object.
 */
#include "support/TestPki.h"
#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <cstdlib>
#include <cstdio>

namespace qortest {

namespace testpki_detail {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "TestPki: %s failed\n", what);
    std::abort();
}

std::string ToPem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // The data pointer refers to the BIO's own buffer, so the text is copied before BIO_free.
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    return pem;
}

std::string ToPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is written unencrypted and loads without a passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    return pem;
}

void AddExt(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || !X509_add_ext(cert, ext, -1))
        Fail("X509_add_ext");
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// A certificate for name, signed by issuer (self-signed when issuer is null); san empty for a CA.
TestCert Make(const char* name, const TestCert* issuer, const char* san, long serial)
{
    TestCert out;
    out.key = EVP_EC_gen("P-256");
    if (!out.key)
        Fail("EVP_EC_gen");
    X509* cert = X509_new();
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago, so that clock steps between machines do not matter.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, out.key);
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Qorvane tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    // When self-signed, the issuer is cert itself, so its subject must be filled in before it is
    // copied as the issuer name.
    X509* issuerCert = issuer ? issuer->cert : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    if (!san) {
        AddExt(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        AddExt(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExt(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        AddExt(cert, issuerCert, NID_subject_alt_name, san);
        AddExt(cert, issuerCert, NID_ext_key_usage, "serverAuth,clientAuth");
    }
    // "hash" derives the identifier from the subject's public key, which must already be set.
    AddExt(cert, issuerCert, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers all fields and extensions set above.
    if (!X509_sign(cert, issuer ? issuer->key : out.key, EVP_sha256()))
        Fail("X509_sign");
    out.cert = cert;
    out.certPem = ToPem(cert);
    out.keyPem = ToPem(out.key);
    return out;
}

} // namespace testpki_detail

TestPki::TestPki()
{
    using testpki_detail::Make;
    // The CAs come first: Make reads the issuer's certificate and key.
    ca = Make("Qorvane test CA", nullptr, nullptr, 1);
    foreignCa = Make("Qorvane foreign CA", nullptr, nullptr, 2);
    server = Make("localhost", &ca, "IP:127.0.0.1,DNS:localhost", 3);
    misnamed = Make("misnamed.invalid", &ca, "DNS:misnamed.invalid", 4);
    foreign = Make("localhost", &foreignCa, "IP:127.0.0.1,DNS:localhost", 5);
    client = Make("Qorvane test client", &ca, "DNS:client.invalid", 6);
    wiki = Make("wiki.test", &ca, "DNS:*.wiki.test,DNS:wiki.test", 7);
}

const TestPki& TestPki::Get()
{
    static const TestPki* pki = new TestPki; // kept to the end: servers may still hold its objects
    return *pki;
}

} // namespace qortest
