#!/usr/bin/python3
"""Finds every operation of a game class in namespace Tamble and the patch slot at its head.

    patch_sweep.py SOURCE_DIR BUILD_DIR --check      list operations without their slot (exit 1 if any)
    patch_sweep.py SOURCE_DIR BUILD_DIR --fix        add the missing slots (and the include)
    ... [FILE...]                                    only the definitions in these files
    ... --raw FILE...                                these files outside the compile database

Reads the compile database of BUILD_DIR and parses each game source with libclang (python3-clang).
Exit 2 when the check itself could not run. See docs/hotpatch.md for the macro forms.
"""
import argparse
import json
import multiprocessing
import os
import re
import shlex
import subprocess
import sys
import tempfile

try:
    import clang.cindex as ci
except ImportError:
    print("python3-clang is missing (scripts/setup installs it)")
    sys.exit(2)

K = ci.CursorKind
GAME_DIRS = ("app/", "hero/", "dungeon/", "items/", "monsters/", "ui/", "menus/", "tables/", "framework/gameplay/")
OPERATIONS = (K.CXX_METHOD, K.CONSTRUCTOR, K.FUNCTION_TEMPLATE)
CLASSES = (K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION)
MACRO = re.compile(rb'\s*TAMBLE_PATCH(_CTOR|_CO)?\s*\(')
SPECIFIERS = {"static", "virtual", "inline", "explicit", "friend"}
NOT_PATCHED = {"constexpr", "consteval"}


GAME_FILES = set()


def in_game(src, path):
    if path in GAME_FILES:
        return True
    rel = os.path.relpath(path, src)
    return not rel.startswith("..") and rel.startswith(GAME_DIRS) and rel.endswith((".h", ".cpp"))


def owner_class(cursor):
    """The class an operation belongs to, when that class lies in namespace Tamble (not anonymous)."""
    parent = cursor.semantic_parent
    if parent is None or parent.kind not in CLASSES:
        return None
    spaces = []
    p = parent.semantic_parent
    while p is not None and p.kind != K.TRANSLATION_UNIT:
        if p.kind in CLASSES:
            pass
        elif p.kind == K.NAMESPACE:
            if not p.spelling:
                return None
            spaces.append(p.spelling)
        else:
            return None  # a local class
        p = p.semantic_parent
    if not spaces or spaces[-1] != "Tamble":
        return None
    return parent


def body_of(cursor):
    for c in cursor.get_children():
        if c.kind == K.COMPOUND_STMT:
            return c
        if c.kind == K.UNEXPOSED_STMT:
            # A routine's body is wrapped in the coroutine statement.
            for inner in c.get_children():
                if inner.kind == K.COMPOUND_STMT:
                    return inner
            first = next(c.get_tokens(), None)
            if first is not None and first.spelling == "{":
                return c
    return None


def head_tokens(cursor, body):
    """Tokens of the declaration up to the body (or the member-initialiser list)."""
    out = []
    for t in cursor.get_tokens():
        if t.extent.start.offset >= body.extent.start.offset:
            break
        out.append(t)
    return out


def return_type(cursor, tokens):
    """The return type as the source spells it, or None when it cannot be spelt (deduced)."""
    name_at = None
    for i, t in enumerate(tokens):
        if t.location.offset == cursor.location.offset:
            name_at = i
            break
    if name_at is None:
        return None
    i = name_at
    # Qualifiers of an out-of-line definition: Class<T>::Nested::
    while i >= 2 and tokens[i - 1].spelling == "::":
        i -= 2
        if tokens[i].spelling == ">":
            depth = 0
            while i >= 0:
                s = tokens[i].spelling
                depth += s == ">"
                depth -= s == "<"
                if depth == 0:
                    break
                i -= 1
            i -= 1
    if i > 0 and tokens[i - 1].spelling == "~":
        return None
    words = [t.spelling for t in tokens[:i]]
    # Drop a template header and attributes.
    while words and words[0] == "template":
        depth, j = 0, 1
        while j < len(words):
            depth += words[j] == "<"
            depth -= words[j] == ">"
            depth -= 2 * (words[j] == ">>")
            j += 1
            if depth <= 0:
                break
        words = words[j:]
    cleaned, skip = [], 0
    for w in words:
        if w == "[" and not skip:
            skip = 1
            continue
        if skip:
            skip += w == "["
            skip -= w == "]"
            continue
        cleaned.append(w)
    words = [w for w in cleaned if w not in SPECIFIERS and w != "[[" and w != "]]"]
    if any(w in NOT_PATCHED for w in words):
        return "constexpr"
    if not words or words == ["auto"] or words == ["decltype", "(", "auto", ")"]:
        # Trailing return types are spelt after the parameters.
        arrow = [k for k, t in enumerate(tokens) if t.spelling == "->"]
        if words == ["auto"] and arrow:
            words = [t.spelling for t in tokens[arrow[-1] + 1:]]
            words = [w for w in words if w not in ("override", "final")]
        else:
            return None
    return join_type(words)


