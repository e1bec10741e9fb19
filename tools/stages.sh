# Sourced by tools/test.sh: runs named stages one after another whatever
# became of the earlier ones, and ends with one line for each.
#
#   stage [--needs <stage>]... <name> <command> [<argument>...]
#       Runs the command in a subshell (an exit inside it ends only the
#       stage) and records it as passed or failed with its exit status.
#       With --needs, the stage is skipped, and says why, unless each stage
#       it needs has passed.
#   stages_summary
#       Prints one line per stage (passed, failed or skipped, and why) and
#       returns 1 when any stage failed or was skipped, else 0.

STAGE_NAMES=()
declare -A STAGE_RESULT=() STAGE_NOTE=()

stage() {
  local needs=() need name
  while [ "${1:-}" = --needs ]; do
    needs+=("$2")
    shift 2
  done
  name=$1
  shift
  STAGE_NAMES+=("$name")
  for need in "${needs[@]}"; do
    if [ "${STAGE_RESULT[$need]:-}" != passed ]; then
      STAGE_RESULT[$name]=skipped
      STAGE_NOTE[$name]="needs $need, which ${STAGE_RESULT[$need]:-did not run}"
      printf '\n=== %s: skipped (%s)\n' "$name" "${STAGE_NOTE[$name]}"
      return 0
    fi
  done
  printf '\n=== %s: %s\n' "$name" "$*"
  local started=$SECONDS status=0
  ( "$@" ) || status=$?
  local took="$((SECONDS - started)) s"
  if [ "$status" -eq 0 ]; then
    STAGE_RESULT[$name]=passed
    STAGE_NOTE[$name]=$took
  else
    STAGE_RESULT[$name]=failed
    STAGE_NOTE[$name]="exit status $status, $took"
  fi
  return 0
}

stages_summary() {
  local name bad=0
  printf '\n=== Summary\n'
  for name in "${STAGE_NAMES[@]}"; do
    printf '%-14s %-8s (%s)\n' "$name" "${STAGE_RESULT[$name]}" "${STAGE_NOTE[$name]}"
    [ "${STAGE_RESULT[$name]}" = passed ] || bad=1
  done
  return "$bad"
}
