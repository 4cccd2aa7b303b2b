# Shared by scripts/run, scripts/test and scripts/screenshots: install what is missing, then configure and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

install_packages() {
    local wanted missing=()
    wanted=$(grep -v '^#' "$ROOT/scripts/packages.txt" | sed '/^$/d')
    for p in $wanted; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# timed <label> <command...>: runs the command and, with MURVEL_TIMINGS=1, prints "<label>: <seconds> s" on a
# line of its own afterwards, so that a slow step shows in every log.
timed() {
    local label="$1" start status=0
    shift
    start=$(date +%s)
    "$@" || status=$?
    if [ "${MURVEL_TIMINGS:-0}" = 1 ]; then
        echo "$label: $(($(date +%s) - start)) s"
    fi
    return "$status"
}

build_all() {
    timed configure cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
        >/dev/null
    timed build cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

# use_profile <folder>: makes the folder a profile of its own (XDG folders, private runtime folder) and points
# this shell's XDG variables at it.
use_profile() {
    local profile="$1"
    mkdir -p "$profile"/{data,config,cache,state,runtime,documents,server}
    chmod 700 "$profile/runtime"
    export XDG_DATA_HOME="$profile/data" XDG_CONFIG_HOME="$profile/config" XDG_CACHE_HOME="$profile/cache"
    export XDG_STATE_HOME="$profile/state" XDG_RUNTIME_DIR="$profile/runtime"
    printf 'XDG_DOCUMENTS_DIR="%s"\nXDG_DOWNLOAD_DIR="%s"\n' "$profile/documents" "$profile/Downloads" \
        >"$XDG_CONFIG_HOME/user-dirs.dirs"
}

# start_dev_server <profile folder>: starts tools/dev_server for the profile set by use_profile, writing the
# client's deployment settings (its hosts, keys and certificate) for this run, and waits until it listens.
# Sets server_pid; the caller stops it.
start_dev_server() {
    local profile="$1"
    local deployment="$XDG_CONFIG_HOME/Murvel/deployment.json"
    rm -f "$deployment" "$profile/server/ready"
    # MURVEL_DEV_APPROVE_SCAN_LOGIN_AFTER=<seconds> lets the server approve a QR sign-in on its own.
    # MURVEL_DEV_MAINTENANCE_HOURS=<hours> announces a maintenance window from now; MURVEL_DEV_NEWER_VERSION=
    # <version> offers an update (MURVEL_DEV_FORCED_UPDATE=1: one that must be installed).
    # MURVEL_DEV_OPEN_WALLET=1 (read by the server and the profile helper): the login allows videos and the wallet.
    # MURVEL_DEV_SHOW_FLOATING=1 (read by the profile helper): the floating message button is shown.
    # MURVEL_DEV_REFUSE_PUSH_SAVE=1: the server refuses every change of the push option.
    local extra=()
    # MURVEL_DEV_SEED=<file>: the server's seed file (tools/dev_server/busy_seed.py writes a busy account's).
    [ -z "${MURVEL_DEV_SEED:-}" ] || extra+=(--seed "$MURVEL_DEV_SEED")
    [ -z "${MURVEL_DEV_NEWER_VERSION:-}" ] || extra+=(--newer-version "$MURVEL_DEV_NEWER_VERSION")
    [ "${MURVEL_DEV_FORCED_UPDATE:-0}" != 1 ] || extra+=(--forced-update)
    # MURVEL_DEV_SAY=<text>: the signed-in account's first friend sends that text into their conversation,
    # MURVEL_DEV_SAY_AFTER seconds (default 10) after the server starts.
    [ -z "${MURVEL_DEV_SAY:-}" ] || extra+=(--say "$MURVEL_DEV_SAY" --say-after "${MURVEL_DEV_SAY_AFTER:-10}")
    # MURVEL_DEV_CALL_AFTER=<seconds>: that friend calls the signed-in account that long after the start.
    [ -z "${MURVEL_DEV_CALL_AFTER:-}" ] || extra+=(--call-after "$MURVEL_DEV_CALL_AFTER")
    # MURVEL_DEV_GROUP_CALL_AFTER=<seconds>: the signed-in account's first group calls it that long after the start.
    [ -z "${MURVEL_DEV_GROUP_CALL_AFTER:-}" ] || extra+=(--group-call-after "$MURVEL_DEV_GROUP_CALL_AFTER")
    # MURVEL_DEV_SERVICE_BODIES_AFTER=<seconds>: the followed service account sends a message of each kind.
    [ -z "${MURVEL_DEV_SERVICE_BODIES_AFTER:-}" ] || extra+=(--service-bodies-after "$MURVEL_DEV_SERVICE_BODIES_AFTER")
    # MURVEL_DEV_CALL_NETWORK=1: the server runs in a network namespace of its own holding the call network,
    # where call media connect on one machine; run_in_call_network starts the client in it.
    [ "${MURVEL_DEV_CALL_NETWORK:-0}" != 1 ] || extra+=(--call-network)
    # MURVEL_DEV_PEER=<userId>: that seeded account joins the rooms it is invited to, MURVEL_DEV_PEER_AFTER
    # seconds (default 3) after another member, speaking a tone; MURVEL_DEV_PEER_SHARES=1: and shares a picture.
    [ -z "${MURVEL_DEV_PEER:-}" ] || extra+=(--peer "$MURVEL_DEV_PEER" --peer-after "${MURVEL_DEV_PEER_AFTER:-3}")
    [ "${MURVEL_DEV_PEER_SHARES:-0}" != 1 ] || extra+=(--peer-shares)
    # MURVEL_DEV_PEER_SOUND=<PULSE_SERVER address>: the peer speaks what that sound server's microphone takes in.
    [ -z "${MURVEL_DEV_PEER_SOUND:-}" ] || extra+=(--peer-sound "$MURVEL_DEV_PEER_SOUND")
    # MURVEL_DEV_REQUEST_LOG=<file>: one line per API request (milliseconds since the epoch and path).
    [ -z "${MURVEL_DEV_REQUEST_LOG:-}" ] || extra+=(--request-log "$MURVEL_DEV_REQUEST_LOG")
    "$BUILD_DIR/bin/murvel_dev_server" --certificate-file "$profile/server/certificate.pem" \
        --deployment-file "$deployment" --approve-scan-login-after "${MURVEL_DEV_APPROVE_SCAN_LOGIN_AFTER:-0}" \
        --maintenance-hours "${MURVEL_DEV_MAINTENANCE_HOURS:-0}" ${extra[@]+"${extra[@]}"} \
        >"$profile/server/ready" 2>"$profile/server/server.log" &
    server_pid=$!
    for _ in $(seq 100); do
        grep -q '^api ' "$profile/server/ready" 2>/dev/null && break
        kill -0 "$server_pid" 2>/dev/null || { cat "$profile/server/server.log" >&2; return 1; }
        sleep 0.2
    done
    grep -q '^api ' "$profile/server/ready" || { echo "the development server did not start" >&2; return 1; }
}

# Runs the command in the development server's network namespace when it made one (MURVEL_DEV_CALL_NETWORK=1),
# else as it is. As root the namespace is entered alone; otherwise with the server's user namespace too.
run_in_call_network() {
    (exec_in_call_network "$@")
}

# The same, in place of the calling shell: a subshell's pid becomes the client's, so killing it stops the client.
exec_in_call_network() {
    if [ "${MURVEL_DEV_CALL_NETWORK:-0}" != 1 ]; then
        exec "$@"
    elif [ "$(id -u)" = 0 ]; then
        exec nsenter --target "$server_pid" --net -- "$@"
    else
        exec nsenter --target "$server_pid" --user --net --preserve-credentials -- "$@"
    fi
}
