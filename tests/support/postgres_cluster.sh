#!/bin/sh
# A private PostgreSQL server for the tests and benchmarks, in a folder of
# its own: Debian's server binaries, a port and a socket folder nobody else
# uses, trusted local connections only (it never listens beyond 127.0.0.1),
# and nothing kept on disk after `stop`.
#
#   postgres_cluster.sh start FOLDER PORT   initdb + start; prints the libpq
#                                           connection string of its superuser
#   postgres_cluster.sh stop FOLDER         stops the server, removes FOLDER
#   postgres_cluster.sh halt FOLDER         stops the server, keeps its data
#   postgres_cluster.sh resume FOLDER       starts a halted server again
#
# With KORV_PG_TLS=1, start also makes a certificate authority of its own
# (FOLDER/ca.crt) and a server certificate it signed for localhost and
# 127.0.0.1, and the server takes TLS connections with it.
#
# initdb refuses to run as root, so under root the server runs as the
# `postgres` account the package made (or `nobody`), which owns FOLDER.
set -eu

command=${1:?start or stop}
folder=${2:?folder}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "postgres_cluster: no PostgreSQL server binaries in /usr/lib/postgresql/*/bin" >&2
  exit 1
fi

if [ "$(id -u)" = 0 ]; then
  if id postgres >/dev/null 2>&1; then account=postgres; else account=nobody; fi
  as() { runuser -u "$account" -- "$@"; }
else
  account=$(id -un)
  as() { "$@"; }
fi

case "$command" in
  start)
    port=${3:?port}
    mkdir -p "$folder"
    [ "$(id -u)" = 0 ] && chown "$account" "$folder"
    as "$bindir/initdb" -D "$folder/data" -U postgres --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
      >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; exit 1; }
    # A test server: durability traded for speed, enough connections for the
    # concurrent jobs of the end-to-end tests.
    cat >>"$folder/data/postgresql.conf" <<SETTINGS
port = $port
unix_socket_directories = '$folder'
listen_addresses = '127.0.0.1'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 300
shared_buffers = 64MB
SETTINGS
    if [ "${KORV_PG_TLS:-0}" = 1 ]; then
      key() { openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "$@" 2>/dev/null; }
      key -x509 -days 2 -subj "/CN=Korvalin test CA" -keyout "$folder/ca.key" -out "$folder/ca.crt"
      key -subj "/CN=localhost" -keyout "$folder/server.key" -out "$folder/server.csr"
      printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$folder/server.ext"
      openssl x509 -req -in "$folder/server.csr" -CA "$folder/ca.crt" -CAkey "$folder/ca.key" -CAcreateserial \
        -days 2 -extfile "$folder/server.ext" -out "$folder/server.crt" 2>/dev/null
      [ "$(id -u)" = 0 ] && chown "$account" "$folder/server.key" "$folder/server.crt"
      chmod 600 "$folder/server.key"
      cat >>"$folder/data/postgresql.conf" <<SETTINGS
ssl = on
ssl_cert_file = '$folder/server.crt'
ssl_key_file = '$folder/server.key'
SETTINGS
    fi
    as "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 start >/dev/null ||
      { cat "$folder/server.log" >&2; exit 1; }
    echo "host=$folder port=$port user=postgres"
    ;;
  halt)
    as "$bindir/pg_ctl" -D "$folder/data" -m fast -w -t 60 stop >/dev/null
    ;;
  resume)
    as "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 start >/dev/null ||
      { cat "$folder/server.log" >&2; exit 1; }
    ;;
  stop)
    if [ -d "$folder/data" ]; then
      as "$bindir/pg_ctl" -D "$folder/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
    fi
    rm -rf "$folder"
    ;;
  *)
    echo "postgres_cluster: unknown command $command" >&2
    exit 2
    ;;
esac
