#!/usr/bin/env python3
"""Checks the instruction targets and writes the benchmark tables and plot.

usage: report.py RESULTS_DIR BUILD_DIR [--docs DOCS_DIR]

RESULTS_DIR holds what bench/run.sh left there: bench.json (Google
Benchmark), cg.out.* (callgrind, per call), sort.out.* (callgrind, whole
sorts) and run.txt (the machine's load). BUILD_DIR is the shared-library
build, for the PLT check and the compiler. Writes RESULTS_DIR/performance.md
and RESULTS_DIR/ns-per-call.svg; with --docs, also puts the tables into
DOCS_DIR/performance.md between its markers and the plot beside it.

Exits 1 when an instruction target is missed, the PLT check fails, or a
benchmark that should have run is missing. Timing is reported, never
judged: it depends on the machine's load, the instruction counts do not.
"""
import glob
import json
import math
import os
import platform
import re
import statistics
import subprocess
import sys

TYPES = ["octet", "printable", "ia5", "oid", "bmp", "universal", "bit",
         "integer"]
SHAPES = ["lastdiff", "equal", "countdiff"]
HASHED = ["octet", "oid", "bmp", "universal", "bit", "integer"]
PANELS = [("octet", "lastdiff"), ("octet", "equal"), ("oid", "equal"),
          ("bmp", "equal"), ("bit", "lastdiff"), ("integer", "lastdiff")]
IMPLS = ["ours", "floor", "memcmp", "peer"]
COLOURS = {"ours": "#d62728", "floor": "#1f77b4", "memcmp": "#7f7f7f",
           "peer": "#2ca02c"}
failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL " + msg)


def dumps(pattern):
    """{dump name: {event: count}} from callgrind's numbered dump files."""
    out = {}
    for path in glob.glob(pattern):
        name, events = None, []
        for line in open(path):
            if line.startswith("desc: Trigger: Client Request: "):
                name = line[31:].strip()
            elif line.startswith("events: "):
                events = line.split()[1:]
            elif line.startswith("summary: ") and name:
                out[name] = dict(zip(events, map(int, line.split()[1:])))
    return out


def per_call(costs):
    """{(group, variant, count): {impl: instructions per call}}."""
    raw, out = {}, {}
    for name, ev in costs.items():
        group, variant, impl, count, calls = name.split("/")
        raw.setdefault((group, variant, int(count), impl), {})[int(calls)] = ev["Ir"]
    for (group, variant, count, impl), by in raw.items():
        n = min(by)
        one = (by[2 * n] - by[n]) // n
        if by[n] != one * n:  # nothing but the calls may be counted
            fail("%s/%s/%s/%d: counts are not linear in the calls"
                 % (group, variant, impl, count))
        out.setdefault((group, variant, count), {})[impl] = one
    return out


def instructions(results):
    calls = per_call(dumps(os.path.join(results, "cg.out.*")))
    cmp_rows, hash_rows = [], []
    for (group, variant, count), c in sorted(
            calls.items(), key=lambda kv: (kv[0][0] == "hash", kv[0])):
        if group == "hash":
            limit = 1.10 * c["std"] + 8
            ok = c["ours"] <= limit
            hash_rows.append((variant, count, c["ours"], c["std"], limit, ok))
            if not ok:
                fail("hash/%s/%d: %d instructions, over 1.10 x %d + 8"
                     % (variant, count, c["ours"], c["std"]))
        else:
            limit = 1.05 * c["floor"] + 3
            ok = c["ours"] <= limit
            cmp_rows.append((group, variant, count, c["ours"], c["floor"],
                             limit, ok))
            if not ok:
                fail("%s/%s/%d: %d instructions, over 1.05 x %d + 3"
                     % (group, variant, count, c["ours"], c["floor"]))
    sorts, sort_n = {}, "?"
    for name, ev in dumps(os.path.join(results, "sort.out.*")).items():
        _, workload, impl, n = name.split("/")
        sorts.setdefault(workload, {})[impl] = ev
        sort_n = n
    for w, s in sorted(sorts.items()):
        r = s["ours"]["Ir"] / s["floor"]["Ir"]
        if r > 1.05:
            fail("sort/%s: %.3f of the floor's instructions" % (w, r))
    print("instructions: %d comparator workloads within 1.05 x floor + 3, "
          "%d of %d; hash within 1.10 x std::hash + 8, %d of %d; sorts "
          "within 1.05 x floor, %d of %d"
          % (len(cmp_rows), sum(r[-1] for r in cmp_rows), len(cmp_rows),
             sum(r[-1] for r in hash_rows), len(hash_rows),
             sum(s["ours"]["Ir"] <= 1.05 * s["floor"]["Ir"]
                 for s in sorts.values()), len(sorts)))
    if not cmp_rows or len(hash_rows) != 3 * len(HASHED) or len(sorts) != 2:
        fail("callgrind dumps missing in " + results)
    return cmp_rows, hash_rows, sorts, sort_n


