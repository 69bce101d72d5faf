#!/usr/bin/env python3
"""Turns the benchmark's JSON output into the Performance tables and the
data for the plot.

usage: report.py BENCH_JSON OUT_DIR [INSTR_SUMMARY]

Writes OUT_DIR/summary.md (tables of medians and ratios, and the targets)
and OUT_DIR/ns.dat (nanoseconds per call against bytes, for plot.gp). It
never fails on timing: timing targets are reported, not enforced.
"""
import json
import os
import statistics
import sys

TYPES = ["octet", "printable", "ia5", "oid", "bmp", "universal", "bit",
         "integer"]
SHAPES = ["lastdiff", "equal", "countdiff"]
# Panels of the plot, in the order plot.gp draws them.
PANELS = [("octet", "lastdiff"), ("octet", "equal"), ("oid", "equal"),
          ("bmp", "equal"), ("bit", "lastdiff"), ("integer", "lastdiff")]
IMPLS = ["ours", "floor", "memcmp", "peer"]


def load(path):
    with open(path) as f:
        doc = json.load(f)
    med, cv = {}, {}
    for b in doc["benchmarks"]:
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            agg = b.get("aggregate_name")
            if agg == "median":
                med[name] = b
            elif agg == "cv":
                cv[name] = b["cpu_time"]
        elif name not in med:
            # A run without repetitions has no aggregates.
            med[name] = b
    return doc["context"], med, cv


def ns(b):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
    return b["cpu_time"] * scale


