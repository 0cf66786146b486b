#!/usr/bin/env bash
# Builds a fuzz target with clang (again only when its inputs changed) and runs it for a bounded
# time on a corpus that lasts one run.
# Only the fuzz entry and the code under test are compiled by clang (with libFuzzer, ASan and
# UBSan); everything else links from the libraries of a test program this build already made, so
# the rest of the project never has to compile under clang.
# The target writes its seeds into the folder named by TAMBLE_FUZZ_WRITE_SEEDS (TAMBLE_SOURCE_DIR
# names the source tree) when started with -runs=0.
# Exit 77 (skipped) when clang, python3 or a Ninja build is not available.
# usage: run_fuzz.sh <source dir> <binary dir> <seconds> <target name> <entry source> <test program>
#                    <source whose compile flags are used> <folder or file under test>...
# (paths below the source dir; folders stand for their .cpp files)
set -euo pipefail
src=$1
main=$2
seconds=${3:-30}
name=$4
entry=$5
testprogram=$6
flagsfrom=$7
shift 7
tested=("$@")
out=$main/fuzz-$name

for tool in clang++ python3 ninja; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool not found: fuzzing skipped"
        exit 77
    fi
done
if [ ! -f "$main/build.ninja" ] || [ ! -f "$main/compile_commands.json" ]; then
    echo "not a Ninja build with compile commands: fuzzing skipped"
    exit 77
fi

# The libraries the test program links, brought up to date.
cmake --build "$main" --target "$testprogram"
mkdir -p "$out"

python3 - "$src" "$main" "$out" "$name" "$entry" "$testprogram" "$flagsfrom" "${tested[@]}" <<'PY'
import json, os, shlex, subprocess, sys
src, main, out, name, entry, testprogram, flagsfrom = sys.argv[1:8]
tested = sys.argv[8:]
# Compile flags of the code under test in this build.
flags = None
for e in json.load(open(os.path.join(main, "compile_commands.json"))):
    if e["file"].endswith(flagsfrom):
        words = shlex.split(e["command"])[1:]
        flags, skip = [], False
        for w in words:
            if skip:
                skip = False
            elif w in ("-o", "-c"):
                skip = True
            else:
                flags.append(w)
if flags is None:
    sys.exit("no compile command for " + flagsfrom)
# Libraries of the test program's link line, without the test framework.
cmds = subprocess.check_output(["ninja", "-C", main, "-t", "commands", "tests/" + testprogram], text=True)
link = shlex.split(cmds.strip().splitlines()[-1])
libs = []
after = False
for i, w in enumerate(link):
    if after:
        if w in ("&&", ":"):
            break
        if not w or "gtest" in w or "gmock" in w:
            continue
        libs.append(w if w.startswith("-") or os.path.isabs(w) else os.path.join(main, w))
    elif w == "-o":
        after = True
        link[i + 1] = ""
libs = [l for l in libs if l]
sources = [os.path.join(src, entry)]
for t in tested:
    path = os.path.join(src, t)
    if os.path.isdir(path):
        sources += sorted(os.path.join(path, f) for f in os.listdir(path) if f.endswith(".cpp"))
    else:
        sources.append(path)
san = ["-fsanitize=fuzzer,address,undefined", "-fno-sanitize=vptr", "-fno-sanitize-recover=undefined",
       "-fno-omit-frame-pointer", "-O1", "-g"]
cflags = [f for f in flags if f not in ("-Wall", "-Wextra")] + san
# A small Ninja build of its own: each source is compiled again only when it or a header it
# includes changed, and the target is linked again only when an object or a library did.
q = lambda words: " ".join(shlex.quote(w).replace("$", "$$") for w in words)
lines = [
    "cflags = " + q(cflags),
    "sanflags = " + q(san),
    "libs = " + q(["-Wl,--start-group"] + libs + ["-Wl,--end-group"]),
    "rule cc",
    "  command = clang++ $cflags -MD -MF $out.d -x c++ -c $in -o $out",
    "  depfile = $out.d",
    "  deps = gcc",
    "rule link",
    "  command = clang++ $sanflags $in -o $out $libs",
]
objs = []
for source in sources:
    obj = "obj/" + os.path.relpath(source, src).replace("/", "_") + ".o"
    objs.append(obj)
    lines.append("build %s: cc %s" % (obj, source.replace(" ", "$ ")))
lines.append("build " + name + ": link %s | %s" % (" ".join(objs), " ".join(l for l in libs if not l.startswith("-"))))
text = "\n".join(lines) + "\n"
path = os.path.join(out, "build.ninja")
if not os.path.exists(path) or open(path).read() != text:
    open(path, "w").write(text)
PY
ninja -C "$out" "$name"

# The corpus of one run starts from the seeds and goes with the run, so the build tree does
# not grow with every test run.
rm -rf "$out/corpus" "$out/build.sh"  # left by earlier versions of this script
corpus=$(mktemp -d "$out/corpus.XXXXXX")
trap 'rm -rf "$corpus"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
TAMBLE_FUZZ_WRITE_SEEDS=$corpus TAMBLE_SOURCE_DIR=$src "$out/$name" -runs=0 -error_exitcode=1 "$corpus"
# A finding must fail the test: libFuzzer's own exit code would read as "skipped".
# Extra libFuzzer options (-jobs, -workers) may come in TAMBLE_FUZZ_OPTIONS.
# shellcheck disable=SC2086
"$out/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
    -error_exitcode=1 -timeout_exitcode=1 -artifact_prefix="$out/" -print_final_stats=1 \
    ${TAMBLE_FUZZ_OPTIONS:-} "$corpus"
