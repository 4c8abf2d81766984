// The TLS stream on SChannel (SSPI): the handshake token loop, then EncryptMessage and
// DecryptMessage over the plain TCP stream, which does every socket wait. The server's
// chain is checked against the Windows certificate store and its name against the host
// (CertGetCertificateChain, CertVerifyCertificateChainPolicy with the SSL policy), so the
// till trusts what its administrators trust.
#define SECURITY_WIN32
#include <windows.h>
// clang-format off: the SSPI headers need windows.h first
#include <schannel.h>
#include <security.h>
#include <sspi.h>
#include <wincrypt.h>
// clang-format on

#include <cstring>
#include <string>
#include <vector>

#include "fetchsvc/result_codes.h"
#include "fetchsvc/socket_stream.h"
#include "foundation/wide_text.h"

namespace {

constexpr DWORD kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                  ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                  ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION;

// Handshake and record reads take what has arrived, this much at a time.
constexpr std::size_t kReadChunk = 16 * 1024 + 512;

class Credentials {
 public:
  Credentials() = default;
  Credentials(const Credentials&) = delete;
  Credentials& operator=(const Credentials&) = delete;
  ~Credentials() {
    if (valid_) FreeCredentialsHandle(&handle_);
  }
  // Client credentials; the certificate is checked by hand after the handshake.
  bool Acquire() {
    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    valid_ =
        AcquireCredentialsHandleA(nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND,
                                  nullptr, &cred, nullptr, nullptr, &handle_, nullptr) == SEC_E_OK;
    return valid_;
  }
  CredHandle* get() { return &handle_; }

 private:
  CredHandle handle_{};
  bool valid_ = false;
};

class SecurityContext {
 public:
  SecurityContext() = default;
  SecurityContext(const SecurityContext&) = delete;
  SecurityContext& operator=(const SecurityContext&) = delete;
  ~SecurityContext() {
    if (valid_) DeleteSecurityContext(&handle_);
  }
  CtxtHandle* get() { return valid_ ? &handle_ : nullptr; }
  CtxtHandle* out() { return &handle_; }
  void MarkValid() { valid_ = true; }

 private:
  CtxtHandle handle_{};
  bool valid_ = false;
};

struct CertContextFree {
  void operator()(const CERT_CONTEXT* cert) const { CertFreeCertificateContext(cert); }
};
struct ChainFree {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const { CertFreeCertificateChain(chain); }
};

// Frees an output token that SSPI allocated.
struct OutputToken {
  SecBuffer buffer{0, SECBUFFER_TOKEN, nullptr};
  ~OutputToken() {
    if (buffer.pvBuffer) FreeContextBuffer(buffer.pvBuffer);
  }
};

// The server's chain must end in a root of the certificate store, be in date, and name
// `host`.
bool ServerCertificateHolds(CtxtHandle* context, const std::string& host) {
  const CERT_CONTEXT* raw = nullptr;
  if (QueryContextAttributesA(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &raw) != SEC_E_OK ||
      raw == nullptr) {
    return false;
  }
  std::unique_ptr<const CERT_CONTEXT, CertContextFree> cert(raw);
  char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
  char* usages[] = {server_auth};
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof chain_para;
  chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
  chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  const CERT_CHAIN_CONTEXT* raw_chain = nullptr;
  if (!CertGetCertificateChain(nullptr, cert.get(), nullptr, cert->hCertStore, &chain_para, 0,
                               nullptr, &raw_chain)) {
    return false;
  }
  std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(raw_chain);
  // The chain's own verdict first: the SSL policy of some stores (wine's) lets a chain that
  // stops short of any root through. No revocation check was asked for, so its status is
  // not held against the chain.
  constexpr DWORD kRevocationUnchecked =
      CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
  if ((chain->TrustStatus.dwErrorStatus & ~kRevocationUnchecked) != CERT_TRUST_NO_ERROR) {
    return false;
  }
  // A name that is not text matches no certificate.
  std::wstring server_name;
  if (WideFromUtf8(host, &server_name) != kSuccess) return false;
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = server_name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status) &&
         status.dwError == 0;
}

class TlsStream final : public ByteStream {
 public:
  TlsStream(std::unique_ptr<ByteStream> tcp, Clock& clock, const NetworkTimeouts& timeouts)
      : tcp_(std::move(tcp)), clock_(clock), timeouts_(timeouts) {}

  ~TlsStream() override {
    if (handshake_done_ && !failed_) SendCloseNotify();
  }

