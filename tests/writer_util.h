/* SPDX-License-Identifier: MIT */
// writer_util.h: the writer's typed puts behind one call, for the writer's
// tests and its fuzz target.
//
// Header-only C++14 on top of test_util.h, with no test framework.
#ifndef DERCMP_TEST_WRITER_UTIL_H
#define DERCMP_TEST_WRITER_UTIL_H

#include <cstdint>

#include "der_codec.h"
#include "test_util.h"

namespace dercmp_test {

// Calls the typed put of kind `k` on the record `v`.
inline void WriterPut(der_zelk_writer *w, Kind k, uint32_t id, const Value &v) {
  void *d = const_cast<void *>(v.data);
  switch (k) {
    case Kind::kOctet:
    case Kind::kPrintable:
    case Kind::kIa5: {
      const zelk_octet_string r = {v.length, static_cast<uint8_t *>(d)};
      if (k == Kind::kOctet) der_zelk_writer_put_octet_string(w, id, &r);
      if (k == Kind::kPrintable)
        der_zelk_writer_put_printable_string(w, id, &r);
      if (k == Kind::kIa5) der_zelk_writer_put_ia5_string(w, id, &r);
      return;
    }
    case Kind::kOid: {
      const zelk_oid r = {v.length, static_cast<uint32_t *>(d)};
      return der_zelk_writer_put_oid(w, id, &r);
    }
    case Kind::kBmp: {
      const zelk_bmp_string r = {v.length, static_cast<uint16_t *>(d)};
      return der_zelk_writer_put_bmp_string(w, id, &r);
    }
    case Kind::kUniversal: {
      const zelk_universal_string r = {v.length, static_cast<uint32_t *>(d)};
      return der_zelk_writer_put_universal_string(w, id, &r);
    }
    case Kind::kBit: {
      const zelk_bit_string r = {v.length, static_cast<uint8_t *>(d)};
      return der_zelk_writer_put_bit_string(w, id, &r);
    }
    case Kind::kInteger: {
      const zelk_integer r = {v.length, static_cast<uint8_t *>(d), v.negative};
      return der_zelk_writer_put_integer(w, id, &r);
    }
  }
}

}  // namespace dercmp_test

#endif  // DERCMP_TEST_WRITER_UTIL_H
