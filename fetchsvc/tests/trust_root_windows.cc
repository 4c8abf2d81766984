// trust_root.exe <cert.pem|cert.der>: adds a certificate to the current user's Root store,
// so that the Windows program trusts the test CA (wine's store does not follow
// SSL_CERT_FILE). A test tool, never shipped.
#include <windows.h>
// wincrypt.h needs windows.h first
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trust_root <certificate file>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty()) {
    std::fprintf(stderr, "trust_root: cannot read %s\n", argv[1]);
    return 1;
  }
  // PEM or DER, whichever the file holds.
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_ANY,
                            nullptr, &size, nullptr, nullptr)) {
    std::fprintf(stderr, "trust_root: no certificate in %s\n", argv[1]);
    return 1;
  }
  std::vector<BYTE> der(size);
  CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_ANY, der.data(),
                       &size, nullptr, nullptr);
  HCERTSTORE root =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, "Root");
  if (root == nullptr) {
    std::fprintf(stderr, "trust_root: cannot open the Root store (%lu)\n", GetLastError());
    return 1;
  }
  const BOOL added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), size,
                                                      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  const DWORD error = GetLastError();
  CertCloseStore(root, 0);
  if (!added) {
    std::fprintf(stderr, "trust_root: cannot add the certificate (%lu)\n", error);
    return 1;
  }
  return 0;
}
