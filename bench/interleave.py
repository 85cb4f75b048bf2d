#!/usr/bin/env python3
"""Times several commands in interleaved rounds: each round runs every command once, in a fresh
random order. On a machine shared with other work, a slow stretch then hits every command alike
instead of whichever hyperfine happened to be running, so the ratios stay meaningful.

    interleave.py --rounds N --warmup W --json OUT name=command ...

Prints a table of the median and minimum wall time and the median CPU time (user + system of the
command and its children) of each command, with the ratios of the medians to the commands named by
--baseline and --floor when given.
"""
import argparse
import json
import os
import random
import shlex
import statistics
import time


def run_once(argv):
    started = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - started
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"interleave: {shlex.join(argv)} failed")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--json")
    parser.add_argument("--baseline")
    parser.add_argument("--floor")
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()

    commands = {}
    for item in args.commands:
        name, _, command = item.partition("=")
        commands[name] = shlex.split(command)
    wall = {name: [] for name in commands}
    cpu = {name: [] for name in commands}
    for round_number in range(args.warmup + args.rounds):
        order = list(commands)
        random.shuffle(order)
        for name in order:
            w, c = run_once(commands[name])
            if round_number >= args.warmup:
                wall[name].append(w)
                cpu[name].append(c)

    if args.json:
        with open(args.json, "w") as out:
            json.dump({"rounds": args.rounds, "warmup": args.warmup,
                       "results": {n: {"wall": wall[n], "cpu": cpu[n]} for n in commands}}, out)

    median = {name: statistics.median(wall[name]) * 1000 for name in commands}
    head = "| command | median ms | min ms | CPU ms (median) |"
    rule = "|---|---:|---:|---:|"
    if args.baseline:
        head += f" / {args.baseline} |"
        rule += "---:|"
    if args.floor:
        head += f" / {args.floor} |"
        rule += "---:|"
    print(head)
    print(rule)
    for name in commands:
        row = (f"| {name} | {median[name]:.1f} | {min(wall[name]) * 1000:.1f} "
               f"| {statistics.median(cpu[name]) * 1000:.1f} |")
        if args.baseline:
            row += f" {median[name] / median[args.baseline]:.3f} |"
        if args.floor:
            row += f" {median[name] / median[args.floor]:.3f} |"
        print(row)


if __name__ == "__main__":
    main()
