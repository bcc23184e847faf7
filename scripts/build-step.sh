# Sourced by play.sh and test.sh: configures and builds one preset, saying so in one line
# each, with the compiler's output kept in the build folder and shown only when it failed.
# Usage: build_step NAME PRESET [cmake --build arguments...]
build_step() {
  local name="$1" preset="$2"
  shift 2
  local log="build/${preset}/build-output.log"
  mkdir -p "build/${preset}"
  echo "${name}: configuring the ${preset} build in build/${preset}"
  if ! cmake --preset "$preset" -DLUNAVEO_WERROR="${LUNAVEO_WERROR:-OFF}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "${name}: configuring failed (output above, also in ${log})" >&2
    return 1
  fi
  echo "${name}: building (the first build takes a few minutes; output in ${log})"
  if ! cmake --build --preset "$preset" "$@" >>"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "${name}: the build failed (the end of its output is above; all of it in ${log})" >&2
    return 1
  fi
}
