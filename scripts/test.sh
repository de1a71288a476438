#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test but those labelled slow (ctest -L slow
# runs them). Fails when a test fails or none ran.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd build
# Two tests more than processors: much of the suite's time is spent waiting (the preview plays
# in real time, the private Slurm is polled, a stop's grace period runs out), during which the
# processors would otherwise idle. On two processors, four at once took 85-91 s where three took
# 95 s (with the test media made; 115 s against 119 s from a fresh clone).
ctest --output-on-failure -j"$(( $(nproc) + 2 ))" --no-tests=error -LE slow "$@"
