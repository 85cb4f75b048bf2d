#!/usr/bin/env python3
"""Runs every fuzz target of a fuzz build for a set time (and at most a set number of executions),
two at a time, and reports the executions and any crash of each.

Each target starts from its seeds in tests/fuzz/corpus/<name> plus what earlier runs kept in
<build>/corpus/<name>; new inputs go only to the latter, so the repository is never written.
A crash, a hang past the timeout or a failed invariant leaves its input in <build>/artifacts/.
"""
import argparse
import concurrent.futures
import glob
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def run_target(binary, build, seconds, runs):
    name = os.path.basename(binary)[: -len("_fuzz")]
    corpus = os.path.join(build, "corpus", name)
    artifacts = os.path.join(build, "artifacts", name) + "/"
    os.makedirs(corpus, exist_ok=True)
    os.makedirs(artifacts, exist_ok=True)
    command = [binary, "-max_total_time=%d" % seconds, "-timeout=10", "-rss_limit_mb=2048",
               "-print_final_stats=1", "-artifact_prefix=" + artifacts, corpus,
               os.path.join(HERE, "corpus", name)]
    if runs:
        command.insert(1, "-runs=%d" % runs)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            errors="replace")
    executions = re.findall(r"stat::number_of_executed_units:\s*(\d+)", result.stdout)
    seconds_taken = re.findall(r"Done \d+ runs in (\d+) second", result.stdout)
    crashes = glob.glob(artifacts + "*")
    return {
        "name": name,
        "ok": result.returncode == 0 and not crashes,
        "executions": int(executions[-1]) if executions else 0,
        "seconds": int(seconds_taken[-1]) if seconds_taken else seconds,
        "crashes": crashes,
        "log": result.stdout,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("build", help="the fuzz build folder")
    parser.add_argument("--seconds", type=int, default=30, help="time per target")
    parser.add_argument("--runs", type=int, default=0, help="stop a target after this many")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", help="comma-separated target names (default: all)")
    args = parser.parse_args()
    targets = sorted(glob.glob(os.path.join(args.build, "*_fuzz")))
    if args.only:
        names = args.only.split(",")
        targets = [t for t in targets if os.path.basename(t)[: -len("_fuzz")] in names]
    if not targets:
        sys.exit("run_fuzzers: no *_fuzz targets in " + args.build)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(
            lambda target: run_target(target, args.build, args.seconds, args.runs), targets))
    print("%-14s %14s %8s %8s  %s" % ("target", "executions", "seconds", "per sec", "crashes"))
    for r in results:
        print("%-14s %14d %8d %8d  %d" % (r["name"], r["executions"], r["seconds"],
                                          r["executions"] // max(r["seconds"], 1),
                                          len(r["crashes"])))
    failed = [r for r in results if not r["ok"]]
    for r in failed:
        print("\n---- %s failed; inputs kept: %s\n%s" % (r["name"], " ".join(r["crashes"]),
                                                      r["log"][-4000:]))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
