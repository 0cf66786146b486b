#!/usr/bin/env bash
# Builds the save-reader fuzz target with clang (again only when its inputs changed) and runs
# it for a bounded time on a corpus that lasts one run.
# Only the fuzz entry and the save code are compiled by clang (with libFuzzer,
# ASan and UBSan); everything else links from the libraries this build already
# made, so the rest of the project never has to compile under clang.
# Exit 77 (skipped) when clang, python3 or a Ninja build is not available.
# usage: run_fuzz.sh <source dir> <binary dir> <seconds>
set -euo pipefail
src=$1
main=$2
seconds=${3:-30}
out=$main/fuzz-save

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

# The libraries the save tests link, brought up to date.
cmake --build "$main" --target test_app_save
mkdir -p "$out"

python3 - "$src" "$main" "$out" <<'PY'
import json, os, shlex, subprocess, sys
src, main, out = sys.argv[1:4]
# Compile flags of the save code in this build.
flags = None
for e in json.load(open(os.path.join(main, "compile_commands.json"))):
    if e["file"].endswith("app/save/SaveDecoder.cpp"):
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
    sys.exit("no compile command for the save code")
# Libraries of the save tests' link line, without the test framework.
cmds = subprocess.check_output(["ninja", "-C", main, "-t", "commands", "tests/test_app_save"], text=True)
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
sources = [os.path.join(src, "tests/app/save/fuzz/fuzz_save_reader.cc")]
sources += sorted(os.path.join(src, "app/save", f) for f in os.listdir(os.path.join(src, "app/save")) if f.endswith(".cpp"))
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
    obj = "obj/" + os.path.basename(source) + ".o"
    objs.append(obj)
    lines.append("build %s: cc %s" % (obj, source.replace(" ", "$ ")))
lines.append("build fuzz_save_reader: link %s | %s" % (" ".join(objs), " ".join(l for l in libs if not l.startswith("-"))))
text = "\n".join(lines) + "\n"
path = os.path.join(out, "build.ninja")
if not os.path.exists(path) or open(path).read() != text:
    open(path, "w").write(text)
PY
ninja -C "$out" fuzz_save_reader

# The corpus of one run starts from the seeds and goes with the run, so the build tree does
# not grow with every test run.
rm -rf "$out/corpus" "$out/build.sh"  # left by earlier versions of this script
corpus=$(mktemp -d "$out/corpus.XXXXXX")
trap 'rm -rf "$corpus"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
TAMBLE_FUZZ_WRITE_SEEDS=$corpus "$out/fuzz_save_reader" -runs=0 -error_exitcode=1 "$corpus"
# A finding must fail the test: libFuzzer's own exit code would read as "skipped".
"$out/fuzz_save_reader" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
    -error_exitcode=1 -timeout_exitcode=1 -artifact_prefix="$out/" -print_final_stats=1 "$corpus"