def plt_check(build):
    """The shared library's printable and IA5 comparators must not reach
    der_zelk_octet_string_cmp through the PLT, nor any der_* name at all."""
    lib = sorted(glob.glob(os.path.join(build, "libdercmp.so.*.*.*")))
    before = len(failures)
    if not lib:
        return fail("no libdercmp.so in " + build)
    dis = subprocess.run(["objdump", "-d", "--no-show-raw-insn", lib[0]],
                         check=True, capture_output=True, text=True).stdout
    for fn in ["der_printable_string_cmp", "der_ia5_string_cmp"]:
        m = re.search(r"<%s>:\n(.*?)\n\n" % fn, dis, re.S)
        if not m:
            fail(fn + ": not in the disassembly")
        elif "der_zelk_octet_string_cmp@plt" in m.group(1):
            fail(fn + " calls der_zelk_octet_string_cmp through the PLT")
    if re.search(r"<der_\w+@plt>", dis):
        fail("the library calls one of its own der_* names through the PLT")
    print("PLT check on %s: %s" % (os.path.basename(lib[0]),
                                   "ok" if len(failures) == before else
                                   "FAIL"))


def timings(results):
    doc = json.load(open(os.path.join(results, "bench.json")))
    med, cvs = {}, []
    for b in doc["benchmarks"]:
        name = b.get("run_name", b["name"]).split("/min_time:")[0]
        if b.get("aggregate_name") == "cv":
            cvs.append(b["cpu_time"])
        elif b.get("aggregate_name") == "median" or (
                b.get("run_type") == "iteration" and name not in med):
            med[name] = b
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    for b in med.values():
        b["ns"] = b["cpu_time"] * scale[b.get("time_unit", "ns")]
    want = ["%s/%s/%s" % (t, s, i) for t in TYPES for s in SHAPES
            for i in IMPLS if not (s == "countdiff" and i == "memcmp")]
    want += ["sort/%s/%s" % (w, i) for w in ["oid", "serial"]
             for i in ["ours", "floor", "ours-ptr", "peer"]]
    want += ["map/%s/%s" % (p, i) for p in ["build", "probe"]
             for i in ["ours", "string"]]
    have = {n.rsplit("/", 1)[0] if n.split("/")[0] in TYPES else n
            for n in med}
    for w in want:
        if w not in have:
            fail("benchmark missing: " + w)
    print("benchmarks run: %d, of %d kinds expected, %d missing"
          % (len(med), len(want), len([w for w in want if w not in have])))
    series = {}
    for name, b in med.items():
        p = name.split("/")
        if p[0] in TYPES:
            series.setdefault(tuple(p[:3]), {})[int(p[3])] = b
    return doc["context"], med, series, cvs


