#!/usr/bin/env bash
# Runs the property tests (scene and template loader, store open, settings, bindings, replays,
# ghosts) long, on demand:
#   tools/property_long.sh [CASES] [SEED]      (defaults: 5000 cases, a seed from the clock)
# Builds the test program in build/ first. A failure prints the smallest case found and the
# seed to run it again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cases=${1:-5000}
seed=${2:-$(date +%s)}
cmake --build "$root/build" -j "${WHEELIE_JOBS:-8}" --target tests_property >/dev/null
echo "property tests: $cases cases per property, seed $seed"
RC_PARAMS="seed=$seed max_success=$cases max_size=80" exec "$root/build/tests/tests_property"
