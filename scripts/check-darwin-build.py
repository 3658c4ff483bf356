#!/usr/bin/env python3
"""Configures the project as a Mac would, here, and checks what CMake generates for it.

Two Macs: an Apple Silicon one (arm64) and an Intel one (x86_64). Each configure is a cross
configure (CMAKE_SYSTEM_NAME=Darwin, clang with --target=<arch>-apple-macos11, try-compiles as
static libraries) without the LV2 and LADSPA headers, as a Mac has none. Then, from the generated
build files:

- the LV2 plug-in is skipped with a status line, and configure goes on;
- every compile asks for macOS 11.0 at the oldest;
- the Audio Unit, the SDK and the core under it are built for both architectures;
- no compile for arm64 carries -mavx;
- no link carries a GNU-only option (version scripts, --no-undefined, -z, -soname, ...);
- the component's link has the exported-symbols list, which names the factory alone;
- the bundle's Info.plist is in place and registers the factory;
- every bundle carries LICENSE.txt in its Resources, with the notices of the third-party code
  compiled into it;
- cmake --install puts the component where hosts look;
- every source of the component, of the core, the SDK, the VST 2 shell and our framework
  stand-ins compiles for each architecture it is built for: -fsyntax-only, since there is no
  macOS C library here, against the stand-ins, libc++'s headers and the C library headers of
  that architecture.

A third configure is the tree a Mac runs the Audio Unit's tests in (OSTREL_AU_STANDINS, arm64
alone): it must configure, build the stand-ins, and its sources compile the same way.

Exits non-zero if any check fails; every failure is printed. Extra -D arguments after the options
go to both configures."""

import argparse
import concurrent.futures
import json
import os
import plistlib
import re
import shlex
import shutil
import subprocess
import sys

MACS = ("arm64", "x86_64")
MIN_MACOS = "11.0"
CLANG_VERSION = "16"  # the oldest Debian clang whose libc++ has <expected>, which the SDK uses
LIBCXX = f"/usr/lib/llvm-{CLANG_VERSION}/include/c++/v1"
# The C library headers for each architecture: glibc's, the host's for x86_64 and the cross
# compiler's for arm64. Nothing links against them; they stand for the system's.
LIBC = {
    "x86_64": ["/usr/include/x86_64-linux-gnu", "/usr/include"],
    "arm64": ["/usr/aarch64-linux-gnu/include"],
}
# Where clang meets glibc for an Apple target: __nonnull is a keyword there and glibc's macro of
# that name must not be read as it; glibc hides POSIX without a feature macro, which libc++ needs.
LIBC_DEFINES = ["-U__nonnull", "-D__nonnull(params)=", "-D_GNU_SOURCE"]
GNU_LINK_OPTION = re.compile(r"-Wl,--[\w-]+|-Wl,-z,\w+|-Wl,-soname|-static-lib(?:gcc|stdc\+\+)")
# What the bundles are built from: the component, the VST 2, VST 3 and CLAP plug-ins.
SHIPPED_DIRS = ("/au/", "/core/", "AudioUnitSDK", "/common/", "/vst/", "/vst3/", "/clap/",
                "/platform/vst2/")
NOT_SHIPPED_DIRS = ("/platform/vst3/host/", "/tests/")  # our VST 3 host side, for the tests
SYNTAX_DIRS = ("/au/", "/core/", "AudioUnitSDK", "/vst/", "/vst3/", "/clap/", "/common/",
               "/platform/macos/", "/platform/vst2/", "/platform/vst3/")


class Report:
    def __init__(self):
        self.failures = []

    def check(self, ok, what):
        print(("  ok    " if ok else "  FAIL  ") + what)
        if not ok:
            self.failures.append(what)
        return ok


