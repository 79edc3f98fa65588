#!/usr/bin/env bash
# Pictures of the login, error and update windows under Xvfb.
#   tests/login/screenshots.sh <build dir> [output dir] [nologo]
set -euo pipefail
build=${1:?build dir}
out=${2:-$build/login-screens}
cmake --build "$build" --target login_screens >/dev/null
# a grey desktop so that the windows' shape shows against it
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 900x700x24" \
  sh -c "xsetroot -solid '#7f8c99' 2>/dev/null || true; '$build/tests/login/login_screens' '$out' ${3:-}"
ls "$out"
