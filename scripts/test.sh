#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first on the working
# database, then the "server" tests against a private PostgreSQL server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
status=0
(cd build && ctest --output-on-failure -j"$(nproc)" -LE server) || status=$?
scripts/with-postgres.sh bash -c 'cd build && ctest --output-on-failure -j"$(nproc)" -L server' || status=$?
exit $status