def join_type(words):
    text = ""
    for w in words:
        if text and (text[-1].isalnum() or text[-1] == "_") and (w[0].isalnum() or w[0] == "_"):
            text += " "
        text += w
    return text


def is_noexcept(cursor, tokens):
    kind = cursor.exception_specification_kind
    if kind in (ci.ExceptionSpecificationKind.BASIC_NOEXCEPT, ci.ExceptionSpecificationKind.DYNAMIC_NONE):
        return True
    if kind == ci.ExceptionSpecificationKind.COMPUTED_NOEXCEPT:
        return True  # noexcept(expr): left alone like any noexcept
    return any(t.spelling == "noexcept" for t in tokens)


def is_coroutine(body):
    lambdas = []

    def walk(c):
        for ch in c.get_children():
            if ch.kind == K.LAMBDA_EXPR:
                lambdas.append((ch.extent.start.offset, ch.extent.end.offset))
            else:
                walk(ch)

    walk(body)
    for t in body.get_tokens():
        if t.spelling in ("co_await", "co_return", "co_yield"):
            off = t.extent.start.offset
            if not any(a <= off < b for a, b in lambdas):
                return True
    return False


def operation_name(cursor):
    if cursor.kind == K.FUNCTION_TEMPLATE:
        return cursor.spelling.split("<")[0]
    return cursor.spelling


def macro_for(cursor, cls, body, tokens):
    """(macro text, why not) for one operation definition."""
    if cursor.kind == K.FUNCTION_TEMPLATE:
        # A member template: the kind of the operation it makes.
        if cls.spelling == operation_name(cursor):
            kind = "ctor"
        else:
            kind = "method"
    elif cursor.kind == K.CONSTRUCTOR:
        kind = "ctor"
    else:
        kind = "method"
    if is_noexcept(cursor, tokens):
        return None, "noexcept"
    if cursor.is_default_method():
        return None, "defaulted"
    name = "Tamble.%s.%s" % (cls.spelling, operation_name(cursor))
    args = []
    static = cursor.is_static_method() if cursor.kind != K.FUNCTION_TEMPLATE else any(
        t.spelling == "static" for t in tokens)
    if kind == "ctor" or not static:
        args.append("this")
    for a in cursor.get_arguments() if cursor.kind != K.FUNCTION_TEMPLATE else template_args(cursor):
        if a.spelling:
            if any(t.spelling == "..." for t in a.get_tokens()):
                return None, "parameter pack"
            args.append(a.spelling)
    if len(args) > 20:
        return None, "more than 20 arguments"
    tail = "".join(", " + a for a in args)
    if kind == "ctor":
        return 'TAMBLE_PATCH_CTOR("%s"%s);' % (name, tail), None
    ret = return_type(cursor, tokens)
    if ret == "constexpr":
        return None, "constexpr"
    if ret is None:
        return None, "deduced return type"
    if is_coroutine(body):
        return 'TAMBLE_PATCH_CO("%s"%s);' % (name, tail), None
    if "," in ret:
        ret = "(%s)" % ret
    return 'TAMBLE_PATCH(%s, "%s"%s);' % (ret, name, tail), None


def template_args(cursor):
    return [c for c in cursor.get_children() if c.kind == K.PARM_DECL]