  // The handshake, then the certificate checks. Failures: 216 when the handshake has not
  // ended by its deadline, else 215.
  ResultCode Handshake(const std::string& host) {
    if (!credentials_.Acquire()) return fetchsvc::kTlsFailed;
    std::string target = host;  // sent as the server name
    const Clock::TimePoint deadline = clock_.Now() + timeouts_.handshake;
    bool first = true;
    for (;;) {
      SecBuffer in_buffers[2] = {
          {static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN, incoming_.data()},
          {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc in{SECBUFFER_VERSION, 2, in_buffers};
      OutputToken token;
      SecBufferDesc out{SECBUFFER_VERSION, 1, &token.buffer};
      unsigned long attributes = 0;
      const SECURITY_STATUS status = InitializeSecurityContextA(
          credentials_.get(), first ? nullptr : context_.get(), target.data(), kContextRequest, 0,
          0, first ? nullptr : &in, 0, context_.out(), &out, &attributes, nullptr);
      if (first && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) context_.MarkValid();
      first = false;
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        if (ResultCode rc = ReadMore(deadline); rc != kSuccess) return rc;
        continue;
      }
      if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) return fetchsvc::kTlsFailed;
      if (token.buffer.cbBuffer > 0 && token.buffer.pvBuffer != nullptr &&
          tcp_->SendAll({static_cast<const char*>(token.buffer.pvBuffer), token.buffer.cbBuffer}) !=
              kSuccess) {
        return fetchsvc::kTlsFailed;
      }
      KeepExtra(in_buffers[1]);
      if (status == SEC_E_OK) break;
      if (incoming_.empty()) {
        if (ResultCode rc = ReadMore(deadline); rc != kSuccess) return rc;
      }
    }
    handshake_done_ = true;
    if (!ServerCertificateHolds(context_.get(), host)) {
      failed_ = true;
      return fetchsvc::kTlsFailed;
    }
    if (QueryContextAttributesA(context_.get(), SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
      return fetchsvc::kTlsFailed;
    }
    return kSuccess;
  }

  ResultCode SendAll(std::string_view bytes) override {
    std::vector<char> record;
    while (!bytes.empty()) {
      const std::size_t n = std::min<std::size_t>(bytes.size(), sizes_.cbMaximumMessage);
      record.assign(sizes_.cbHeader + n + sizes_.cbTrailer, '\0');
      std::memcpy(record.data() + sizes_.cbHeader, bytes.data(), n);
      SecBuffer buffers[4] = {
          {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
          {static_cast<unsigned long>(n), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
          {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + n},
          {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc message{SECBUFFER_VERSION, 4, buffers};
      if (EncryptMessage(context_.get(), 0, &message, 0) != SEC_E_OK) {
        failed_ = true;
        return fetchsvc::kSendFailed;
      }
      const std::size_t length = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
      if (tcp_->SendAll({record.data(), length}) != kSuccess) {
        failed_ = true;
        return fetchsvc::kSendFailed;
      }
      bytes.remove_prefix(n);
    }
    return kSuccess;
  }

  // Hands over decrypted bytes held from an earlier record first, then decrypts the records
  // already received until the buffer is full, so one receive can fill the 64 KiB buffer as
  // on plain TCP; waits on the socket only when it has nothing to hand over.
  ResultCode Receive(std::span<char> into, Clock::TimePoint deadline,
                     std::size_t* received) override {
    std::size_t got = 0;
    for (;;) {
      const std::size_t n = std::min(into.size() - got, plain_.size() - plain_start_);
      std::memcpy(into.data() + got, plain_.data() + plain_start_, n);
      plain_start_ += n;
      got += n;
      if (got == into.size() || closed_) break;  // 0 once the server closed, all handed over
      if (!incoming_.empty() && !needs_more_) {
        if (ResultCode rc = DecryptHeld(); rc != kSuccess) return rc;
        continue;  // its data, or a record without data (a ticket): on with the rest
      }
      if (got > 0) break;  // what arrived goes now; a wait happens on the next receive
      std::size_t read = 0;
      const std::size_t old = incoming_.size();
      incoming_.resize(old + kReadChunk);
      ResultCode rc = tcp_->Receive({incoming_.data() + old, kReadChunk}, deadline, &read);
      incoming_.resize(old + read);
      if (rc != kSuccess) {
        if (rc != fetchsvc::kRecvTimeout) failed_ = true;
        return rc;
      }
      if (read == 0) closed_ = true;  // closed without close_notify: the HTTP framing decides
      needs_more_ = false;
    }
    *received = got;
    return kSuccess;
  }

 private:
  // Decrypts the first record held; keeps its data and what follows it.
  ResultCode DecryptHeld() {
    SecBuffer buffers[4] = {
        {static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc message{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = DecryptMessage(context_.get(), &message, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      needs_more_ = true;
      return kSuccess;
    }
    if (status != SEC_E_OK && status != SEC_I_CONTEXT_EXPIRED) {
      failed_ = true;
      return fetchsvc::kRecvFailed;
    }
    plain_.clear();
    plain_start_ = 0;
    SecBuffer* extra = nullptr;
    for (SecBuffer& b : buffers) {
      if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0) {
        plain_.assign(static_cast<char*>(b.pvBuffer), static_cast<char*>(b.pvBuffer) + b.cbBuffer);
      }
      if (b.BufferType == SECBUFFER_EXTRA) extra = &b;
    }
    if (extra != nullptr) {
      KeepExtra(*extra);
    } else {
      incoming_.clear();
    }
    needs_more_ = false;
    if (status == SEC_I_CONTEXT_EXPIRED) closed_ = true;  // the server's close_notify
    return kSuccess;
  }

  // Keeps the unread tail of `incoming_` that SSPI marked as extra; nothing else.
  void KeepExtra(const SecBuffer& buffer) {
    if (buffer.BufferType != SECBUFFER_EXTRA || buffer.cbBuffer == 0) {
      incoming_.clear();
      return;
    }
    incoming_.erase(incoming_.begin(),
                    incoming_.end() - static_cast<std::ptrdiff_t>(buffer.cbBuffer));
  }

  // One handshake read, ending by `deadline`: 216 when the deadline passed, 215 when the
  // read failed or the server closed.
  ResultCode ReadMore(Clock::TimePoint deadline) {
    // Checked here too, as a read that finds bytes waiting never looks at the deadline.
    if (clock_.Now() >= deadline) return fetchsvc::kRecvTimeout;
    std::size_t got = 0;
    const std::size_t old = incoming_.size();
    incoming_.resize(old + kReadChunk);
    ResultCode rc = tcp_->Receive({incoming_.data() + old, kReadChunk}, deadline, &got);
    incoming_.resize(old + got);
    if (rc == fetchsvc::kRecvTimeout) return rc;
    return rc == kSuccess && got > 0 ? kSuccess : fetchsvc::kTlsFailed;
  }

  // One attempt at close_notify: the server's answer is not awaited.
  void SendCloseNotify() {
    DWORD type = SCHANNEL_SHUTDOWN;
    SecBuffer shutdown{sizeof type, SECBUFFER_TOKEN, &type};
    SecBufferDesc shutdown_desc{SECBUFFER_VERSION, 1, &shutdown};
    if (ApplyControlToken(context_.get(), &shutdown_desc) != SEC_E_OK) return;
    OutputToken token;
    SecBufferDesc out{SECBUFFER_VERSION, 1, &token.buffer};
    unsigned long attributes = 0;
    if (InitializeSecurityContextA(credentials_.get(), context_.get(), nullptr, kContextRequest, 0,
                                   0, nullptr, 0, context_.out(), &out, &attributes,
                                   nullptr) == SEC_E_OK &&
        token.buffer.pvBuffer != nullptr) {
      (void)tcp_->SendAll({static_cast<const char*>(token.buffer.pvBuffer), token.buffer.cbBuffer});
    }
  }

  std::unique_ptr<ByteStream> tcp_;  // the connection; every socket wait happens there
  Clock& clock_;
  const NetworkTimeouts timeouts_;
  Credentials credentials_;
  SecurityContext context_;
  SecPkgContext_StreamSizes sizes_{};
  std::vector<char> incoming_;  // received and not yet decrypted
  std::vector<char> plain_;     // decrypted and not yet handed over from plain_start_
  std::size_t plain_start_ = 0;
  bool needs_more_ = false;  // the held bytes end inside a record
  bool closed_ = false;      // the server ended the connection
  bool handshake_done_ = false;
  bool failed_ = false;  // a fatal error happened: no close_notify is attempted
};

}  // namespace

ResultCode StartTls(TcpStream tcp, const std::string& host, Clock& clock,
                    const NetworkTimeouts& timeouts, std::unique_ptr<ByteStream>* stream) {
  auto tls =
      std::make_unique<TlsStream>(MakeTcpStream(std::move(tcp), clock, timeouts), clock, timeouts);
  if (ResultCode rc = tls->Handshake(host); rc != kSuccess) return rc;
  *stream = std::move(tls);
  return kSuccess;
}
