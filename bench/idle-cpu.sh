#!/usr/bin/env bash
# Idle cost of the running program: starts the stand-in service with its
# moving demo fleet and the client (Release build) on a demo program folder
# under Xvfb, logs in, lets it settle, then measures for SECONDS (default 60)
# the CPU time of the client process and of the browser engine's processes
# (QtWebEngineProcess) and prints each as the average share of one core.
#
# Environment: SECONDS_MEASURED (default 60), SETTLE (seconds after the login
# before measuring, default 45: the first map page is built by then), FLOTAR_IDLE_PORT (default 18890), BUILD_DIR
# (default build-release; a relative path is taken under the project folder), JOBS.
# Fails (exit 1) with a message when the client or the service is not running
# at the start or the end of the measurement: a program that ended uses no CPU.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
MEASURE=${SECONDS_MEASURED:-60}
SETTLE=${SETTLE:-45}
PORT=${FLOTAR_IDLE_PORT:-18890}
BUILD=${BUILD_DIR:-build-release}
case $BUILD in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)
cmake -S . -B "$BUILD" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Release -DFLOTAR_TESTS=OFF -DFLOTAR_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target flotar tracking-service >/dev/null

HOME_DIR=$(mktemp -d /tmp/flotar-idle.XXXXXX)
cp "$ROOT"/resources/demo/* "$HOME_DIR/"
sed -i "/^\[Service\]/,/^\[/ s/^Port=.*/Port=$PORT\r/" "$HOME_DIR/flotar.conf"
CODE=$(sed -n 's/^AccessCode=\([a-z]*\).*/\1/p' "$HOME_DIR/flotar.conf")
"$BUILD"/service/tracking-service --demo --simulate --host 127.0.0.1 --port "$PORT" \
  ${CODE:+--access-code "$CODE"} 2>"$HOME_DIR/tracking-service.log" &
SVC=$!
cleanup() { kill "$SVC" 2>/dev/null || true; wait "$SVC" 2>/dev/null || true; rm -rf "$HOME_DIR"; }
trap cleanup EXIT
for _ in $(seq 1 100); do
  grep -q "listening on" "$HOME_DIR/tracking-service.log" 2>/dev/null && break
  if ! kill -0 "$SVC" 2>/dev/null; then
    echo "idle-cpu: the tracking service did not start:" >&2
    cat "$HOME_DIR/tracking-service.log" >&2
    exit 1
  fi
  sleep 0.2
done

export FLOTAR_HOME="$HOME_DIR" QTWEBENGINE_DISABLE_SANDBOX=1
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  measure=$1; settle=$2; svc=$3; shift 3
  "$@" >"$FLOTAR_HOME/client.log" 2>&1 &
  pid=$!
  sleep 4
  xdotool key Return; sleep 0.5; xdotool key Return
  sleep "$settle"
  # A program that is not running would read as an idle one (an ended one
  # that is not yet reaped neither).
  alive() { local st; st=$(awk "{ print \$3 }" "/proc/$1/stat" 2>/dev/null); [ -n "$st" ] && [ "$st" != Z ]; }
  running() {
    if ! alive "$pid"; then
      echo "idle-cpu: the client ($1) is not running $2 the measurement; its output:" >&2
      cat "$FLOTAR_HOME/client.log" >&2
      exit 1
    fi
    if ! alive "$svc"; then
      echo "idle-cpu: the tracking service is not running $2 the measurement; its output:" >&2
      cat "$FLOTAR_HOME/tracking-service.log" >&2
      exit 1
    fi
  }
  running "$1" "at the start of"
  # CPU ticks (user + system) of a process, all its threads.
  ticks() { awk "{ print \$14 + \$15 }" "/proc/$1/stat" 2>/dev/null || echo 0; }
  # The browser engine'"'"'s processes: every descendant of the client.
  descendants() { for c in $(pgrep -P "$1"); do echo "$c"; descendants "$c"; done; }
  engines() { descendants "$pid"; }
  declare -A start
  c0=$(ticks "$pid")
  for p in $(engines); do start[$p]=$(ticks "$p"); done
  t0=$(date +%s.%N)
  sleep "$measure"
  t1=$(date +%s.%N)
  running "$1" "at the end of"
  c1=$(ticks "$pid")
  e=0
  for p in $(engines); do e=$(( e + $(ticks "$p") - ${start[$p]:-0} )); done
  hz=$(getconf CLK_TCK)
  awk -v c=$((c1 - c0)) -v e=$e -v hz=$hz -v t0=$t0 -v t1=$t1 "BEGIN {
    s = t1 - t0
    printf \"measured %.1f s\n\", s
    printf \"client      %5.2f %% of a core\n\", 100 * c / hz / s
    printf \"web engine  %5.2f %% of a core\n\", 100 * e / hz / s
  }"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  true
' bash "$MEASURE" "$SETTLE" "$SVC" "$BUILD/app/flotar"