def parse_args(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = a != "-c"
            continue
        if a == entry["file"] or a.endswith("/" + os.path.basename(entry["file"])) and os.path.exists(a):
            continue
        if a.startswith(("-fdiagnostics", "-fno-fat-lto", "-fconcepts-diagnostics")):
            continue
        out.append(a)
    # g++-only warning flags only warn in clang; the GCC headers need no extra help.
    return out + ["-Wno-unknown-warning-option", "-Wno-everything"] + PCH_ARGS


# Flags the header cache is built with; a parse that uses it must agree on them.
PCH_FLAGS = ["-std=c++20", "-ffp-contract=off", "-fno-fast-math"]
PCH_ARGS = []


def build_header_cache(work):
    """Precompiles tools/lint_headers.h; returns the arguments that use it, or [] without clang."""
    here = os.path.dirname(os.path.realpath(__file__))
    out = os.path.join(work, "lint_headers.pch")
    for cc in ("clang++", "clang++-14"):
        try:
            r = subprocess.run([cc, "-x", "c++-header"] + PCH_FLAGS + ["-Wno-everything", "-Xclang", "-emit-pch",
                                "-o", out, os.path.join(here, "lint_headers.h")], capture_output=True)
        except FileNotFoundError:
            continue
        if r.returncode == 0:
            return ["-include-pch", out]
    return []


def scan(job):
    src, entry, only, extra, pch = job
    GAME_FILES.update(extra)
    PCH_ARGS[:] = pch
    index = ci.Index.create()
    try:
        tu = index.parse(entry["file"], args=parse_args(entry),
                         options=ci.TranslationUnit.PARSE_INCOMPLETE)
    except ci.TranslationUnitLoadError as e:
        return {"error": "%s: %s" % (entry["file"], e)}
    errors = [str(d) for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    if errors:
        return {"error": "%s does not parse: %s" % (entry["file"], errors[0])}
    found = {}

    def visit(c):
        for ch in c.get_children():
            loc = ch.location
            if loc.file is None:
                continue
            path = os.path.realpath(loc.file.name)
            if not in_game(src, path) or (only and path not in only):
                continue
            if ch.kind in OPERATIONS and ch.is_definition():
                cls = owner_class(ch)
                body = body_of(ch)
                if cls is not None and body is not None:
                    key = (path, body.extent.start.offset)
                    if key not in found:
                        tokens = head_tokens(ch, body)
                        macro, why = macro_for(ch, cls, body, tokens)
                        found[key] = {
                            "file": path, "brace": body.extent.start.offset, "line": body.extent.start.line,
                            "start_line": ch.extent.start.line, "end_line": body.extent.end.line,
                            "macro": macro, "why": why,
                            "op": "Tamble.%s.%s" % (cls.spelling, operation_name(ch)),
                        }
            if ch.kind in CLASSES + (K.NAMESPACE, K.LINKAGE_SPEC, K.UNEXPOSED_DECL):
                visit(ch)

    visit(tu.cursor)
    return {"ops": list(found.values())}


# Offsets from libclang count bytes, so the files are edited as bytes.
def present(data, brace):
    return MACRO.match(data, brace + 1) is not None


NAME = re.compile(rb'\s*TAMBLE_PATCH(?:_CTOR|_CO)?\s*\((?:[^"]*?),?\s*"([^"]*)"')


def existing_name(data, brace):
    m = NAME.match(data, brace + 1)
    return m.group(1).decode() if m else None


INCLUDE = '#include "engine/script/PatchSlot.h"'


def add_include(text, path):
    if INCLUDE in text:
        return text
    lines = text.split("\n")
    quoted = [i for i, l in enumerate(lines) if l.startswith('#include "')]
    stem = os.path.splitext(os.path.basename(path))[0]
    if quoted and path.endswith(".cpp") and os.path.splitext(os.path.basename(
            lines[quoted[0]].split('"')[1]))[0] == stem:
        main, quoted = quoted[0], quoted[1:]
    else:
        main = None
    if quoted:
        at = None
        for i in quoted:
            if lines[i].split('"')[1] > "engine/script/PatchSlot.h":
                at = i
                break
        if at is None:
            at = quoted[-1] + 1
        lines.insert(at, INCLUDE)
    elif main is not None:
        lines[main + 1:main + 1] = ["", INCLUDE]
    else:
        system = [i for i, l in enumerate(lines) if l.startswith("#include <")]
        pragma = [i for i, l in enumerate(lines) if l.startswith("#pragma once")]
        at = (system[-1] + 1) if system else ((pragma[0] + 1) if pragma else 0)
        lines[at:at] = ["", INCLUDE] if at else [INCLUDE, ""]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("src")
    ap.add_argument("build")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--fix", action="store_true")
    # Every core by default: as a test it starts first and sets the suite's wall time.
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 6)
    ap.add_argument("--raw", action="store_true")
    ap.add_argument("files", nargs="*")
    o = ap.parse_intermixed_args()
    src = os.path.realpath(o.src)
    db_path = os.path.join(o.build, "compile_commands.json")
    if not os.path.exists(db_path):
        print("no compile_commands.json in " + o.build)
        return 2
    only = {os.path.realpath(f) for f in o.files}
    if o.raw:
        # Fixtures: parsed with the tree's include path, every file taken as game code.
        GAME_FILES.update(only)
        lua = subprocess.run(["pkg-config", "--cflags", "lua5.4"], capture_output=True, text=True).stdout.split()
        entries = [{"file": f, "arguments": ["c++"] + PCH_FLAGS + ["-x", "c++", "-I" + src] + lua + [f]}
                   for f in sorted(only)]
    else:
        entries = [e for e in json.load(open(db_path)) if in_game(src, os.path.realpath(e["file"]))]
    if only:
        # A header's definitions are seen through the sources that include it.
        headers = {f for f in only if f.endswith(".h")}
        if not headers:
            entries = [e for e in entries if os.path.realpath(e["file"]) in only]
    # Parsing is nearly all of the check's time, and most of a parse is the same system headers.
    with tempfile.TemporaryDirectory() as work:
        pch = build_header_cache(work)
        with multiprocessing.Pool(max(1, o.jobs)) as pool:
            results = pool.map(scan, [(src, e, only, sorted(GAME_FILES), pch) for e in entries], chunksize=1)
    failures = [r["error"] for r in results if "error" in r]
    if failures:
        for f in failures:
            print(f)
        return 2
    ops = {}
    for r in results:
        for op in r["ops"]:
            ops[(op["file"], op["brace"])] = op
    by_file = {}
    for op in ops.values():
        by_file.setdefault(op["file"], []).append(op)
    missing, wrong, fixed = [], [], 0
    for path, file_ops in sorted(by_file.items()):
        data = open(path, "rb").read()
        todo = []
        for op in file_ops:
            if op["macro"] is None:
                continue
            if present(data, op["brace"]):
                name = existing_name(data, op["brace"])
                if name != op["op"]:
                    wrong.append("%s:%d: slot named %s, expected %s" % (
                        os.path.relpath(path, src), op["line"], name, op["op"]))
                continue
            todo.append(op)
            missing.append("%s:%d: %s has no patch slot" % (os.path.relpath(path, src), op["line"], op["op"]))
        if o.fix and todo:
            lines_changed = []
            for op in sorted(todo, key=lambda x: -x["brace"]):
                data = data[:op["brace"] + 1] + b"\n" + op["macro"].encode() + data[op["brace"] + 1:]
            text = data.decode("utf-8")
            before = text
            text = add_include(text, path)
            shift = text.count("\n") - before.count("\n")
            # Line numbers after the insertions above each operation.
            for op in sorted(todo, key=lambda x: x["brace"]):
                above = sum(1 for t in todo if t["brace"] < op["brace"]) + shift
                if op["line"] == op["end_line"]:
                    # A one-line body becomes a block.
                    lines_changed.append("--lines=%d:%d" % (op["start_line"] + above, op["end_line"] + above + 1))
                else:
                    # Only the new line: the rest of the operation stays as it was written.
                    lines_changed.append("--lines=%d:%d" % (op["line"] + above + 1, op["line"] + above + 1))
            open(path, "w", encoding="utf-8").write(text)
            fmt = [l for l in ("clang-format", "clang-format-14") if subprocess.call(
                ["which", l], stdout=subprocess.DEVNULL) == 0]
            if fmt:
                subprocess.call([fmt[0], "-i", "--style=file"] + lines_changed + [path], cwd=src)
            fixed += len(todo)
    for line in sorted(wrong):
        print(line)
    if o.fix:
        for op in sorted(ops.values(), key=lambda x: (x["file"], x["line"])):
            if op["macro"] is None and op["why"] not in ("noexcept", "defaulted"):
                print("%s:%d: %s left without a slot: %s" % (os.path.relpath(op["file"], src), op["line"], op["op"],
                                                          op["why"]))
        print("patch_sweep: %d slots added, %d operations seen" % (fixed, len(ops)))
        return 1 if wrong else 0
    for line in sorted(missing):
        print(line)
    print("patch_sweep: %d of %d operations lack their slot, %d misnamed" % (len(missing), len(ops), len(wrong)))
    return 1 if missing or wrong else 0


if __name__ == "__main__":
    sys.exit(main())
