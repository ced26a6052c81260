#!/usr/bin/env bash
# Runs a command against a private PostgreSQL server:
#   scripts/with-postgres.sh CMD [ARGS...]
# The server lives in a temporary folder, listens only on a Unix socket in
# that folder, runs as an unprivileged user (the `postgres` account when this
# runs as root) and is stopped, and its folder removed, however CMD ends.
# Installs nothing (scripts/deps.sh installs postgresql and odbc-postgresql).
#
# CMD sees:
#   VEXLO_TEST_PG        ODBC connection string (driver "PostgreSQL Unicode")
#                        of the template database vexlo_template, which holds
#                        the program's tables and reference rows; tests make
#                        their own databases from it and never connect to it
#   VEXLO_TEST_PG_ADMIN  libpq connection string of the server's maintenance
#                        database, for creating and dropping test databases
# and the data source "VexloTestServer" is registered in the user's ODBC
# configuration ($ODBCINI when set) on the template.
# VEXLO_PROGRAM (default build/src/shell/vexlo) builds the template's tables.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 CMD [ARGS...]" >&2; exit 2; }
cd "$(dirname "$0")/.."

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
[ -x "$bin/initdb" ] || { echo "with-postgres: the PostgreSQL server is not installed (scripts/deps.sh)" >&2; exit 1; }
program=${VEXLO_PROGRAM:-$PWD/build/src/shell/vexlo}
[ -x "$program" ] || { echo "with-postgres: $program is not built (scripts/build.sh)" >&2; exit 1; }

root=$(mktemp -d /tmp/vexlo-pg.XXXXXX)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  # The server refuses to run as root.
  id postgres >/dev/null 2>&1 || { echo "with-postgres: no postgres account to run the server" >&2; exit 1; }
  chown postgres: "$root"
  as_owner=(runuser -u postgres --)
fi

registered=0
stop() {
  [ $registered = 1 ] && odbcinst -u -s -h -n VexloTestServer >/dev/null 2>&1
  "${as_owner[@]}" "$bin/pg_ctl" -D "$root/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$root"
}
trap stop EXIT
trap 'exit 130' INT TERM

"${as_owner[@]}" "$bin/initdb" -D "$root/data" -U vexlo --auth=trust -E UTF8 --locale=C.UTF-8 >"$root/initdb.log" 2>&1 ||
  { cat "$root/initdb.log" >&2; exit 1; }
# Only the socket in the private folder; durability is not needed for tests.
"${as_owner[@]}" "$bin/pg_ctl" -D "$root/data" -l "$root/server.log" -w -o \
  "-c listen_addresses= -c unix_socket_directories=$root -p 5432 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=1000" \
  start >/dev/null || { cat "$root/server.log" >&2; exit 1; }

export VEXLO_TEST_PG_ADMIN="host=$root port=5432 user=vexlo dbname=postgres"
export VEXLO_TEST_PG="Driver={PostgreSQL Unicode};Servername=$root;Port=5432;Username=vexlo;Database=vexlo_template"
psql -q -X -v ON_ERROR_STOP=1 "$VEXLO_TEST_PG_ADMIN" -c "CREATE DATABASE vexlo_template" >/dev/null
# The program builds its own tables on the template, as on any new server.
"$program" --data-source "$VEXLO_TEST_PG" --create-server-schema >/dev/null

odbcinst -i -s -h -n VexloTestServer -r >/dev/null <<EOF
[VexloTestServer]
Driver=PostgreSQL Unicode
Servername=$root
Port=5432
Username=vexlo
Database=vexlo_template
EOF
registered=1

set +e
"$@"
exit $?
