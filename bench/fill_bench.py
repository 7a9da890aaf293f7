#!/usr/bin/env python3
"""Peak memory and time of fill runs (--fill) by the number of records, for
the invoice form (80 x 40, 18 fields, 5 formulas) and the 125 x 200
benchmark form, as laser and as PDF, beside the floor of the PDF kind: a
plain cairo program writing the same number of invoice pages
(bench/pdf_floor.cpp), on letter paper (the 125 x 200 form's PDF scaled
down onto it with --fit). Every run is a fresh process writing to standard
output (/dev/null); peak RSS is the kernel's maximum resident set of that
process, as GNU time (/usr/bin/time) reports it. An invoice prints on one
page, so its forms/s are pages/s. Medians of --runs runs for the times; the memory is the largest of
the runs.

Usage: bench/fill_bench.py BUILD_DIR [--records 100,10000,100000]
                           [--big-pdf-records 100,1000,10000] [--runs N]
The 125 x 200 form's PDF takes about 7 ms a record, so its counts are
given apart.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def invoice_record(i):
    values = ["Customer %d" % i, "%d Main Street" % i, "Springfield"]
    for j in range(5):
        values += ["Widget %d" % j, str(j + 1), "%d.50" % (j + 2)]
    return ",".join(values)


def big_record(i):
    return ",".join("%02d" % ((i + j) % 100) for j in range(25))


def write_csv(path, make, count):
    with open(path, "w") as f:
        for i in range(count):
            f.write(make(i) + "\n")


def run(argv, cwd):
    """Runs a program to its end under GNU time, which starts it from its own
    small process (a child forked from this Python would count Python's
    pages as its own); (seconds, peak RSS in MB)."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        done = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd, stdout=null,
                              stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    err = done.stderr.decode(errors="replace")
    if done.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(argv), err))
    return elapsed, int(err.strip().splitlines()[-1]) / 1024.0


def measure(argv, cwd, runs):
    times, peaks = [], []
    for _ in range(runs):
        t, m = run(argv, cwd)
        times.append(t)
        peaks.append(m)
    return statistics.median(times), max(peaks)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--records", default="100,10000,100000")
    ap.add_argument("--big-pdf-records", default="100,1000,10000")
    ap.add_argument("--runs", type=int, default=3)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    # Letter paper, on which the invoice's 80 columns fit, for the program
    # and the floor alike.
    os.environ["PAPERSIZE"] = "letter"
    program = os.path.join(build, "cobalt-k")
    floor = os.path.join(build, "bench", "pdf_floor")
    counts = [int(n) for n in a.records.split(",")]
    big_pdf = [int(n) for n in a.big_pdf_records.split(",")]
    with tempfile.TemporaryDirectory() as d:
        subprocess.check_call([os.path.join(build, "bench", "make_bench_form"),
                               os.path.join(d, "INVOICE.CKF"), "invoice"])
        subprocess.check_call([os.path.join(build, "bench", "make_bench_form"),
                               os.path.join(d, "BIG.CKF")])
        write_csv(os.path.join(d, "one.csv"), invoice_record, 1)
        subprocess.check_call([program, "--fill", "INVOICE.CKF", "--data", "one.csv",
                               "--printer", "laser", "--output", "one.prn"], cwd=d,
                              stderr=subprocess.DEVNULL)
        rows = []
        for form, make, kinds in (("invoice", invoice_record, ("laser", "pdf")),
                                  ("125 x 200", big_record, ("laser", "pdf"))):
            name = "INVOICE.CKF" if form == "invoice" else "BIG.CKF"
            for kind in kinds:
                wanted = big_pdf if (form != "invoice" and kind == "pdf") else counts
                for n in wanted:
                    csv = os.path.join(d, "data.csv")
                    write_csv(csv, make, n)
                    # The 125-column form is scaled down onto the paper.
                    fit = ["--fit"] if kind == "pdf" else []
                    t, m = measure([program, "--fill", name, "--data", "data.csv",
                                    "--printer", kind, "--output", "-"] + fit, d, a.runs)
                    rows.append((form, kind, n, t, m))
                    print("%-10s %-6s %7d records  %9.3f s  %8.0f forms/s  %6.1f MB"
                          % (form, kind, n, t, n / t, m), flush=True)
                    if form == "invoice" and kind == "pdf":
                        t, m = measure([floor, "one.prn", str(n)], d, a.runs)
                        print("%-10s %-6s %7d pages    %9.3f s  %8.0f forms/s  %6.1f MB"
                              % ("floor", "cairo", n, t, n / t, m), flush=True)
        print()
        for form in ("invoice", "125 x 200"):
            for kind in ("laser", "pdf"):
                peaks = [m for f, k, _, _, m in rows if f == form and k == kind]
                if peaks:
                    print("%s %s: peak RSS %.1f .. %.1f MB (%.1f %% apart)"
                          % (form, kind, min(peaks), max(peaks),
                             100.0 * (max(peaks) - min(peaks)) / min(peaks)))


if __name__ == "__main__":
    main()