def tables(results, build, instr, timing):
    cmp_rows, hash_rows, sorts, sort_n = instr
    ctx, med, series, cvs = timing
    out = []
    w = out.append
    run = open(os.path.join(results, "run.txt")).read().strip()
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    flags = re.search(r"CMAKE_CXX_FLAGS_RELEASE:\w+=(.*)", cache).group(1)
    cxx = re.search(r"CMAKE_CXX_COMPILER:\w+=(.*)", cache).group(1)
    version = subprocess.run([cxx, "--version"], capture_output=True,
                             text=True).stdout.splitlines()[0]
    cpu = re.search(r"model name\s*: (.*)", open("/proc/cpuinfo").read())
    w("Machine: %s, %d CPUs, %s %s. Compiler: %s, `%s`, shared libraries. "
      "%s" % (cpu.group(1) if cpu else platform.machine(), os.cpu_count(),
              platform.system(), platform.release(), version, flags, run))
    w("")
    w("Instructions per call (callgrind; exact, whatever the load). "
      "Comparators, target ours at most 1.05 x floor + 3, at 1 element, at "
      "64 KiB and where ours is furthest above its limit:")
    w("")
    w("| type | shape | ours / floor, 1 elem | ours / floor, 64 KiB "
      "| closest to the limit | all sizes |")
    w("|---|---|---:|---:|---:|---|")
    for t in TYPES:
        for s in SHAPES:
            rows = sorted(r for r in cmp_rows if r[:2] == (t, s))
            if not rows:
                continue
            top = max(rows, key=lambda r: r[3] - r[5])
            w("| %s | %s | %d / %d | %d / %d | %d / %d at %d | %s |"
              % (t, s, rows[0][3], rows[0][4], rows[-1][3], rows[-1][4],
                 top[3], top[4], top[2],
                 "met" if all(r[-1] for r in rows) else "**missed**"))
    w("")
    w("dercmp::hash against std::hash<std::string_view> on the bytes the "
      "record occupies, target at most 1.10 x std + 8:")
    w("")
    w("| type | bytes | ours | std::hash | limit | |")
    w("|---|---:|---:|---:|---:|---|")
    for t in HASHED:
        for r in sorted(r for r in hash_rows if r[0] == t):
            w("| %s | %d | %d | %d | %.1f | %s |"
              % (r[0], r[1], r[2], r[3], r[4], "met" if r[5] else
                 "**missed**"))
    w("")
    w("A whole std::sort of %s values, its own code included, target at "
      "most 1.05 x the floor's instructions:" % sort_n)
    w("")
    w("| sort | ours | floor | ours / floor | mispredicted, ours | "
      "mispredicted, floor |")
    w("|---|---:|---:|---:|---:|---:|")
    for k, s in sorted(sorts.items()):
        o, f = s["ours"], s["floor"]
        w("| %s | %d | %d | %.3f | %d | %d |" % (k, o["Ir"], f["Ir"],
                                                  o["Ir"] / f["Ir"],
                                                  o.get("Bcm", 0),
                                                  f.get("Bcm", 0)))
    w("")

    def ratio(t, s, impl, n):
        o = series.get((t, s, "ours"), {}).get(n)
        x = series.get((t, s, impl), {}).get(n)
        return o["ns"] / x["ns"] if o and x else None

    w("Time per call (median CPU time over the repetitions; below 1 ours is "
      "faster), at 1 element, at 64 KiB and at the worst size:")
    w("")
    w("| type | shape | ours, 1 elem (ns) | / floor, 1 elem | / floor, "
      "64 KiB | / floor, worst | / peer, 1 elem | / peer, 64 KiB | "
      "/ peer, worst |")
    w("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    peer_misses, floor_ratios = [], []
    for t in TYPES:
        for s in SHAPES:
            sizes = sorted(series.get((t, s, "ours"), {}))
            if not sizes:
                continue
            cells = ["%s | %s | %.2f" % (t, s, series[(t, s, "ours")][sizes[0]]["ns"])]
            for impl in ["floor", "peer"]:
                rs = [(ratio(t, s, impl, n), n) for n in sizes]
                rs = [x for x in rs if x[0]]
                if impl == "floor":
                    floor_ratios += [r for r, _ in rs]
                elif s != "countdiff":
                    peer_misses += [(r, "%s/%s/%d" % (t, s, n))
                                    for r, n in rs if r > 1.0]
                cells.append("%.2f | %.2f | %.2f (%d)" % (
                    rs[0][0], rs[-1][0], *max(rs)))
            w("| " + " | ".join(cells) + " |")
    w("")
    w("The worst size is in elements (bytes of the array for bit strings). "
      "Equal values of 64 KiB against raw memcmp on the same bytes:")
    w("")
    w("| type | ours (GB/s) | memcmp (GB/s) | ours / memcmp |")
    w("|---|---:|---:|---:|")
    thr = []
    for t in TYPES:
        o = series.get((t, "equal", "ours"), {})
        m = series.get((t, "equal", "memcmp"), {})
        if o and m:
            n = max(o)
            r = o[n]["bytes_per_second"] / m[n]["bytes_per_second"]
            thr.append((r, t))
            w("| %s | %.1f | %.1f | %.3f |" % (
                t, o[n]["bytes_per_second"] / 1e9,
                m[n]["bytes_per_second"] / 1e9, r))
    w("")

    def ms(name):
        return med[name]["ns"] / 1e6 if name in med else float("nan")

    w("Sorting with std::sort, and a std::unordered_map of 20-byte serial "
      "numbers (ms for the whole array or map):")
    w("")
    w("| sort | ours | floor | ours / floor | ours, pointers | peer, "
      "pointers | ours / peer, pointers |")
    w("|---|---:|---:|---:|---:|---:|---:|")
    sort_ratios = []
    for k in ["oid", "serial"]:
        v = {i: ms("sort/%s/%s" % (k, i))
             for i in ["ours", "floor", "ours-ptr", "peer"]}
        sort_ratios.append((v["ours"] / v["floor"], k))
        w("| %s | %.1f | %.1f | %.3f | %.1f | %.1f | %.2f |" % (
            k, v["ours"], v["floor"], v["ours"] / v["floor"], v["ours-ptr"],
            v["peer"], v["ours-ptr"] / v["peer"]))
    w("")
    w("| hash map | zelk_integer, dercmp::hash | std::string, std::hash | "
      "ours / string |")
    w("|---|---:|---:|---:|")
    for p in ["build", "probe"]:
        o, s = ms("map/%s/ours" % p), ms("map/%s/string" % p)
        w("| %s | %.1f | %.1f | %.2f |" % (p, o, s, o / s))
    w("")
    w("Timing targets (reported, never enforced):")
    w("")
    peer_misses.sort(reverse=True)
    w("- per call at most the peer's time at equal counts: " + (
        "missed on %d workloads, worst %s" % (len(peer_misses), ", ".join(
            "%s %.2f" % (n, r) for r, n in peer_misses[:4]))
        if peer_misses else "met on every workload"))
    if thr:
        low = [t for r, t in thr if r < 0.98]
        w("- equal 64 KiB at least 0.98 of memcmp's throughput: %s "
          "(lowest %s %.3f)" % ("missed for " + ", ".join(low) if low else
                                "met", min(thr)[1], min(thr)[0]))
    w("- sorts within 5 %% of the floor: %s (%s)" % (
        "met" if all(r <= 1.05 for r, _ in sort_ratios) else "missed",
        ", ".join("%s %.3f" % (k, r) for r, k in sort_ratios)))
    if cvs:
        cvs.sort()
        w("")
        w("Noise: the coefficient of variation of CPU time across "
          "repetitions is %.1f %% at the median benchmark, %.1f %% at the "
          "90th percentile and %.1f %% at worst; ours / floor over all "
          "per-call workloads has median %.3f (range %.2f to %.2f)." % (
              100 * statistics.median(cvs), 100 * cvs[int(0.9 * len(cvs))],
              100 * cvs[-1], statistics.median(floor_ratios),
              min(floor_ratios), max(floor_ratios)))
    return "\n".join(out) + "\n"


def svg(series):
    """ns per call against bytes compared, one panel per PANELS entry."""
    pw, ph, ml, mt, mb = 330, 230, 52, 24, 34
    o = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
         'font-family="sans-serif" font-size="10">' % (3 * pw, 2 * ph + 30),
         '<rect width="100%" height="100%" fill="white"/>',
         '<text x="%d" y="16" font-size="13" text-anchor="middle">dercmp: ns '
         'per comparison (median CPU time) against bytes compared, each side'
         '</text>' % (3 * pw // 2)]
    for i, (t, s) in enumerate(PANELS):
        x0, y0 = (i % 3) * pw + ml, 30 + (i // 3) * ph + mt
        w, h = pw - ml - 12, ph - mt - mb
        pts = {impl: sorted((int(b["bytes"]), b["ns"]) for b in series.get(
            (t, s, impl), {}).values()) for impl in IMPLS}
        ys = [y for p in pts.values() for _, y in p] or [1]
        lo, hi = 10 ** int(f"{min(ys):e}".split("e")[1]), max(ys) * 1.2
        lx = lambda b: x0 + w * (b.bit_length() - 1) / 16
        ly = lambda v: y0 + h - h * (_log(v) - _log(lo)) / (_log(hi) - _log(lo))
        o.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" '
                 'stroke="#999"/>' % (x0, y0, w, h))
        o.append('<text x="%d" y="%d" text-anchor="middle">%s/%s</text>'
                 % (x0 + w // 2, y0 - 6, t, s))
        for e in range(0, 17, 4):
            o.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>' % (
                lx(1 << e), y0 + h + 13, ["1", "16", "256", "4K", "64K"][e // 4]))
        d = lo
        while d <= hi:
            o.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>'
                     '<text x="%d" y="%.1f" text-anchor="end">%g</text>'
                     % (x0, x0 + w, ly(d), ly(d), x0 - 4, ly(d) + 3, d))
            d *= 10
        for k, impl in enumerate(IMPLS):
            line = " ".join("%.1f,%.1f" % (lx(b), ly(v)) for b, v in pts[impl])
            if line:
                o.append('<polyline fill="none" stroke-width="1.5" stroke="%s" '
                         'points="%s"/>' % (COLOURS[impl], line))
            o.append('<text x="%d" y="%d" fill="%s">%s</text>'
                     % (x0 + 6, y0 + 12 + 11 * k, COLOURS[impl], impl))
    o.append("</svg>")
    return "\n".join(o) + "\n"


def _log(v):
    return math.log10(max(v, 1e-3))


def main():
    args = sys.argv[1:]
    docs = None
    if "--docs" in args:
        docs = args[args.index("--docs") + 1]
        del args[args.index("--docs"):args.index("--docs") + 2]
    results, build = args
    plt_check(build)
    instr = instructions(results)
    timing = timings(results)
    md = tables(results, build, instr, timing)
    plot = svg(timing[2])
    open(os.path.join(results, "performance.md"), "w").write(md)
    open(os.path.join(results, "ns-per-call.svg"), "w").write(plot)
    if docs:
        page = os.path.join(docs, "performance.md")
        text = open(page).read()
        head, rest = text.split("<!-- bench:begin -->\n", 1)
        tail = rest.split("<!-- bench:end -->", 1)[1]
        open(page, "w").write(head + "<!-- bench:begin -->\n" + md +
                              "<!-- bench:end -->" + tail)
        open(os.path.join(docs, "ns-per-call.svg"), "w").write(plot)
        print("wrote %s and %s/ns-per-call.svg" % (page, docs))
    print("report: %d failed" % len(failures) if failures else "report: ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
