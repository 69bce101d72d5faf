// SPDX-License-Identifier: MIT
// cert_index DIR: indexes the X.509 certificates in the files of DIR (DER,
// or PEM: the first certificate of the file) by serial number and by
// signature algorithm, with owning values as the keys of std::map, and
// prints both indexes: serials as `openssl x509 -serial` prints them, in
// dercmp::less order (shorter serials first), each with its files, then
// each algorithm's OID with its count. A file that holds no certificate
// is named on stderr and skipped.
//
//   cert_index /etc/ssl/certs
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "der_value.hpp"

namespace {

using bytes = std::vector<uint8_t>;

// The DER of the first PEM certificate in `text`, or `text` itself.
bytes der_of(const bytes &text) {
  const std::string_view all(reinterpret_cast<const char *>(text.data()),
                             text.size());
  const std::string_view begin = "-----BEGIN CERTIFICATE-----";
  const size_t from = all.find(begin), to = all.find("-----END", from);
  if (from == all.npos || to == all.npos) return text;
  bytes der;
  uint32_t bits = 0;
  int count = 0;
  for (char c : all.substr(from + begin.size(), to - from - begin.size())) {
    const char *digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char *d = c != '\0' ? std::strchr(digits, c) : nullptr;
    if (d == nullptr) continue;  // Line breaks and '=' padding.
    bits = bits << 6 | static_cast<uint32_t>(d - digits);
    if ((count += 6) >= 8) {
      count -= 8;
      der.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return der;
}

// The next element of `in`, which then starts after it.
std::optional<der_zelk_tlv> next(std::string_view &in) {
  der_zelk_tlv t;
  const ptrdiff_t n = der_zelk_tlv_read(
      &t, reinterpret_cast<const uint8_t *>(in.data()), in.size(), nullptr);
  if (n < 0) return std::nullopt;
  in.remove_prefix(static_cast<size_t>(n));
  return t;
}

// The next element of `in` if it has the universal tag `tag`.
std::optional<der_zelk_tlv> next(std::string_view &in, uint32_t tag) {
  auto t = next(in);
  if (t && (t->tag_class != 0 || t->tag != tag)) return std::nullopt;
  return t;
}

std::string_view inside(const der_zelk_tlv &t) {
  return {reinterpret_cast<const char *>(t.content), t.length};
}

struct fields {
  dercmp::integer serial;
  dercmp::oid algorithm;
};

// Certificate ::= SEQUENCE { tbsCertificate SEQUENCE { [0] version
// OPTIONAL, serialNumber INTEGER, signature SEQUENCE { OID, ... }, ... }
std::optional<fields> read_certificate(const bytes &der) {
  std::string_view in(reinterpret_cast<const char *>(der.data()), der.size());
  auto cert = next(in, 16);  // SEQUENCE
  if (!cert) return std::nullopt;
  std::string_view c = inside(*cert);
  auto tbs = next(c, 16);
  if (!tbs) return std::nullopt;
  std::string_view t = inside(*tbs);
  std::string_view peek = t;
  if (auto v = next(peek); v && v->tag_class == 2 && v->tag == 0) t = peek;
  auto serial = next(t, DER_ZELK_TAG_INTEGER);
  auto alg = next(t, 16);
  if (!serial || !alg) return std::nullopt;
  std::string_view a = inside(*alg);
  auto oid = next(a, DER_ZELK_TAG_OID);
  if (!oid) return std::nullopt;
  auto s = dercmp::integer::from_der(serial->content, serial->length);
  auto o = dercmp::oid::from_der(oid->content, oid->length);
  if (!s || !o) return std::nullopt;
  return fields{std::move(*s), std::move(*o)};
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  std::map<dercmp::integer, std::vector<std::string>, dercmp::less> by_serial;
  std::map<dercmp::oid, int, dercmp::less> by_algorithm;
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
    const bytes text{std::istreambuf_iterator<char>(f), {}};
    auto cert = read_certificate(der_of(text));
    if (!cert) {
      std::fprintf(stderr, "%s: no certificate\n", path.string().c_str());
      continue;
    }
    by_serial[cert->serial].push_back(path.filename().string());
    by_algorithm[cert->algorithm]++;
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
