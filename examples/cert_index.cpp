// SPDX-License-Identifier: MIT
// cert_index DIR: indexes the X.509 certificates in the files of DIR (DER,
// or PEM: every CERTIFICATE block of the file, so a bundle such as
// /etc/ssl/certs/ca-certificates.crt counts whole) by serial number and by
// signature algorithm, with owning values as the keys of std::map, and
// prints both indexes: serials as `openssl x509 -serial` prints them, in
// dercmp::less order (shorter serials first), each with its files, then
// each algorithm's OID with its count. A file that holds no certificate is
// named on stderr, with the first refusal met in it, and skipped.
//
// dercmp::pem_reader (der_pem.hpp) gives each PEM block's DER, and
// dercmp::reader (der_reader.hpp) walks the certificate with a sticky
// failure: one test at the end of the walk.
//
//   cert_index /etc/ssl/certs
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "der_pem.hpp"
#include "der_reader.hpp"
#include "der_value.hpp"

namespace {

std::map<dercmp::integer, std::vector<std::string>, dercmp::less> by_serial;
std::map<dercmp::oid, int, dercmp::less> by_algorithm;

// Indexes the certificate that `r` reads under `name`: 1, or 0 after
// saying what was refused, and where.
//   Certificate ::= SEQUENCE { tbsCertificate SEQUENCE { [0] version
//   OPTIONAL, serialNumber INTEGER, signature SEQUENCE { OID, ... }, ... }
int add(dercmp::reader r, const std::string &name) {
  dercmp::reader tbs = r.sequence().sequence();
  tbs.optional(DER_ZELK_ID_CONTEXT | DER_ZELK_ID_CONSTRUCTED | 0);
  dercmp::integer serial = tbs.integer();
  dercmp::oid algorithm = tbs.sequence().oid();
  r.finish();
  if (!r.ok()) {
    std::fprintf(stderr, "%s: byte %zu of a certificate: %s\n", name.c_str(),
                 r.error().offset, der_zelk_error_string(r.error().code));
    return 0;
  }
  by_serial[std::move(serial)].push_back(name);
  by_algorithm[std::move(algorithm)]++;
  return 1;
}

// Indexes the certificates of the file `text`: each CERTIFICATE block of
// its PEM, or, when it has no PEM block, the file as DER; their count.
int add_file(std::string_view text, const std::string &name) {
  dercmp::pem_reader pem(text);
  auto block = pem.next();
  if (!block && pem.error().code == DER_ZELK_E_NONE)
    return add(dercmp::reader(text), name);
  int count = 0;
  for (; block; block = pem.next())
    if (block->label == "CERTIFICATE")
      count += add(dercmp::reader(block->der), name);
  if (pem.error().code != DER_ZELK_E_NONE)
    std::fprintf(stderr, "%s: byte %zu: %s\n", name.c_str(), pem.error().offset,
                 der_zelk_error_string(pem.error().code));
  return count;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto &e : std::filesystem::directory_iterator(argv[1], ec))
    if (e.is_regular_file()) files.push_back(e.path());
  if (ec) {
    std::fprintf(stderr, "%s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());
  for (const auto &path : files) {
    std::ifstream f(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(f), {}};
    if (add_file(text, path.filename().string()) == 0)
      std::fprintf(stderr, "%s: no certificate\n", path.string().c_str());
  }
  for (const auto &[serial, names] : by_serial) {
    std::printf("serial %s:", dercmp::to_string(serial).c_str());
    for (const auto &name : names) std::printf(" %s", name.c_str());
    std::printf("\n");
  }
  for (const auto &[algorithm, count] : by_algorithm)
    std::printf("algorithm %s: %d\n", dercmp::to_string(algorithm).c_str(),
                count);
  // A lookup by a record over a static table, without making a key.
  static const uint32_t kSha256WithRsa[] = {1, 2, 840, 113549, 1, 1, 11};
  const auto found = by_algorithm.find(*dercmp::borrow_oid(kSha256WithRsa, 7));
  std::printf("sha256WithRSAEncryption: %d\n",
              found == by_algorithm.end() ? 0 : found->second);
  return 0;
}
