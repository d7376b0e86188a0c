# What the shell tests share; sourced, not run.

# Waits up to $1 seconds for the command after it to succeed: a condition with
# a deadline, never a bare sleep.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
