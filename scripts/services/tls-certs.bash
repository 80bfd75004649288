# Sourced by the service scripts: makes a throw-away CA in $1 and certificates it signed.
#   make_ca DIR                      -> DIR/ca.crt, DIR/ca.key
#   make_server_cert DIR NAME        -> DIR/NAME.crt, DIR/NAME.key for localhost and 127.0.0.1
#   make_client_cert DIR NAME CN     -> DIR/NAME.crt, DIR/NAME.key (CN is the login role)
#   encrypt_key IN OUT               -> OUT, the key of IN as an encrypted PKCS#8 PEM
# EC keys: generated in milliseconds, so the services start quickly.

make_ca() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=Marovent test CA" -keyout "$1/ca.key" -out "$1/ca.crt" 2>/dev/null
}

_sign() {  # DIR NAME SUBJECT EXTFILE
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "$3" \
    -keyout "$1/$2.key" -out "$1/$2.csr" 2>/dev/null
  openssl x509 -req -in "$1/$2.csr" -CA "$1/ca.crt" -CAkey "$1/ca.key" -CAcreateserial \
    -days 2 -extfile "$4" -out "$1/$2.crt" 2>/dev/null
  rm -f "$1/$2.csr" "$4"
  chmod 600 "$1/$2.key"
}

make_server_cert() {
  local ext="$1/$2.ext"
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' >"$ext"
  _sign "$1" "$2" "/CN=localhost" "$ext"
}

make_client_cert() {
  local ext="$1/$2.ext"
  printf 'extendedKeyUsage=clientAuth\n' >"$ext"
  _sign "$1" "$2" "/CN=$3" "$ext"
}

encrypt_key() {
  openssl pkcs8 -topk8 -v2 aes-256-cbc -passout pass:test-only -in "$1" -out "$2"
  chmod 600 "$2"
}
