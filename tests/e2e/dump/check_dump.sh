#!/bin/sh
# The game's chapter dump writes exactly the golden grid of a run (same tables, same builder), and
# refuses to run without --dev.
tamble="$1"; data="$2"; golden="$3"; seed="$4"; chapter="$5"
rm -rf "$data"; mkdir -p "$data"
out="$data/grid.json"
"$tamble" --dev --dump-chapter "$seed" "$chapter" "$out" --data-dir "$data/home" > "$data/log.txt" 2>&1 || { cat "$data/log.txt"; echo "FAIL exit"; exit 1; }
if grep -q "\[error\]" "$data/log.txt"; then cat "$data/log.txt"; echo "FAIL error line"; exit 1; fi
cmp -s "$out" "$golden" || { diff "$out" "$golden" | head -20; echo "FAIL grid differs"; exit 1; }
if "$tamble" --dump-chapter "$seed" "$chapter" "$data/refused.json" --data-dir "$data/home" > /dev/null 2>&1; then
  echo "FAIL dumped without --dev"; exit 1
fi
[ ! -e "$data/refused.json" ] || { echo "FAIL wrote a file without --dev"; exit 1; }
echo "PASS dump $seed $chapter"
