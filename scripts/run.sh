#!/usr/bin/env bash
# Installs, builds and starts Vyn. Arguments go to vyn (e.g. --serve).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/vyn "$@"
