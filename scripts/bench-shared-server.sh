#!/usr/bin/env bash
# What one database server holds: N simulated desktops saving meal-log days at
# once over the loopback, with the saves per second and the 95th-percentile
# save time as N grows, each beside pgbench's own simple-update transactions
# with N clients on the same server in the same run.
#
# A private server (fsync on, the server's default settings) runs in a
# temporary folder as an unprivileged user on 127.0.0.1 and is stopped at the
# end whatever happened.
#
#   scripts/bench-shared-server.sh [DESKTOPS] [SECONDS]   defaults: "1 2 4 8 16" 5
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
desktops=${1:-1 2 4 8 16}
seconds=${2:-5}
port=${VEXLO_BENCH_PG_PORT:-55490}

scripts/deps.sh
scripts/build.sh >/dev/null
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)

folder=$(mktemp -d /tmp/vexlo-shared-server-XXXXXX)
run_as=()
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  run_as=(runuser -u postgres --)
  user=postgres
  chown postgres "$folder"
fi
stop() {
  "${run_as[@]}" "$bin/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap stop EXIT

"${run_as[@]}" "$bin/initdb" -D "$folder/data" -A trust -E UTF8 --locale=C.UTF-8 -U "$user" >/dev/null
"${run_as[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/log" -w \
  -o "-k $folder -p $port -c listen_addresses=127.0.0.1 -c max_connections=200" start >/dev/null
psql_() { "${run_as[@]}" psql -X -q -h 127.0.0.1 -p "$port" -U "$user" "$@"; }
psql_ -d postgres -c "CREATE DATABASE vexlo_desks" -c "CREATE DATABASE pgbench_reference"

connection="Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=$port;Database=vexlo_desks;UID=$user"
build/src/shell/vexlo --data-source "$connection" --create-server-schema >/dev/null
"${run_as[@]}" "$bin/pgbench" -q -i -s 1 -h 127.0.0.1 -p "$port" -U "$user" pgbench_reference >/dev/null 2>&1

echo "| Desktops saving at once | Vexlo: saves per second, 95th-percentile save | pgbench simple-update, same clients: transactions per second, 95th percentile | Ratio of throughputs |"
echo "|---|---|---|---|"
for n in $desktops; do
  ours=$(build/bench/data/shared_server_bench --server "$connection" --desktops "$n" --seconds "$seconds")
  log=$(mktemp -d "$folder/pgbench-XXXXXX")
  chown "$user" "$log" 2>/dev/null || true
  (cd "$log" && "${run_as[@]}" "$bin/pgbench" -n -b simple-update -c "$n" -j "$n" -T "$seconds" -l \
     -h 127.0.0.1 -p "$port" -U "$user" pgbench_reference >"$log/summary" 2>&1)
  tps=$(awk '/^tps = / { printf "%.0f", $3 }' "$log/summary")
  # Per-transaction logs: the third field is the time in microseconds.
  p95=$(cat "$log"/pgbench_log.* | awk '{ print $3 }' | sort -n |
        awk '{ v[NR] = $1 } END { i = int(NR * 0.95); if (i < 1) i = 1; printf "%.2f", v[i] / 1000 }')
  echo "$ours" | awk -v n="$n" -v tps="$tps" -v p95="$p95" '$1 == "desktops" {
    printf "| %d | %s saves/s, %s ms | %s tps, %s ms | %.2fx |\n", n, $4, $6, tps, p95, $4 / tps }'
done
