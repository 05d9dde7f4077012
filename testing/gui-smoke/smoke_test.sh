#!/bin/sh
# The GuiSmokeWindow test: runs gui-smoke on the display, waits for it to
# say it is ready, screenshots it with ImageMagick's import (kept for a
# reviewer), checks the rectangle's colour at its place and the title, and
# closes it with Escape. Without a display or the tools it skips (77),
# except in CI, where that fails.
set -u
smoke=$1
out=$2
skip() {
  echo "gui-smoke: $1"
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
}
[ -n "${DISPLAY:-}" ] || skip "no display"
for tool in xdotool import convert; do
  command -v "$tool" >/dev/null 2>&1 || skip "no $tool"
done
mkdir -p "$out"
log="$out/gui-smoke.log"
shot="$out/gui-smoke.png"
rm -f "$log" "$shot"
LSAN_OPTIONS=detect_leaks=0 "$smoke" >"$log" 2>&1 &
pid=$!
fail() {
  echo "gui-smoke: $1"
  cat "$log"
  kill "$pid" 2>/dev/null
  exit 1
}
# Waits for what the program says, as long as it runs (at most 120 s).
n=0
until grep -q '^ready' "$log"; do
  kill -0 "$pid" 2>/dev/null || fail "ended before it was ready"
  n=$((n + 1))
  [ "$n" -lt 2400 ] || fail "not ready in 120 s"
  sleep 0.05
done
w=$(xdotool search --name '^ZVK GUI smoke$' | head -n 1)
[ -n "$w" ] || fail "xdotool finds no window titled ZVK GUI smoke"
import -window "$w" "$shot" || fail "import failed"
pixel=$(convert "$shot" -format '%[pixel:p{70,60}]' info:)
case "$pixel" in
  "srgb(200,40,120)") ;;
  *) fail "the rectangle's place shows $pixel, not srgb(200,40,120)" ;;
esac
pixel=$(convert "$shot" -format '%[pixel:p{190,60}]' info:)
case "$pixel" in
  "srgb(40,160,220)") ;;
  *) fail "the offscreen picture's place shows $pixel, not srgb(40,160,220)" ;;
esac
xdotool windowfocus --sync "$w"
xdotool key --window "$w" Escape
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "gui-smoke: screenshot kept at $shot"
