#!/usr/bin/env bash
# Makes a throw-away certificate authority and the server certificates the TLS tests use,
# in the folder given: ca.crt (to trust through SSL_CERT_FILE) and, each with its .key,
#   good.crt      localhost and 127.0.0.1, signed by the CA
#   wronghost.crt wrong.example only, signed by the CA
#   expired.crt   localhost and 127.0.0.1, signed by the CA, already expired
#   unknown.crt   localhost and 127.0.0.1, signed by another CA nobody trusts
set -euo pipefail
dir=$1
cd "$dir"

cat > req.cnf <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = fetchsvc test
[ca_ext]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[local_ext]
basicConstraints = CA:FALSE
subjectAltName = DNS:localhost,IP:127.0.0.1
[wrong_ext]
basicConstraints = CA:FALSE
subjectAltName = DNS:wrong.example
CNF

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }

make_ca() {  # name
  key "$1.key"
  openssl req -x509 -config req.cnf -extensions ca_ext -key "$1.key" -out "$1.crt" -days 2 \
    -subj "/CN=$1 test CA" 2>/dev/null
}

make_leaf() {  # name ca extensions days
  key "$1.key"
  openssl req -new -config req.cnf -key "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
  openssl x509 -req -in "$1.csr" -CA "$2.crt" -CAkey "$2.key" -CAcreateserial -days "$4" \
    -extfile req.cnf -extensions "$3" -out "$1.crt" 2>/dev/null
}

make_ca ca
make_ca otherca
make_leaf good ca local_ext 2
make_leaf wronghost ca wrong_ext 2
make_leaf expired ca local_ext -1
make_leaf unknown otherca local_ext 2
