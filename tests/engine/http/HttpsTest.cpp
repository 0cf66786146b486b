/*
 * Checks that HttpClient accepts an HTTPS server only when it can verify the certificate. A fresh
 * self-signed certificate is written to disk and served by a local TLS server. One client fetches
 * without knowing that certificate and must fail; a second gets the same file as its CA bundle and
 * must succeed. As only the bundle differs between them, a refusal cannot be blamed on the server
 * or the certificate's contents.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/http/HttpClient.h"

namespace {

namespace fs = std::filesystem;

// A self-signed certificate for 127.0.0.1, written as PEM files.
bool MakeSelfSigned(const fs::path& certPath, const fs::path& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert) return false;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Offsets are in seconds from now: valid from an hour ago until an hour ahead, so each run
    // needs a newly made certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate its own issuer.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const char* ext : {"IP:127.0.0.1"}) {
        // The URL names the host by IP address, and such a host is matched against an IP entry
        // among the alternative names.
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, ext);
        X509_add_ext(cert, e, -1);
        X509_EXTENSION_free(e);
    }
    // Marked as a CA so that it can stand as the trusted issuer of itself when given as the
    // bundle.
    X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    X509_add_ext(cert, bc, -1);
    X509_EXTENSION_free(bc);
    // Signing comes after all fields and extensions are set, since the signature covers them and a
    // later change would invalidate it.
    bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
    FILE* c = std::fopen(certPath.c_str(), "w");
    FILE* k = std::fopen(keyPath.c_str(), "w");
    ok = ok && c && k && PEM_write_X509(c, cert) &&
         PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (c) std::fclose(c);
    if (k) std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

// Turns the callback interface into a blocking call. If no callback comes within 10 seconds, the
// default-constructed response is returned.
engine::HttpResponse Fetch(engine::HttpClient& client, const std::string& url) {
    engine::HttpResponse out;
    bool done = false;
    engine::HttpRequest r;
    r.url = url;
    client.Send(r, [&](const engine::HttpResponse& resp) {
        out = resp;
        done = true;
    });
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end) client.Pump(20);
    return out;
}

TEST(HttpsTest, CertificatesAreVerified) {
    fs::path dir = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / "https";
    fs::create_directories(dir);
    ASSERT_TRUE(MakeSelfSigned(dir / "cert.pem", dir / "key.pem"));
    httplib::SSLServer server((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    // Fails here if the certificate or key could not be loaded, before a thread is started.
    ASSERT_TRUE(server.is_valid());
    server.set_keep_alive_max_count(1);
    server.Get("/hello",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    for (int i = 0; i < 500 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::string url = "https://127.0.0.1:" + std::to_string(port) + "/hello";

    engine::HttpClient untrusting;
    auto refused = Fetch(untrusting, url);
    engine::HttpClient trusting;
    trusting.SetCaBundle((dir / "cert.pem").string());
    auto accepted = Fetch(trusting, url);
    // The server is stopped and joined before the checks, and no ASSERT stands between starting
    // the thread and joining it: an early return would destroy a running thread and end the
    // process.
    server.stop();
    t.join();

    EXPECT_FALSE(refused.error.empty()) << "a certificate nobody vouches for is refused";
    // Nothing the unverified server sent may reach the caller.
    EXPECT_TRUE(refused.body.empty());
    EXPECT_TRUE(accepted.error.empty()) << accepted.error;
    EXPECT_EQ(accepted.body, "hi");
}

}  // namespace
