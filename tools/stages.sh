# Sourced by tools/test.sh: runs named stages one after another whatever
# became of the earlier ones, and ends with one line for each.
#
#   stage [--needs <stage>]... <name> <command> [<argument>...]
#       Runs the command in a subshell (an exit inside it ends only the
#       stage) and records it as passed or failed with its exit status.
#       With --needs, the stage is skipped, and says why, unless each stage
#       it needs has passed.
#   stages_summary
#       Prints, for each stage that failed, the lines of its output that
#       tell what failed (a long run's log is often read from its end
#       only), then one line per stage (passed, failed or skipped, and why),
#       and returns 1 when any stage failed or was skipped, else 0.

STAGE_NAMES=()
declare -A STAGE_RESULT=() STAGE_NOTE=()
STAGE_LOGS=$(mktemp -d "${TMPDIR:-/tmp}/orvane-stages.XXXXXX")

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
  # Shown as it comes and kept for the summary; `|| true` keeps a caller's
  # set -e from ending the run on a failed stage.
  { ( "$@" ) 2>&1 | tee "$STAGE_LOGS/$name.log"; status=${PIPESTATUS[0]}; } || true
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
  for name in "${STAGE_NAMES[@]}"; do
    [ "${STAGE_RESULT[$name]}" = failed ] || continue
    printf '\n=== What failed in %s\n' "$name"
    grep -E -i 'fail|error|traceback|assert|timeout' "$STAGE_LOGS/$name.log" | tail -n 40
  done
  rm -rf "$STAGE_LOGS"
  printf '\n=== Summary\n'
  for name in "${STAGE_NAMES[@]}"; do
    printf '%-14s %-8s (%s)\n' "$name" "${STAGE_RESULT[$name]}" "${STAGE_NOTE[$name]}"
    [ "${STAGE_RESULT[$name]}" = passed ] || bad=1
  done
  return "$bad"
}
