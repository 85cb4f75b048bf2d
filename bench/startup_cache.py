#!/usr/bin/env python3
"""Start-up cache: time from start to the main window of real applications from Debian (jEdit and
JabRef) under an Xvfb of our own, four ways in alternating rounds: the application's own start
script, the launcher without the cache, the launcher with its cache made, and the launcher's
writing run (its cache folder emptied first). Each run is ended with SIGTERM, as a session ends
it, so that an archive written at exit is complete before the next run.

  startup_cache.py JLAUNCH WINDOW_WATCH OUT_DIR [ROUNDS]

Writes OUT_DIR/startup_cache.md and the raw times (startup_cache.json)."""
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

JDKS = [("17", "/usr/lib/jvm/java-17-openjdk-amd64"), ("25", "/usr/lib/jvm/temurin-25-jdk-amd64")]
MIN_W, MIN_H = 500, 400  # larger than either application's splash


def jabref_class_path():
    env = dict(os.environ, DEBUG_WRAPPER="1", JAVA_CMD="/bin/true")
    out = subprocess.run(["jabref"], env=env, capture_output=True, text=True).stderr
    words = out.split()
    return words[words.index("-classpath") + 1]


def apps():
    found = []
    if shutil.which("jedit"):
        found.append({"name": "jEdit", "script": ["jedit", "-noserver"], "args": ["-noserver"],
                      "cp": "/usr/share/jedit/jedit.jar", "main": "org.gjt.sp.jedit.jEdit",
                      "vm": ""})
    if shutil.which("jabref"):
        found.append({"name": "JabRef", "script": ["jabref"], "args": [], "cp": jabref_class_path(),
                      "main": "net.sf.jabref.JabRefMain",
                      "vm": "--add-opens=java.desktop/java.awt=ALL-UNNAMED"})
    return found


def install(jlaunch, folder, app, home, cache):
    os.makedirs(folder, exist_ok=True)
    exe = os.path.join(folder, "app")
    shutil.copy(jlaunch, exe)
    lines = ["[Class Path]", "Class Path=" + app["cp"], "[Java Runtime Environment]",
             "Main Class=" + app["main"], "JRE Path=" + home,
             "Virtual Machine Parameters=" + app["vm"]]
    if cache:
        lines.append("Start-up Cache=" + cache)
    with open(exe + ".ini", "w") as ini:
        ini.write("\n".join(lines) + "\n")
    return [exe] + app["args"]


def timed(watch, command, env, limit=120):
    out = subprocess.run([watch, str(MIN_W), str(MIN_H), str(limit)] + command, env=env,
                         capture_output=True, text=True).stdout.split()
    return int(out[-1]) / 1000.0 if out and int(out[-1]) >= 0 else None


def main():
    jlaunch, watch, out_dir = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    os.makedirs(out_dir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="jlaunch-cache-bench-")
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=[write_fd], stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = os.read(read_fd, 16).decode().strip()
    results = {}
    try:
        for jdk, home in JDKS:
            if not os.path.exists(home + "/release"):
                continue
            for app in apps():
                key = "%s, JDK %s" % (app["name"], jdk)
                base = os.path.join(work, jdk, app["name"])
                env = dict(os.environ, DISPLAY=":" + display, JAVA_HOME=home)
                write_cache = os.path.join(base, "write-cache")
                commands = {
                    "script": app["script"],
                    "no cache": install(jlaunch, base + "/plain", app, home, None),
                    "cache": install(jlaunch, base + "/cached", app, home, base + "/cache"),
                    "writing run": install(jlaunch, base + "/writing", app, home, write_cache),
                }
                timed(watch, commands["cache"], env)  # makes the archive
                made = os.listdir(base + "/cache")
                print(key, "cache folder after the first run:", made, flush=True)
                times = {name: [] for name in commands}
                names = list(commands)
                for r in range(rounds + 1):  # round 0 warms up
                    order = names[r % len(names):] + names[:r % len(names)]
                    for name in order:
                        if name == "writing run":
                            shutil.rmtree(write_cache, ignore_errors=True)
                        t = timed(watch, commands[name], env)
                        if r > 0 and t is not None:
                            times[name].append(t)
                results[key] = times
                print(key, {n: statistics.median(v) for n, v in times.items() if v}, flush=True)
    finally:
        xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)
    with open(os.path.join(out_dir, "startup_cache.json"), "w") as raw:
        json.dump(results, raw, indent=1)
    lines = ["| application, runtime | own script | launcher, no cache | launcher, cache | "
             "writing run | cache / script | cache / no cache | writing / no cache |",
             "|---|---|---|---|---|---|---|---|"]
    by_jdk = {}
    for key, times in results.items():
        med = {n: statistics.median(v) for n, v in times.items() if v}
        if len(med) < 4:
            lines.append("| %s | incomplete: %s |" % (key, {n: len(v) for n, v in times.items()}))
            continue
        ratio = med["cache"] / med["script"]
        by_jdk.setdefault(key.split("JDK ")[1], []).append(ratio)
        lines.append("| %s | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.3f | %.3f | %.3f |" % (
            key, med["script"], med["no cache"], med["cache"], med["writing run"], ratio,
            med["cache"] / med["no cache"], med["writing run"] / med["no cache"]))
    lines.append("")
    for jdk, ratios in by_jdk.items():
        geo = math.exp(sum(math.log(r) for r in ratios) / len(ratios))
        lines.append("Geometric mean of cache / script, JDK %s: %.3f (%d applications, medians of %d "
                     "rounds)" % (jdk, geo, len(ratios), rounds))
    text = "\n".join(lines) + "\n"
    with open(os.path.join(out_dir, "startup_cache.md"), "w") as md:
        md.write(text)
    print(text)


if __name__ == "__main__":
    main()
