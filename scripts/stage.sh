# Sourced by the build scripts: `stage NAME COMMAND...` runs the command and
# prints how long it took, on the clock and in CPU time (user and system of
# the processes it ran), keeping its exit status.

# "1m2.345s" as milliseconds.
_stage_ms() {
  local t="${1%s}" minutes seconds fraction
  minutes="${t%%m*}"
  seconds="${t#*m}"
  fraction="${seconds#*.}000"
  seconds="${seconds%%.*}"
  echo $(( (10#$minutes * 60 + 10#$seconds) * 1000 + 10#${fraction:0:3} ))
}

# Sets _stage_cpu to the CPU milliseconds of this shell's finished children.
# `times` must run in this shell, not in a command substitution's subshell.
_stage_children_cpu() {
  local file shell_user shell_sys user sys
  file=$(mktemp)
  times >"$file"
  { read -r shell_user shell_sys; read -r user sys; } <"$file"
  rm -f "$file"
  _stage_cpu=$(( $(_stage_ms "$user") + $(_stage_ms "$sys") ))
}

stage() {
  local name="$1" start before status=0
  shift
  start=$(date +%s)
  _stage_children_cpu
  before=$_stage_cpu
  "$@" || status=$?
  _stage_children_cpu
  echo "time: $name $(( $(date +%s) - start )) s, cpu $(( (_stage_cpu - before) / 1000 )) s"
  return "$status"
}
