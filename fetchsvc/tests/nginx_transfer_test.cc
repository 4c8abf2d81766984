// Realistic transfers from a private nginx over HTTP and HTTPS, and the certificate checks,
// through the real program. The test CA is made by openssl at test time and trusted
// through SSL_CERT_FILE, or under wine through the prefix's Root store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "fetchsvc/tests/local_peers.h"
#include "fetchsvc/tests/service_harness.h"
#include "tests/windows_target.h"

namespace {

// The values index both the sites vector given to NginxServer::Start and the ports it hands back,
// so a new site goes before kSiteCount, which sizes that vector.
enum Site { kPlain, kGood, kWrongHost, kExpired, kUnknownCa, kSiteCount };

// Wine's certificate store reads the host's usual CA files, never SSL_CERT_FILE: the CA goes
// into the prefix's Root store instead.
bool TrustInWinePrefix(const std::string& ca_file) {
  // The single quotes keep the shell from splitting paths that contain spaces; none of the three
  // may hold a single quote itself.
  const std::string command =
      "'" + WineLoader() + "' '" + WindowsProgramPath("trust_root") + "' '" + ca_file + "'";
  const bool ok = std::system(command.c_str()) == 0;
  if (!ok) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return ok;
}

// One nginx, its certificates and big.bin are shared by the suite because they are slow to make;
// the session is new for each test.
class NginxTransferTest : public ::testing::Test {
 protected:
  // An early return or a failed start leaves nginx_ null, which SetUp then reports in each test.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<ScratchDir>("fetchsvc-nginx");
    const std::string& d = dir_->path();
    std::filesystem::create_directory(d + "/www");
    std::filesystem::create_directory(d + "/certs");
    if (!MakeTestCertificates(SourcePath(""), d + "/certs")) return;
    if (TestingWindowsPrograms() && !TrustInWinePrefix(d + "/certs/ca.crt")) return;
    // The fixed seed gives the same content on every run, so a failure can be repeated.
    std::mt19937 random(8);
    // 3145745 bytes: the odd size is no multiple of an even buffer size, so a transfer in such
    // blocks ends on a partial one.
    content_.assign(3 * 1024 * 1024 + 17, '\0');
    for (char& c : content_) c = static_cast<char>(random());
    WriteFileOrDie(d + "/www/big.bin", content_);
    // kPlain is not in the list below and keeps its empty cert_file, which makes it the plain HTTP
    // listener.
    std::vector<NginxSite> sites(kSiteCount);
    // Only the first element spells out std::pair: it fixes the list's element type, and the
    // braces after it convert to that.
    for (auto [site, name] : {std::pair{kGood, "good"},
                              {kWrongHost, "wronghost"},
                              {kExpired, "expired"},
                              {kUnknownCa, "unknown"}}) {
      sites[site] = {d + "/certs/" + name + ".crt", d + "/certs/" + name + ".key"};
    }
    std::string error;
    nginx_ = NginxServer::Start(d + "/www", sites, &error);
    if (!nginx_) std::fprintf(stderr, "%s\n", error.c_str());
  }
  static void TearDownTestSuite() {
    // nginx stops before its folder goes, since it serves big.bin from there.
    nginx_.reset();
    content_ = std::string();
    dir_.reset();
  }

  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so Url never dereferences a null
    // nginx_.
    ASSERT_NE(nginx_, nullptr) << "nginx or the test certificates are missing";
    session_ = std::make_unique<FetchsvcSession>(
        ServiceProcess::Env{{"SSL_CERT_FILE", dir_->path() + "/certs/ca.crt"}});
    ASSERT_EQ(session_->Initialize(), "{\"status\":\"success\",\"mid\":\"1\"}\r\n");
  }

  static std::string Url(const char* scheme, const char* host, Site site, const char* path) {
    return std::string(scheme) + "://" + host + ":" + std::to_string(nginx_->port(site)) + path;
  }

  // A whole download with progress on: begin first, then progress events whose counts only
  // grow, the final one at the full size, then complete.
  void ExpectDownload(const std::string& url) {
    std::string lines =
        session_->Request(FetchsvcSession::StreamJson(url, "big.bin", ",\"progress\":\"true\""));
    const std::string total = std::to_string(content_.size());
    const std::string final_lines = "{\"event\":\"progress\",\"name\":\"f\",\"bytesLoaded\":\"" +
                                    total + "\",\"bytesTotal\":\"" + total +
                                    "\"}\r\n{\"event\":\"complete\",\"name\":\"f\"}\r\n";
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(lines.rfind("{\"status\":\"begin\",\"name\":\"f\"}\r\n", 0), 0u) << lines;
    // Must be fatal: on a shorter reply the unsigned subtraction below would wrap and substr would
    // throw.
    ASSERT_GE(lines.size(), final_lines.size());
    EXPECT_EQ(lines.substr(lines.size() - final_lines.size()), final_lines) << lines;
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(ReadFileOrEmpty(session_->save_dir() + "/big.bin") == content_);
    EXPECT_FALSE(std::filesystem::exists(session_->stream_dir() + "/big.bin"));
  }

  // The expected reply is the error line alone: with no begin line before it, the refusal comes
  // ahead of any HTTP exchange.
  void ExpectTlsRefused(Site site) {
    EXPECT_EQ(session_->Request(FetchsvcSession::StreamJson(
                  Url("https", "localhost", site, "/big.bin"), "big.bin")),
              "{\"status\":\"error\",\"name\":\"f\",\"msg\":\"Error: 0x000D7 SSL_connect return "
              "ERROR\"}\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(session_->stream_dir()));
    EXPECT_TRUE(std::filesystem::is_empty(session_->save_dir()));
  }

  inline static std::unique_ptr<ScratchDir> dir_;
  inline static std::string content_;  // big.bin
  inline static std::unique_ptr<NginxServer> nginx_;
  std::unique_ptr<FetchsvcSession> session_;
};

TEST_F(NginxTransferTest, DownloadsOverHttp) {
  ExpectDownload(Url("http", "127.0.0.1", kPlain, "/big.bin"));
}

TEST_F(NginxTransferTest, DownloadsOverHttpsCheckingTheHostName) {
  ExpectDownload(Url("https", "localhost", kGood, "/big.bin"));
}

TEST_F(NginxTransferTest, DownloadsOverHttpsCheckingTheAddress) {
  ExpectDownload(Url("https", "127.0.0.1", kGood, "/big.bin"));
}

TEST_F(NginxTransferTest, CertificateForAnotherHostFails) { ExpectTlsRefused(kWrongHost); }
TEST_F(NginxTransferTest, ExpiredCertificateFails) { ExpectTlsRefused(kExpired); }
TEST_F(NginxTransferTest, CertificateOfAnUnknownAuthorityFails) { ExpectTlsRefused(kUnknownCa); }

// The handshake succeeds here, so a begin line precedes the error, unlike in ExpectTlsRefused.
TEST_F(NginxTransferTest, MissingFileOverHttpsAnswersTheStatusText) {
  EXPECT_EQ(session_->Request(FetchsvcSession::StreamJson(
                Url("https", "localhost", kGood, "/missing.bin"), "m.bin")),
            "{\"status\":\"begin\",\"name\":\"f\"}\r\n"
            "{\"status\":\"error\",\"name\":\"f\",\"msg\":\"Error: 0x00001  404 Not Found\"}\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(session_->save_dir()));
}

}  // namespace
