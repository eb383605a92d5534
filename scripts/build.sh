#!/usr/bin/env bash
# Installs what is missing, then configures and builds Vyn (incrementally).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [[ ! -f build/build.ninja ]]; then
  cmake --preset default >/dev/null
fi
cmake --build build
