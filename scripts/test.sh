#!/usr/bin/env bash
# Installs, builds and runs every test: the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the threading tests under ThreadSanitizer, then a short
# run of every fuzz target (scripts/fuzz.sh 10), built with clang.
# Extra arguments go to ctest (for example: -R RefCountedObject).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

jobs="$(nproc)"

configure() {
    local dir="$1" sanitizer="$2"
    local generator=()
    # An existing build folder keeps the generator it was made with.
    if [[ ! -f "$dir/CMakeCache.txt" ]] && command -v ninja >/dev/null 2>&1; then
        generator=(-G Ninja)
    fi
    cmake -S . -B "$dir" "${generator[@]}" \
        -DCMAKE_BUILD_TYPE=Debug -DVEDIDU_SANITIZE="$sanitizer"
}

# The tests that open windows or talk MIDI each get an X display and a JACK server of their own,
# from small pools started here, so that they run side by side. ctest hands them out as
# resources (the file below); tests/support/ServerPool.cpp points each test at the ones it
# got, and tests/support/ServerPool.cmake says which tests need which.
#   VEDIDU_TEST_DISPLAYS              X displays (default: half the cores, 1 to 6)
#   VEDIDU_TEST_JACK_SERVERS          JACK servers (default: half the cores, 1 to 5)
#   VEDIDU_TEST_PRIVATE_JACK_SERVERS  tests that start a JACK server of their own at once (default 2)
pool_displays="${VEDIDU_TEST_DISPLAYS:-$(( jobs / 2 ))}"
pool_jack="${VEDIDU_TEST_JACK_SERVERS:-$(( jobs / 2 ))}"
pool_private="${VEDIDU_TEST_PRIVATE_JACK_SERVERS:-2}"
(( pool_displays < 1 )) && pool_displays=1
(( pool_displays > 6 && ${VEDIDU_TEST_DISPLAYS:-0} == 0 )) && pool_displays=6
(( pool_jack < 1 )) && pool_jack=1
(( pool_jack > 5 && ${VEDIDU_TEST_JACK_SERVERS:-0} == 0 )) && pool_jack=5
(( pool_private < 1 )) && pool_private=1

logs="$root/build/test-servers"
mkdir -p "$logs"
server_pids=()
trap stop_servers EXIT

stop_servers() {
    local pid
    for pid in "${server_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${server_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    server_pids=()
}

# The window tests run on Xvfb, each display with a window manager as every desktop has one:
# Openbox, a small reparenting one that frames, places and stacks windows and keeps the focus
# as desktops do. -displayfd picks a free display number, so parallel runs never share one. A
# display is ready once the window manager has announced itself on the root window.
start_display() {
    local id="$1"
    local fifo display="" wm_pid
    fifo="$(mktemp -u "${TMPDIR:-/tmp}/vedidu-xvfb.XXXXXX")"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$fifo" >"$logs/xvfb-$id.log" 2>&1 &
    local xvfb_pid=$!
    server_pids+=("$xvfb_pid")
    read -r -t 20 display <"$fifo" || true
    rm -f "$fifo"
    if [[ -z "$display" ]] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "test: Xvfb did not start; its log ($logs/xvfb-$id.log):" >&2
        cat "$logs/xvfb-$id.log" >&2
        exit 1
    fi
    DISPLAY=":$display" openbox --sm-disable >"$logs/openbox-$id.log" 2>&1 &
    wm_pid=$!
    server_pids+=("$wm_pid")
    for _ in $(seq 1 200); do
        if xprop -display ":$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            export "VEDIDU_POOL_x_display_$id=:$display"
            return 0
        fi
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "test: Openbox did not start on display :$display; its log ($logs/openbox-$id.log):" >&2
    cat "$logs/openbox-$id.log" >&2
    exit 1
}

# The MIDI tests run on JACK servers with the dummy driver, which needs neither a sound card nor
# real-time rights. Synchronous mode makes a cycle wait for a client that is late (a loaded
# machine, sanitizers) instead of dropping its MIDI. There is no ALSA sequencer on build
# machines, so MIDI goes through JACK.
#
# JACK's registry holds 8 servers on the whole machine, and the entry of a server that was
# killed outright stays until a server of the same name starts again. So the names never change
# from run to run (they differ between checkouts, which may test at the same time): whatever a
# killed run left behind, this run takes back. A server that does not come up (the registry is
# full of other users' servers) makes the pool smaller.
jack_prefix="vedidu-test-$(printf '%s' "$root" | cksum | cut -d' ' -f1)"
export JACK_NO_AUDIO_RESERVATION=1
export VEDIDU_MIDI_API=jack

