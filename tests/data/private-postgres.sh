#!/usr/bin/env bash
# Runs a command beside a private PostgreSQL server: a new cluster in a
# temporary folder, owned by an unprivileged user (postgres when run as
# root), listening only on a Unix socket in that folder. The command sees
#   VEXLO_TEST_PG_HOST  the socket folder     VEXLO_TEST_PG_PORT  the port
#   VEXLO_TEST_PG_USER  the database user     VEXLO_TEST_PG_DB    an empty database
# The server is stopped and the folder removed whatever happened.
set -euo pipefail
port="${VEXLO_TEST_PG_PORT:-55433}"
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
[ -x "$bin/initdb" ] || { echo "private-postgres: PostgreSQL is not installed" >&2; exit 1; }

folder="$(mktemp -d /tmp/vexlo-pg-XXXXXX)"
as_owner=()
owner="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  chown postgres: "$folder"
  as_owner=(runuser -u postgres --)
fi
stop() {
  "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap stop EXIT

"${as_owner[@]}" "$bin/initdb" -D "$folder/data" -A trust -U "$owner" -E UTF8 --no-sync >"$folder/initdb.log" 2>&1 ||
  { cat "$folder/initdb.log" >&2; exit 1; }
"${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
  -o "-k $folder -p $port -c listen_addresses='' -c fsync=off" start >/dev/null ||
  { cat "$folder/server.log" >&2; exit 1; }
"${as_owner[@]}" "$bin/createdb" -h "$folder" -p "$port" -U "$owner" vexlo_feed

export VEXLO_TEST_PG_HOST="$folder" VEXLO_TEST_PG_PORT="$port" VEXLO_TEST_PG_USER="$owner" VEXLO_TEST_PG_DB=vexlo_feed
set +e
"$@"
status=$?
exit $status
