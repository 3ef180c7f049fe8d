#!/usr/bin/env bash
# Builds (installing what is missing), checks the sources' format and runs every test. GL tests get a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-format.sh
BUILD_DIR="${BUILD_DIR:-build}"
exec xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 300
