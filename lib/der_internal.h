// SPDX-License-Identifier: MIT
// der_internal.h: what the library's units share and nothing exports: the
// universal identifiers that DER refuses, and the reader of the common
// header, which der_zelk_tlv_read and the cursor both try first.
#ifndef DERCMP_LIB_DER_INTERNAL_H
#define DERCMP_LIB_DER_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace dercmp_internal {

// The universal tags that DER refuses with the primitive form and with the
// constructed form, one bit per tag below 31. Each type that X.690 defines
// has one form: constructed for EXTERNAL (8), EMBEDDED PDV (11), SEQUENCE
// (16), SET (17) and CHARACTER STRING (29), primitive for all the others
// (DER has no constructed strings); tag 0 is end-of-contents in either.
// Tag 15, which X.690 reserves, and the high tag numbers, which it leaves
// undefined, name no type whose form could be known: both forms pass.
constexpr uint32_t kConstructedOnly =
    1u << 8 | 1u << 11 | 1u << 16 | 1u << 17 | 1u << 29;
constexpr uint32_t kPrimitiveOnly =
    0x7fffffffu & ~kConstructedOnly & ~(1u << 0 | 1u << 15);
constexpr uint32_t kRefusedTags[2] = {1u << 0 | kConstructedOnly,
                                      1u << 0 | kPrimitiveOnly};

// Whether DER refuses the one-byte identifier `id` of a universal tag.
inline bool refused_identifier(unsigned id) {
  return id < 0x40 && (kRefusedTags[id >> 5 & 1] >> (id & 0x1f) & 1);
}

// The common header, accepted whole: a one-byte identifier that DER allows
// and a length of one to three bytes, of an element that the `len` bytes
// at `der` hold. Returns the header's bytes (2 to 4) and sets `*length` to
// the content's; returns 0 for anything else, which der_zelk_tlv_read's
// full reader judges from the first byte again.
inline size_t short_header(const uint8_t *der, size_t len, size_t *length) {
  if (len < 2 || (der[0] & 0x1f) == 0x1f || refused_identifier(der[0]))
    return 0;
  size_t l = der[1];
  size_t i = 2;
  if (l >= 0x80) {
    if (l == 0x81 && len > 2 && der[2] >= 0x80) {
      l = der[2];
      i = 3;
    } else if (l == 0x82 && len > 3 && der[2] != 0) {
      l = size_t{der[2]} << 8 | der[3];
      i = 4;
    } else {
      return 0;
    }
  }
  if (l > len - i) return 0;
  *length = l;
  return i;
}

}  // namespace dercmp_internal

#endif  // DERCMP_LIB_DER_INTERNAL_H
