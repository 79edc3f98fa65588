#!/usr/bin/env bash
# The main job: installs what is missing, builds, and starts the program.
# FLOTAR_DEMO_LANG=LNG1 ./demo.sh starts it in English (scripts/run-demo
# names the other settings).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
exec ./scripts/run-demo "$@"
