#!/usr/bin/env bash
# Installs, builds and runs every test: the C++ suites, the concurrency suites
# again under ThreadSanitizer, and the interface's unit and end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

# Tests that need a display start their own Xvfb through xvfb-run.
ctest --preset default -j2

if [[ ${VYN_SKIP_TSAN:-0} != 1 ]]; then
  [[ -f build-tsan/build.ninja ]] || cmake --preset tsan >/dev/null
  cmake --build build-tsan
  ctest --preset tsan
fi

if [[ -f ui/package.json ]]; then
  (cd ui && npm run --silent test)
fi
