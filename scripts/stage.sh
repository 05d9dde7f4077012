# Sourced by the build scripts: `stage NAME COMMAND...` runs the command and
# prints how long it took, keeping its exit status.
stage() {
  local name="$1" start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  echo "time: $name $(( $(date +%s) - start )) s"
  return "$status"
}
