// SPDX-License-Identifier: MIT

// The certificate job of bench/e2e.cpp in Go with cryptobyte, as a Go
// program does it: each certificate read to its serial number (a big.Int),
// signature algorithm, issuer attributes (type and checked value) and
// public key, then the serial numbers sorted and each found again. It reads
// the same certificates, repeats them to about 10^5 (DERCMP_BENCH_COUNT)
// and prints the median of five runs as "go e2e: <ns> ns per certificate,
// <n> certificates"; timed, never counted.
package main

import (
	stdasn1 "encoding/asn1"
	"encoding/pem"
	"fmt"
	"math/big"
	"os"
	"sort"
	"strconv"
	"time"
	"unicode/utf8"

	"golang.org/x/crypto/cryptobyte"
	"golang.org/x/crypto/cryptobyte/asn1"
)

func printable(b []byte) bool {
	for _, c := range b {
		ok := c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' || c >= '0' && c <= '9'
		switch c {
		case ' ', '\'', '(', ')', '+', ',', '-', '.', '/', ':', '=', '?':
			ok = true
		}
		if !ok {
			return false
		}
	}
	return true
}

func value(tag asn1.Tag, b []byte) bool {
	switch tag {
	case asn1.PrintableString:
		return printable(b)
	case asn1.UTF8String:
		return utf8.Valid(b)
	case asn1.IA5String:
		for _, c := range b {
			if c > 0x7f {
				return false
			}
		}
		return true
	case asn1.Tag(20): // T61String
		return true
	case asn1.Tag(30): // BMPString
		if len(b)%2 != 0 {
			return false
		}
		for i := 0; i < len(b); i += 2 {
			if u := uint16(b[i])<<8 | uint16(b[i+1]); u >= 0xd800 && u < 0xe000 {
				return false
			}
		}
		return true
	case asn1.Tag(28): // UniversalString
		if len(b)%4 != 0 {
			return false
		}
		for i := 0; i < len(b); i += 4 {
			c := uint32(b[i])<<24 | uint32(b[i+1])<<16 | uint32(b[i+2])<<8 | uint32(b[i+3])
			if c > 0x10ffff || c >= 0xd800 && c < 0xe000 {
				return false
			}
		}
		return true
	}
	return false
}

type tally struct{ certs, attributes, found int }

func job(certs [][]byte) tally {
	var t tally
	serials := make([]*big.Int, 0, len(certs))
	for _, der := range certs {
		input := cryptobyte.String(der)
		var cert, tbs, alg, name cryptobyte.String
		var spki cryptobyte.String
		serial := new(big.Int)
		var oid, atype stdasn1.ObjectIdentifier
		ok := input.ReadASN1(&cert, asn1.SEQUENCE) &&
			cert.ReadASN1(&tbs, asn1.SEQUENCE) &&
			tbs.SkipOptionalASN1(asn1.Tag(0).Constructed().ContextSpecific()) &&
			tbs.ReadASN1Integer(serial) &&
			tbs.ReadASN1(&alg, asn1.SEQUENCE) &&
			alg.ReadASN1ObjectIdentifier(&oid) &&
			tbs.ReadASN1(&name, asn1.SEQUENCE)
		for ok && !name.Empty() {
			var rdn cryptobyte.String
			ok = name.ReadASN1(&rdn, asn1.SET)
			for ok && !rdn.Empty() {
				var atv, v cryptobyte.String
				var tag asn1.Tag
				ok = rdn.ReadASN1(&atv, asn1.SEQUENCE) &&
					atv.ReadASN1ObjectIdentifier(&atype) &&
					atv.ReadAnyASN1(&v, &tag) && value(tag, v)
				if ok {
					t.attributes++
				}
			}
		}
		var key []byte
		ok = ok && tbs.SkipASN1(asn1.SEQUENCE) && tbs.SkipASN1(asn1.SEQUENCE) &&
			tbs.ReadASN1(&spki, asn1.SEQUENCE) && spki.SkipASN1(asn1.SEQUENCE) &&
			spki.ReadASN1BitStringAsBytes(&key)
		if !ok {
			panic("a certificate not read whole")
		}
		serials = append(serials, serial)
		t.certs++
	}
	sorted := append([]*big.Int(nil), serials...)
	sort.Slice(sorted, func(i, j int) bool { return sorted[i].Cmp(sorted[j]) < 0 })
	for _, s := range serials {
		i := sort.Search(len(sorted), func(i int) bool { return sorted[i].Cmp(s) >= 0 })
		if i < len(sorted) && sorted[i].Cmp(s) == 0 {
			t.found++
		}
	}
	return t
}

func main() {
	root := os.Args[1]
	own, err := os.ReadFile(root + "/tests/data/cert.der")
	if err != nil {
		panic(err)
	}
	distinct := [][]byte{own}
	if bundle, err := os.ReadFile("/etc/ssl/certs/ca-certificates.crt"); err == nil {
		for {
			var b *pem.Block
			b, bundle = pem.Decode(bundle)
			if b == nil {
				break
			}
			if b.Type == "CERTIFICATE" {
				distinct = append(distinct, b.Bytes)
			}
		}
	}
	want := 100000
	if s := os.Getenv("DERCMP_BENCH_COUNT"); s != "" {
		want, _ = strconv.Atoi(s)
	}
	var certs [][]byte
	for len(certs) < want || len(certs) == 0 {
		for _, d := range distinct {
			certs = append(certs, append([]byte(nil), d...))
		}
	}
	if t := job(certs[:len(distinct)]); t.found != t.certs {
		panic("a serial not found")
	}
	var times []float64
	for run := 0; run < 5; run++ {
		start := time.Now()
		job(certs)
		times = append(times, float64(time.Since(start).Nanoseconds())/float64(len(certs)))
	}
	sort.Float64s(times)
	fmt.Printf("go e2e: %.1f ns per certificate, %d certificates\n", times[2], len(certs))
}
