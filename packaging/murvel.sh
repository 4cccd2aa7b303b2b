#!/bin/sh
# Starts the program where it is installed: it finds its libraries and its "data" folder beside itself.
prefix=$(dirname "$(dirname "$(readlink -f "$0")")")
exec "$prefix/lib/murvel/Murvel" "$@"