# Starts a JACK server of the given name; true once it answers. Its pid is in started_pid.
start_jack_server() {
    local name="$1" log="$logs/$1.log"
    jackd --no-realtime --sync --timeout 2000 -n "$name" -d dummy -r 48000 -p 1024 >"$log" 2>&1 &
    started_pid=$!
    server_pids+=("$started_pid")
    for _ in $(seq 1 100); do
        if JACK_DEFAULT_SERVER="$name" JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1; then
            return 0
        fi
        kill -0 "$started_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

stop_pid() {
    local pid kept=()
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    for pid in "${server_pids[@]}"; do
        [[ "$pid" == "$1" ]] || kept+=("$pid")
    done
    server_pids=("${kept[@]}")
}

# JACK 2 keeps its registry of servers in shared memory: a "JACK" header, then 8 entries of a
# pid and a name ("jack-<uid>:<server>:"). An entry whose server died without ending (killed
# outright, by whoever) stays until a server of the same name starts; such entries are taken
# back here by starting and ending a server of that name. A registry of another layout is left
# alone.
reclaim_stale_jack_entries() {
    local registry=/dev/shm/jack-shm-registry i offset pid name
    [[ -r "$registry" && "$(head -c 4 "$registry")" == "KCAJ" ]] || return 0
    for (( i = 0; i < 8; i++ )); do
        offset=$(( 24 + i * 264 ))
        pid="$(od -An -t d4 -j "$offset" -N 4 "$registry" | tr -d ' ')"
        [[ "$pid" =~ ^[0-9]+$ ]] && (( pid > 0 )) || continue
        [[ -d "/proc/$pid" ]] && continue
        name="$(dd if="$registry" bs=1 skip=$(( offset + 4 )) count=257 2>/dev/null | tr -d '\0')"
        name="${name#jack-*:}"
        name="${name%:}"
        [[ "$name" =~ ^[A-Za-z0-9._-]+$ ]] || continue
        echo "test: taking back the registry entry of JACK server $name (its process $pid has ended)"
        start_jack_server "$name" || true
        stop_pid "$started_pid"
    done
}

start_servers() {
    local i pid
    for (( i = 0; i < pool_displays; i++ )); do
        start_display "d$i"
    done
    reclaim_stale_jack_entries
    # The names for the servers that tests start themselves come first. Each one's server runs
    # while the pool's servers start, which keeps room in the registry for it, and ends before the
    # tests (which also takes back an entry that a killed test of an earlier run left).
    private_ids=()
    local private_pids=()
    for (( i = 0; i < pool_private; i++ )); do
        if start_jack_server "$jack_prefix-p$i"; then
            export "VEDIDU_POOL_jack_private_p$i=$jack_prefix-p$i"
            private_ids+=("p$i")
            private_pids+=("$started_pid")
        else
            stop_pid "$started_pid"
            echo "test: JACK server $jack_prefix-p$i did not start ($logs/$jack_prefix-p$i.log): one less"
        fi
    done
    if (( ${#private_ids[@]} == 0 )); then
        echo "test: no room in JACK's registry for a test's own server; the log ($logs/$jack_prefix-p0.log):" >&2
        cat "$logs/$jack_prefix-p0.log" >&2
        exit 1
    fi
    jack_ids=()
    for (( i = 0; i < pool_jack; i++ )); do
        if start_jack_server "$jack_prefix-j$i"; then
            export "VEDIDU_POOL_jack_j$i=$jack_prefix-j$i"
            jack_ids+=("j$i")
        else
            stop_pid "$started_pid"
            echo "test: JACK server $jack_prefix-j$i did not start ($logs/$jack_prefix-j$i.log): one less"
        fi
    done
    for pid in "${private_pids[@]}"; do
        stop_pid "$pid"
    done
    if (( ${#jack_ids[@]} == 0 )); then
        echo "test: no JACK server started; the log of the first ($logs/$jack_prefix-j0.log):" >&2
        cat "$logs/$jack_prefix-j0.log" >&2
        exit 1
    fi

    resource_file="$logs/resources.json"
    {
        printf '{\n  "version": {"major": 1, "minor": 0},\n  "local": [{\n'
        printf '    "x_display": [%s],\n' "$(pool_entries $(seq -f 'd%g' 0 $(( pool_displays - 1 ))))"
        printf '    "jack": [%s],\n' "$(pool_entries "${jack_ids[@]}")"
        printf '    "jack_private": [%s]\n' "$(pool_entries "${private_ids[@]}")"
        printf '  }]\n}\n'
    } >"$resource_file"
    # Tells the ctest include files to hand out the pools' servers instead of queueing the tests
    # on one display and one server.
    export VEDIDU_TEST_POOL=1
    # A test that holds no display or server finds none, rather than somebody else's.
    unset DISPLAY WAYLAND_DISPLAY
    export JACK_DEFAULT_SERVER="$jack_prefix-none"
    export SDL_VIDEODRIVER=x11
    echo "test: $pool_displays X displays with Openbox, ${#jack_ids[@]} JACK servers," \
        "${#private_ids[@]} for tests' own servers"
}

pool_entries() {
    local id first=1
    for id in "$@"; do
        (( first )) || printf ', '
        printf '{"id": "%s", "slots": 1}' "$id"
        first=0
    done
}

# Runs ctest in a build folder with the given arguments. A test that talks to the servers
# (label integration) can fail when a JACK server stalls for some seconds on a loaded machine:
# when only such tests failed, the servers' logs are shown and they run once more, one at a
# time, and the run fails if any of them fails again. Any other failure fails the run.
run_ctest() {
    local dir="$1"
    shift
    local pools=(--resource-spec-file "$resource_file")
    if ctest --test-dir "$dir" --output-on-failure -j"$jobs" "${pools[@]}" "$@"; then
        return 0
    fi
    local failed_log="$dir/Testing/Temporary/LastTestsFailed.log"
    [[ -f "$failed_log" ]] || return 1
    local failed integration others log
    failed="$(cut -d: -f2- "$failed_log")"
    integration="$(ctest --test-dir "$dir" -N -L integration | sed -n 's/^ *Test *#[0-9]*: //p')"
    others="$(grep -Fxv -f <(printf '%s\n' "$integration") <<<"$failed" || true)"
    if [[ -n "$others" ]]; then
        return 1
    fi
    for log in "$logs/$jack_prefix"-j*.log; do
        echo "test: the JACK server's log, last lines ($log):"
        tail -n 20 "$log" || true
    done
    echo "test: only tests that use the servers failed; they run once more, one at a time:"
    sed 's/^/  /' <<<"$failed"
    ctest --test-dir "$dir" --output-on-failure "${pools[@]}" --rerun-failed
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
# Leaks inside the window system's and drawing libraries are theirs (see the file).
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The OpenGL window tests draw with Mesa's software rasteriser, whatever the machine has.
export LIBGL_ALWAYS_SOFTWARE=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

stage_start=$SECONDS
stage_end() {
    echo "== $1: $(( SECONDS - stage_start )) s"
    stage_start=$SECONDS
}

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: all tests"
configure build/asan address
cmake --build build/asan -j"$jobs"
stage_end "AddressSanitizer build"
start_servers
run_ctest build/asan "$@"
stage_end "AddressSanitizer tests"

echo "== ThreadSanitizer: tests labelled threads"
configure build/tsan thread
cmake --build build/tsan --target vedidu_threads_tests -j"$jobs"
listed="$(ctest --test-dir build/tsan -N -L threads)"
if [[ "$(sed -n 's/^Total Tests: *//p' <<<"$listed")" == "0" ]]; then
    echo "No test carries the label threads yet: skipping the ThreadSanitizer run."
else
    run_ctest build/tsan -L threads "$@"
fi
stage_end "ThreadSanitizer build and tests"

# The fuzz targets need no servers.
stop_servers

echo "== Fuzz targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer): 10 s each"
bash scripts/fuzz.sh 10
stage_end "Fuzz targets"