def main():
    bench_json, out_dir = sys.argv[1], sys.argv[2]
    instr = sys.argv[3] if len(sys.argv) > 3 else None
    ctx, med, cv = load(bench_json)

    # Index the per-call benchmarks: (type, shape, impl) -> {count: bench}.
    series = {}
    for name, b in med.items():
        parts = name.split("/")
        if len(parts) == 4 and parts[0] in TYPES:
            series.setdefault(tuple(parts[:3]), {})[int(parts[3])] = b

    def get(t, s, impl, n):
        return series.get((t, s, impl), {}).get(n)

    out = []
    w = out.append
    w("Medians over the repetitions, CPU time per call; a ratio below 1 "
      "means ours is faster.")
    w("")
    w("| type | shape | ours, 1 elem (ns) | ours / floor, 1 elem | "
      "ours / floor, 64 KiB | ours / floor, worst size | "
      "ours / peer, 1 elem | ours / peer, 64 KiB | ours / peer, worst size |")
    w("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    peer_misses = []
    floor_ratios = []
    for t in TYPES:
        for s in SHAPES:
            ours = series.get((t, s, "ours"), {})
            if not ours:
                continue
            sizes = sorted(ours)
            lo, hi = sizes[0], sizes[-1]

            def ratio(impl, n):
                o, x = get(t, s, "ours", n), get(t, s, impl, n)
                return ns(o) / ns(x) if o and x else None

            def fmt(r):
                return "-" if r is None else "%.2f" % r

            fr = [ratio("floor", n) for n in sizes]
            pr = [ratio("peer", n) for n in sizes]
            floor_ratios += [r for r in fr if r]
            worst_f = max((r, n) for r, n in zip(fr, sizes) if r)
            worst_p = max((r, n) for r, n in zip(pr, sizes) if r)
            if s != "countdiff":
                for r, n in zip(pr, sizes):
                    if r and r > 1.0:
                        peer_misses.append((r, "%s/%s/%d" % (t, s, n)))
            w("| %s | %s | %.2f | %s | %s | %.2f (%d) | %s | %s | %.2f (%d) |"
              % (t, s, ns(ours[lo]), fmt(fr[0]), fmt(fr[-1]), worst_f[0],
                 worst_f[1], fmt(pr[0]), fmt(pr[-1]), worst_p[0], worst_p[1]))
    w("")
    w("The worst size is given in elements (bytes of the array for bit "
      "strings).")
    w("")

    w("Equal values of 64 KiB, throughput against raw memcmp on the same "
      "bytes:")
    w("")
    w("| type | ours (GB/s) | memcmp (GB/s) | ours / memcmp |")
    w("|---|---:|---:|---:|")
    thr = []
    for t in TYPES:
        o = series.get((t, "equal", "ours"), {})
        m = series.get((t, "equal", "memcmp"), {})
        if not o:
            continue
        n = max(o)
        r = o[n]["bytes_per_second"] / m[n]["bytes_per_second"]
        thr.append((r, t))
        w("| %s | %.1f | %.1f | %.3f |" % (t, o[n]["bytes_per_second"] / 1e9,
                                           m[n]["bytes_per_second"] / 1e9, r))
    w("")

    sorts = {}
    for name, b in med.items():
        parts = name.split("/")
        if parts[0] == "sort":
            sorts.setdefault(parts[1], {})[parts[2]] = ns(b) / 1e6
    sort_ratios = []
    if sorts:
        w("Sorting with std::sort (ms per sort of the whole array):")
        w("")
        w("| workload | ours | floor | ours / floor | ours, pointers | "
          "peer (pointers) | ours, pointers / peer |")
        w("|---|---:|---:|---:|---:|---:|---:|")
        for k in sorted(sorts):
            v = sorts[k]
            sort_ratios.append((v["ours"] / v["floor"], k))
            w("| %s | %.1f | %.1f | %.3f | %.1f | %.1f | %.2f |"
              % (k, v["ours"], v["floor"], v["ours"] / v["floor"],
                 v["ours-ptr"], v["peer"], v["ours-ptr"] / v["peer"]))
        w("")

    w("Targets (timing is reported, never enforced):")
    w("")
    if peer_misses:
        peer_misses.sort(reverse=True)
        w("- per call at most the peer's time at equal counts: missed on "
          "%d workloads, worst %s" % (len(peer_misses), ", ".join(
              "%s %.2f" % (n, r) for r, n in peer_misses[:5])))
    else:
        w("- per call at most the peer's time at equal counts: met on every "
          "workload")
    low = [x for x in thr if x[0] < 0.98]
    w("- equal 64 KiB at least 0.98 of memcmp throughput: %s (lowest %s %.3f)"
      % ("met" if not low else "missed for " + ", ".join(t for _, t in low),
         min(thr)[1], min(thr)[0]))
    if sort_ratios:
        bad = [x for x in sort_ratios if x[0] > 1.05]
        w("- sorts within 5%% of the floor: %s (%s)" % (
            "met" if not bad else "missed",
            ", ".join("%s %.3f" % (k, r) for r, k in sort_ratios)))
    if instr and os.path.exists(instr):
        with open(instr) as f:
            for line in f:
                if line.strip():
                    w("- callgrind: " + line.strip())
    w("")
    cvs = sorted(v for v in cv.values())
    if cvs:
        w("Noise: the coefficient of variation of CPU time across repetitions "
          "is %.1f%% at the median benchmark, %.1f%% at the 90th percentile "
          "and %.1f%% at worst; ours / floor over all per-call workloads has "
          "median %.3f (range %.2f to %.2f)." % (
              100 * statistics.median(cvs), 100 * cvs[int(0.9 * len(cvs))],
              100 * cvs[-1], statistics.median(floor_ratios),
              min(floor_ratios), max(floor_ratios)))
        w("")

    with open(os.path.join(out_dir, "summary.md"), "w") as f:
        f.write("\n".join(out))

    with open(os.path.join(out_dir, "ns.dat"), "w") as f:
        f.write("# bytes ns, one block per panel and implementation\n")
        for t, s in PANELS:
            for impl in IMPLS:
                f.write("# %s/%s/%s\n" % (t, s, impl))
                pts = series.get((t, s, impl), {})
                for n in sorted(pts):
                    f.write("%d %.4f\n" % (pts[n]["bytes"], ns(pts[n])))
                if not pts:
                    f.write("nan nan\n")
                f.write("\n\n")
    print("\n".join(out))


if __name__ == "__main__":
    main()
