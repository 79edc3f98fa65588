#!/usr/bin/env bash
# The main job: installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
exec ./scripts/run-demo "$@"