def configure(source, build, mac, extra):
    shutil.rmtree(build, ignore_errors=True)
    target = f"{mac}-apple-macos11"
    args = [
        "cmake", "-S", source, "-B", build, "-G", "Ninja",
        "-DCMAKE_SYSTEM_NAME=Darwin", f"-DCMAKE_SYSTEM_PROCESSOR={mac}",
        f"-DCMAKE_C_COMPILER=clang-{CLANG_VERSION}", f"-DCMAKE_CXX_COMPILER=clang++-{CLANG_VERSION}",
        f"-DCMAKE_C_COMPILER_TARGET={target}", f"-DCMAKE_CXX_COMPILER_TARGET={target}",
        "-DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
        "-DCMAKE_BUILD_TYPE=Release", "-DOSTREL_BUILD_TESTS=OFF", "-DOSTREL_BUILD_TOOLS=OFF",
        # No headers from this machine's system folders are found, as on a Mac without LV2.
        "-DCMAKE_FIND_ROOT_PATH=/nonexistent", "-DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY",
    ] + extra
    run = subprocess.run(args, capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def architectures(words):
    """The architectures one compile or link command builds for."""
    archs = [words[i + 1] for i, w in enumerate(words[:-1]) if w == "-arch"]
    if archs:
        return archs
    for w in words:
        if w.startswith("--target="):
            return [w.split("=", 1)[1].split("-")[0]]
    return []


def links(build):
    """The link steps in build.ninja: output -> (rule, the command's variables joined)."""
    steps = {}
    current = None
    with open(os.path.join(build, "build.ninja")) as f:
        for line in f:
            m = re.match(r"build (\S+): (\S*LINKER\S*) ", line)
            if m:
                current = m.group(1)
                steps[current] = ""
                continue
            if current and line.startswith("  "):
                steps[current] += " " + line.strip()
            else:
                current = None
    return steps


def syntax_command(words, arch, source):
    out = []
    skip = False
    for i, w in enumerate(words):
        if skip:
            skip = False
            continue
        if w in ("-arch", "-o", "-c"):
            skip = w != "-c"
            continue
        if w.startswith("--target=") or w.startswith("-Xarch_"):
            if w.startswith("-Xarch_") and w[len("-Xarch_"):] == arch:
                continue  # keep the next word, the flag meant for this slice
            skip = w.startswith("-Xarch_")
            continue
        out.append(w)
    compiler, rest = out[0], out[1:]
    rest = [a for a in rest if a != source]
    standins = os.path.join(ROOT, "platform/macos")
    includes = ["-nostdinc++", "-nostdlibinc", "-isystem", LIBCXX]
    for d in LIBC[arch]:
        includes += ["-isystem", d]
    return ([compiler, f"--target={arch}-apple-macos11", "-fsyntax-only", "-I", standins,
             "-isystem", os.path.join(standins, "sdk_prefix")] + includes + LIBC_DEFINES + rest +
            [source])


def syntax_check(source, build, commands, name, report, jobs):
    """Every source of SYNTAX_DIRS compiled -fsyntax-only for each architecture it builds for."""
    jobs_list = []
    for c in commands:
        if not any(d in c["file"] for d in SYNTAX_DIRS):
            continue
        words = shlex.split(c["command"])
        for arch in architectures(words):
            jobs_list.append((c["file"], arch, syntax_command(words, arch, c["file"]), c["directory"]))

    def compile_one(job):
        file, arch, cmd, cwd = job
        run = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
        return file, arch, run.returncode, run.stderr

    failed = []
    warnings = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for file, arch, rc, err in pool.map(compile_one, jobs_list):
            if rc != 0:
                failed.append((file, arch, err))
            warnings.update(f"{arch} {l}" for l in err.splitlines() if "warning:" in l)
    counts = {a: sum(1 for j in jobs_list if j[1] == a) for a in ("x86_64", "arm64")}
    report.check(jobs_list and not failed,
                 f"{name}: {len(jobs_list)} compiles (x86_64 {counts['x86_64']}, arm64 "
                 f"{counts['arm64']}) pass -fsyntax-only")
    for w in sorted(warnings)[:8]:
        print(f"        (warning) {w}")
    for file, arch, err in failed[:6]:
        first = [l for l in err.splitlines() if "error" in l][:3]
        print(f"        {arch} {os.path.relpath(file, source)}: " + " | ".join(first))


def check_standins(source, build_root, extra, report, jobs):
    """The tree a Mac runs the Audio Unit's tests in: the unit on the stand-ins, one slice."""
    build = os.path.join(build_root, "arm64-standins")
    print(f"== an Apple Silicon Mac building the Audio Unit on the stand-ins, in {build}")
    status, output = configure(source, build, "arm64", extra + [
        "-DOSTREL_AU_STANDINS=ON", "-DOSTREL_OSX_ARCHITECTURES=arm64"])
    if not report.check(status == 0, "stand-ins: configure succeeds"):
        print("\n".join("        " + l for l in output.strip().splitlines()[-8:]))
        return
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    report.check(any("/platform/macos/CoreFoundation/" in c["file"] for c in commands),
                 "stand-ins: the framework stand-ins are built")
    syntax_check(source, build, commands, "stand-ins", report, jobs)


def check_mac(source, build_root, mac, extra, report, jobs):
    build = os.path.join(build_root, mac)
    print(f"== a {'Apple Silicon' if mac == 'arm64' else 'Intel'} Mac ({mac}), in {build}")
    status, output = configure(source, build, mac, extra)
    if not report.check(status == 0, f"{mac}: configure succeeds"):
        print("\n".join("        " + l for l in output.strip().splitlines()[-8:]))
        return
    report.check(re.search(r"^-- LV2: skipped", output, re.M) is not None,
                 f"{mac}: configure says LV2 is skipped")

    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    old = [c["file"] for c in commands if f"-mmacosx-version-min={MIN_MACOS}" not in c["command"]]
    report.check(not old, f"{mac}: every compile asks for macOS {MIN_MACOS} at the oldest"
                 + (f" (not: {', '.join(os.path.basename(f) for f in old[:4])} ...)" if old else ""))
    shipped = [c for c in commands if any(d in c["file"] for d in SHIPPED_DIRS)
               and not any(d in c["file"] for d in NOT_SHIPPED_DIRS)]
    single = [c["file"] for c in shipped
              if sorted(architectures(shlex.split(c["command"]))) != ["arm64", "x86_64"]]
    report.check(shipped and not single,
                 f"{mac}: the plug-ins, the SDK and the core build for x86_64 and arm64"
                 + (f" (not: {', '.join(os.path.basename(f) for f in single[:4])})" if single else ""))
    avx = [c["file"] for c in commands
           if "arm64" in architectures(shlex.split(c["command"])) and
           re.search(r"(^|\s)-mavx", c["command"])]
    report.check(not avx, f"{mac}: no compile for arm64 has -mavx"
                 + (f" (has: {', '.join(os.path.basename(f) for f in avx)})" if avx else ""))

    steps = links(build)
    gnu = {out: GNU_LINK_OPTION.findall(cmd) for out, cmd in steps.items()}
    gnu = {out: found for out, found in gnu.items() if found}
    report.check(not gnu, f"{mac}: no link has a GNU-only option"
                 + "".join(f" ({os.path.basename(o)}: {' '.join(sorted(set(f)))})" for o, f in gnu.items()))
    component = "plugins/au/Ostrel.component/Contents/MacOS/Ostrel"
    if report.check(component in steps, f"{mac}: Ostrel.component is linked"):
        m = re.search(r"-exported_symbols_list,(\S+)", steps[component])
        names = open(m.group(1)).read().split() if m and os.path.exists(m.group(1)) else None
        report.check(names == ["_OstrelEntry"],
                     f"{mac}: its exported-symbols list names _OstrelEntry alone (found {names})")
    plist_path = os.path.join(build, "plugins/au/Ostrel.component/Contents/Info.plist")
    plist = None
    if os.path.exists(plist_path):
        with open(plist_path, "rb") as f:
            plist = plistlib.load(f)
    entry = (plist or {}).get("AudioComponents", [{}])[0]
    report.check(plist is not None and plist.get("CFBundleExecutable") == "Ostrel" and
                 (entry.get("type"), entry.get("subtype"), entry.get("manufacturer"),
                  entry.get("factoryFunction")) == ("aufx", "ostl", "Tdwr", "OstrelEntry"),
                 f"{mac}: the bundle's Info.plist registers aufx ostl Tdwr with OstrelEntry")
    # Every bundle carries the licence, with the notices of the third-party code it contains.
    notices = {"au/Ostrel.component": "Apple's AudioUnitSDK", "clap/Ostrel.clap": "CLAP 1.2.10",
               "vst3/Ostrel.vst3": None}
    with open(os.path.join(build, "build.ninja")) as f:
        ninja = f.read()
    for bundle, third_party in notices.items():
        path = os.path.join(build, "plugins", bundle, "Contents/Resources/LICENSE.txt")
        rule = f"build plugins/{bundle}/Contents/Resources/LICENSE.txt: COPY_OSX_CONTENT (\\S+)"
        m = re.search(rule, ninja)
        text = open(os.path.join(build, m.group(1))).read() if m else (
            open(path).read() if os.path.exists(path) else "")
        report.check("MIT licence" in text and (third_party is None or third_party in text),
                     f"{mac}: {os.path.basename(bundle)} carries LICENSE.txt"
                     + (f" with {third_party}'s notice" if third_party else ""))
    install = ""
    for dirpath, _, files in os.walk(build):
        if "cmake_install.cmake" in files:
            install += open(os.path.join(dirpath, "cmake_install.cmake")).read()
    home = os.path.expanduser("~")
    report.check(re.search(re.escape(home) + r'/Library/Audio/Plug-Ins/Components" TYPE DIRECTORY '
                           r'FILES "\S*/Ostrel\.component"', install) is not None,
                 f"{mac}: cmake --install puts Ostrel.component in ~/Library/Audio/Plug-Ins/Components")

    syntax_check(source, build, commands, mac, report, jobs)


def main():
    global ROOT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--build", default=None)
    parser.add_argument("--jobs", type=int, default=4)
    args, extra = parser.parse_known_args()
    source = os.path.abspath(args.source)
    # The stand-ins come from the checkout being tested when it has them, else from this one.
    ROOT = source if os.path.isdir(os.path.join(source, "platform/macos")) else \
        os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    build_root = os.path.abspath(args.build or os.path.join(source, "build/darwin"))
    report = Report()
    for mac in MACS:
        check_mac(source, build_root, mac, extra, report, args.jobs)
    check_standins(source, build_root, extra, report, args.jobs)
    if report.failures:
        print(f"{len(report.failures)} check(s) failed")
        return 1
    print("every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
