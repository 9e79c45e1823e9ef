/*
 * Builds a throwaway self-signed certificate, serves it from a loopback https server and checks
 * that WebClient fails the request. Both PEM files must be on disk before the server is built from
 * them, and the server must be started before its port goes into the URL.
 */
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "engine/net/WebClient.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Writes a fresh self-signed certificate for 127.0.0.1 and its key as PEM files.
bool WriteSelfSignedCertificate(const fs::path& certificate, const fs::path& key) {
  EVP_PKEY* pkey = EVP_EC_gen("P-256");
  X509* x509 = X509_new();
  // Both objects are checked together, and the frees at the end accept null, so every failure path
  // still releases whatever was made.
  bool ok = pkey && x509;
  if (ok) {
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // Valid from an hour ago to an hour ahead, so the dates give no cause for refusal.
    X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, pkey);
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer equals the subject, which is what makes the certificate self-signed. The
    // signature comes last because it covers the fields set above.
    X509_set_issuer_name(x509, name);
    ok = X509_sign(x509, pkey, EVP_sha256()) > 0;
  }
  if (ok) {
    FILE* c = std::fopen(certificate.c_str(), "wb");
    FILE* k = std::fopen(key.c_str(), "wb");
    ok = c && k && PEM_write_X509(c, x509) && PEM_write_PrivateKey(k, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    if (c) std::fclose(c);
    if (k) std::fclose(k);
  }
  X509_free(x509);
  EVP_PKEY_free(pkey);
  return ok;
}

// An https server whose certificate no trusted authority signed: the request must fail, not fall
// back to an unverified connection.
TEST(WebClientTls, UnverifiedPeerIsRefused) {
  const avs::testing::TempFolder temp("engine-net-tls");
  const std::filesystem::path& folder = temp.path();
  ASSERT_TRUE(WriteSelfSignedCertificate(folder / "cert.pem", folder / "key.pem"));
  auto tls = std::make_unique<httplib::SSLServer>((folder / "cert.pem").c_str(), (folder / "key.pem").c_str());
  ASSERT_TRUE(tls->is_valid());
  std::atomic<bool> served{false};
  tls->Get("/ok", [&](const httplib::Request&, httplib::Response& res) {
    // Runs on a server thread, hence the atomic.
    served = true;
    res.set_content("secret", "text/plain");
  });
  avs::testing::LoopbackServer server(std::move(tls));
  ASSERT_TRUE(server.Start());

  WebClient client;
  auto request = client.Get("https://127.0.0.1:" + std::to_string(server.port()) + "/ok");
  // At most 900 waits of 1/60 s, about 15 s.
  for (int frame = 0; frame < 900 && client.busy(); ++frame) {
    client.Poll();
    client.WaitForActivity(1.0 / 60);
  }
  EXPECT_EQ(request->state(), WebRequest::State::Failed);
  // Failed alone would also fit a refused connection; the text ties it to TLS.
  EXPECT_NE(request->error().find("SSL"), std::string::npos) << request->error();
  EXPECT_TRUE(request->data().empty());
  EXPECT_FALSE(served);
}

}  // namespace
}  // namespace engine
