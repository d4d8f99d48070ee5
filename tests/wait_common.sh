# The wait the test scripts share (sourced, not run).

# Waits (at most $3 tenths of a second) for a line matching $2 in file $1.
waitFor() {
  local i
  for ((i = 0; i < $3; ++i)); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
