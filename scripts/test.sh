#!/usr/bin/env bash
# Installs, builds and runs every test: the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the threading tests under ThreadSanitizer, then a short
# run of every fuzz target (scripts/fuzz.sh 10), built with clang. The ThreadSanitizer and
# fuzz builds run beside the AddressSanitizer tests, at the lowest priority.
# Extra arguments go to ctest (for example: -R RefCountedObject).
#   CMAKE_BUILD_PARALLEL_LEVEL  compile jobs (default: the number of cores)
#   CTEST_PARALLEL_LEVEL        tests at once (default: the number of cores)
#
# Sections: stopping (signals, the checkout's lock); the servers (X displays, JACK servers and
# JACK's registry); ctest; the stages.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

jobs="$(nproc)"
build_jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}"
test_jobs="${CTEST_PARALLEL_LEVEL:-$jobs}"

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

# alive, test_jack_prefix, jack_registry.
source scripts/test-support.sh

# ---- Stopping
#
# Every long step (a build, ctest, the fuzz run) runs in a session of its own, so that a signal
# to this script reaches the trap at once instead of after the step, and carries a mark in its
# environment that everything it starts inherits. A stop (SIGINT, SIGTERM, SIGHUP, or an error)
# asks every marked process to end, the tests' own JACK servers included (they put themselves in
# sessions of their own, out of reach of a process group), kills what is left after a while,
# and then does the same with the pools' servers. Asked first: a JACK server killed outright
# keeps its entry in JACK's registry, and the editor under test writes its settings.
run_mark="$$-$(date +%s%N)"
stage_pids=()
server_pids=()
starting_fifo=""
stop_limit=10

# The processes that carry the mark: of one stage (by its name), or of every stage.
marked_processes() {
    local pattern="^VEDIDU_TEST_RUN=$run_mark/"
    [[ -n "${1:-}" ]] && pattern="^VEDIDU_TEST_RUN=$run_mark/$1\$"
    grep -lzE "$pattern" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}

# Asks the marked processes of a stage ("" for every stage) to end, and whatever they start
# meanwhile, waits up to stop_limit seconds, then kills what is left.
end_processes() {
    local stage="$1" pid pids left deadline=$(( SECONDS + stop_limit ))
    local -A asked=()
    for (( ; ; )); do
        pids="$(marked_processes "$stage")"
        left=()
        for pid in $pids; do
            alive "$pid" || continue
            left+=("$pid")
            if [[ -z "${asked[$pid]:-}" ]]; then
                kill -TERM "$pid" 2>/dev/null || true
                asked[$pid]=1
            fi
        done
        (( ${#left[@]} == 0 )) && return 0
        (( SECONDS >= deadline )) && break
        sleep 0.2
    done
    echo "test: killing what did not end within $stop_limit s:" \
        "$(ps -o pid=,comm= -p "$(IFS=,; echo "${left[*]}")" | tr -s ' \n' ' ')" >&2
    kill -KILL "${left[@]}" 2>/dev/null || true
}

# Runs a step (a command or a function of this script's) in a session of its own, marked with
# the stage name, and waits for it.
run_stage() {
    start_stage "$@"
    wait_stage "$started_stage"
}

# Starts a step as run_stage does, without waiting; its pid is in started_stage.
start_stage() {
    local stage="$1"
    shift
    # What the shell starts in the background ignores SIGINT and SIGQUIT; the tests, and what
    # they start, must find them as a terminal leaves them.
    VEDIDU_TEST_RUN="$run_mark/$stage" setsid env --default-signal=INT,QUIT \
        bash -c '"$@"' "$stage" "$@" </dev/null &
    started_stage=$!
    stage_pids+=("$started_stage")
}

# Waits for a step that start_stage started; its status is the step's.
wait_stage() {
    local status=0 pid kept=()
    wait "$1" || status=$?
    for pid in "${stage_pids[@]}"; do
        [[ "$pid" == "$1" ]] || kept+=("$pid")
    done
    stage_pids=("${kept[@]}")
    return "$status"
}

stop_stages() {
    local pid
    # The steps first (ctest, which would start the next tests), then what they started.
    for pid in "${stage_pids[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || true
    done
    end_processes ""
    for pid in "${stage_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    stage_pids=()
}

stop_servers() {
    local pid left deadline=$(( SECONDS + stop_limit ))
    [[ -n "$starting_fifo" ]] && rm -f "$starting_fifo"
    starting_fifo=""
    for pid in "${server_pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for (( ; ; )); do
        left=()
        for pid in "${server_pids[@]}"; do
            alive "$pid" && left+=("$pid")
        done
        (( ${#left[@]} == 0 || SECONDS >= deadline )) && break
        sleep 0.2
    done
    if (( ${#left[@]} > 0 )); then
        echo "test: killing servers that did not end within $stop_limit s:" \
            "$(ps -o pid=,args= -p "$(IFS=,; echo "${left[*]}")" | tr -s ' \n' ' ')" >&2
        kill -KILL "${left[@]}" 2>/dev/null || true
    fi
    for pid in "${server_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    server_pids=()
}

# A JACK server whose clients were killed takes half a minute to end (and then dies of a
# broken pipe), so a stop often kills it, and the tests' own servers too: their registry
# entries are taken back at once (reclaim_stale_jack_entries, below).
stop_everything() {
    set +e
    stop_stages
    stop_servers
    reclaim_stale_jack_entries
}

on_signal() {
    local name="$1"
    # A second Ctrl+C must not cut the clean-up short; the waits in it are bounded.
    trap '' INT TERM HUP PIPE
    set +e
    echo "test: SIG$name: ending the tests and the servers" >&2
    stop_everything
    trap - EXIT "$name"
    kill -s "$name" "$$"
}

# ---- The servers

# The window tests run on Xvfb, each display with a window manager as every desktop has one:
# Openbox, a small reparenting one that frames, places and stacks windows and keeps the focus
# as desktops do. -displayfd picks a free display number, so parallel runs never share one. A
# display is ready once the window manager has announced itself on the root window.
start_display() {
    local id="$1"
    local display="" wm_pid
    starting_fifo="$(mktemp -u "${TMPDIR:-/tmp}/vedidu-xvfb.XXXXXX")"
    mkfifo "$starting_fifo"
    Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$starting_fifo" >"$logs/xvfb-$id.log" 2>&1 &
    local xvfb_pid=$!
    server_pids+=("$xvfb_pid")
    read -r -t 20 display <"$starting_fifo" || true
    rm -f "$starting_fifo"
    starting_fifo=""
    if [[ -z "$display" ]] || ! alive "$xvfb_pid"; then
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
        alive "$wm_pid" || break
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
jack_prefix="$(test_jack_prefix "$root")"
export JACK_NO_AUDIO_RESERVATION=1
export VEDIDU_MIDI_API=jack
uid="$(id -u)"

# The pid of this user's JACK server of the given name as the registry holds it; empty when none.
registered_jack_pid() {
    local pid owner name
    while read -r pid owner name; do
        [[ "$owner" == "$uid" && "$name" == "$1" ]] && echo "$pid"
    done < <(jack_registry)
    return 0
}

jack_answers() {
    JACK_DEFAULT_SERVER="$1" JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1
}

# Starts a JACK server of the given name; true once it answers as this run's own (the
# registry names its process). A server of that name that answers already is somebody else's:
# it is neither used nor started. The pid is in started_pid (empty when none was started).
start_jack_server() {
    local name="$1" log="$logs/$1.log" owner
    started_pid=""
    if jack_answers "$name"; then
        owner="$(registered_jack_pid "$name")"
        echo "test: a JACK server named $name runs already${owner:+ (process $owner)}, not this run's"
        return 1
    fi
    jackd --no-realtime --sync --timeout 2000 -n "$name" -d dummy -r 48000 -p 1024 >"$log" 2>&1 &
    started_pid=$!
    server_pids+=("$started_pid")
    for _ in $(seq 1 100); do
        alive "$started_pid" || return 1
        if jack_answers "$name"; then
            owner="$(registered_jack_pid "$name")"
            [[ "$owner" == "$started_pid" || -z "$(jack_registry)" ]] && return 0
        fi
        sleep 0.1
    done
    return 1
}

stop_pid() {
    local pid kept=()
    [[ -n "$1" ]] || return 0
    kill "$1" 2>/dev/null || true
    for _ in $(seq 1 $(( stop_limit * 10 ))); do
        alive "$1" || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    for pid in "${server_pids[@]}"; do
        [[ "$pid" == "$1" ]] || kept+=("$pid")
    done
    server_pids=("${kept[@]}")
}

# An entry whose server died without ending (killed outright, by whoever) stays until a server of
# the same name starts. Those of this checkout's runs (their names begin with its prefix) are taken
# back here by starting and ending a server of that name. No other name is this run's to start:
# another checkout's run may be about to start its own server under it (its tests end theirs and
# start them again under the same names), "default" is the user's desktop server, and other users'
# entries are theirs. JACK counts a server whose process has not been reaped yet as running, so a
# few seconds are left for that.
reclaim_stale_jack_entries() {
    local pid owner name
    while read -r pid owner name; do
        [[ "$owner" == "$uid" && "$name" == "$jack_prefix-"* ]] || continue
        alive "$pid" && continue
        [[ "$name" =~ ^[A-Za-z0-9._-]+$ ]] || continue
        for _ in $(seq 1 50); do
            [[ -e "/proc/$pid" ]] || break
            sleep 0.1
        done
        echo "test: taking back the registry entry of JACK server $name (its process $pid has ended)"
        if ! start_jack_server "$name"; then
            echo "test: it stays until a server of that name starts ($logs/$name.log)"
        fi
        stop_pid "$started_pid"
    done < <(jack_registry)
}

# When a server of this run's could not start and JACK's registry is full, the entries in it of
# servers that have ended and are not this checkout's are named, in one line, once: they stay
# until a server of their name starts, which is for their owners to do.
others_dead_named=0
name_others_dead_entries() {
    local pid owner name entries=0 dead=()
    (( others_dead_named )) && return 0
    while read -r pid owner name; do
        entries=$(( entries + 1 ))
        alive "$pid" && continue
        [[ "$owner" == "$uid" && "$name" == "$jack_prefix-"* ]] && continue
        if [[ "$owner" == "$uid" ]]; then
            dead+=("$name (process $pid)")
        else
            dead+=("$name (process $pid, user $owner)")
        fi
    done < <(jack_registry)
    (( entries >= 8 && ${#dead[@]} > 0 )) || return 0
    others_dead_named=1
    local IFS=,
    echo "test: JACK's registry is full; these entries, not this checkout's, belong to servers that have" \
        "ended and stay until a server of their name starts:${dead[*]/#/ }"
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
            name_others_dead_entries
        fi
    done
    if (( ${#private_ids[@]} == 0 )); then
        echo "test: no room in JACK's registry for a test's own server; the log ($logs/$jack_prefix-p0.log):" >&2
        cat "$logs/$jack_prefix-p0.log" >&2 || true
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
            name_others_dead_entries
        fi
    done
    for pid in "${private_pids[@]}"; do
        stop_pid "$pid"
    done
    if (( ${#jack_ids[@]} == 0 )); then
        echo "test: no JACK server started; the log of the first ($logs/$jack_prefix-j0.log):" >&2
        cat "$logs/$jack_prefix-j0.log" >&2 || true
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

# ---- ctest

# Runs ctest in a build folder with the given arguments. A test that talks to the servers
# (label integration) can fail when a JACK server stalls for some seconds on a loaded machine:
# when only such tests failed, the servers' logs are shown and they run once more, one at a
# time, and the run fails if any of them fails again. Any other failure fails the run.
run_ctest() {
    local dir="$1"
    shift
    local pools=(--resource-spec-file "$resource_file")
    local status=0
    run_tests "$dir" -j"$test_jobs" "${pools[@]}" "$@" || status=$?
    (( status == 0 )) && return 0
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
    run_tests "$dir" "${pools[@]}" --rerun-failed
}

# One ctest run as a stage of its own. A test that ended without ending what it started (a
# time-out, a crash) leaves its JACK server running in a session of its own; what is left when
# ctest has ended is named and ended here.
run_tests() {
    local dir="$1" status=0 left
    shift
    run_stage ctest ctest --test-dir "$dir" --output-on-failure "$@" || status=$?
    left="$(marked_processes ctest)"
    if [[ -n "$left" ]]; then
        echo "test: the tests left these processes running; they are ended:" \
            "$(ps -o pid=,args= -p "$(tr '\n' ',' <<<"$left" | sed 's/,$//')" | tr -s ' \n' ' ')"
        end_processes ctest
    fi
    return "$status"
}

# ---- The stages

# One run at a time in a checkout: its JACK servers' names are the checkout's, so a second run
# would find the first one's servers answering under them, and both would build in the same
# folders. Everything the run starts inherits the lock, so servers that a run killed outright
# left behind still hold it, and are named here.
lock_file="$logs/run.lock"
exec {lock_fd}>>"$lock_file"
if ! flock -n "$lock_fd"; then
    exec {lock_fd}>&-
    echo "test: another test run in this checkout is going on; these processes hold $lock_file:" >&2
    holders="$(find -L /proc/[0-9]*/fd -maxdepth 1 -samefile "$lock_file" 2>/dev/null | cut -d/ -f3 | sort -un || true)"
    for pid in $holders; do
        parent="$(ps -o ppid= -p "$pid" | tr -d ' ')" || continue
        # A holder started by another holder is part of it.
        grep -qx "$parent" <<<"$holders" && continue
        echo "  $(ps -o pid=,args= -p "$pid")" >&2
    done
    echo "test: wait for that run to end, or end those processes, then start again" >&2
    exit 1
fi

trap stop_everything EXIT
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
trap 'on_signal HUP' HUP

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

# The ThreadSanitizer build, then the fuzz build, made beside the AddressSanitizer tests: those
# wait on their servers much of the time, and the builds take the cores they leave idle. At the
# lowest priority, so that the tests keep the cores they ask for. Their output goes to a log;
# the ThreadSanitizer tests start once their build is done, the fuzz build going on beside
# them, and each build's own time is printed when the script has waited for it.
side_builds() {
    set -euo pipefail
    local start=$SECONDS
    configure build/tsan thread
    cmake --build build/tsan --target vedidu_threads_tests -j"$build_jobs"
    echo "== ThreadSanitizer build: $(( SECONDS - start )) s"
    start=$SECONDS
    bash scripts/fuzz.sh --build
    echo "== Fuzz build: $(( SECONDS - start )) s"
}
side_log="$root/build/side-builds.log"
export -f configure side_builds
export build_jobs

# Waits until the side builds have made the named build (their log has its line), and prints
# that line. A side build that failed ends the run with the end of the log.
wait_for_side_build() {
    local line="^== $1: "
    while ! grep -q "$line" "$side_log" && alive "$side_pid"; do
        sleep 0.5
    done
    if ! grep -q "$line" "$side_log"; then
        wait_stage "$side_pid" || true
        echo "test: the side builds failed before the $1 was done; the end of their log ($side_log):" >&2
        tail -n 60 "$side_log" >&2
        exit 1
    fi
    sed -n "s/$line\(.*\)\$/== $1 (beside the tests): \1/p" "$side_log"
}

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: all tests"
run_stage configure configure build/asan address
run_stage build cmake --build build/asan -j"$build_jobs"
stage_end "AddressSanitizer build"
start_stage side-builds nice -n 19 bash -c side_builds >"$side_log" 2>&1
side_pid=$started_stage
start_servers
run_ctest build/asan "$@"
stage_end "AddressSanitizer tests (the ThreadSanitizer and fuzz builds beside them)"
wait_for_side_build "ThreadSanitizer build"
stage_end "Waiting for the ThreadSanitizer build after the tests"

echo "== ThreadSanitizer: tests labelled threads"
listed="$(ctest --test-dir build/tsan -N -L threads)"
if [[ "$(sed -n 's/^Total Tests: *//p' <<<"$listed")" == "0" ]]; then
    echo "No test carries the label threads yet: skipping the ThreadSanitizer run."
else
    run_ctest build/tsan -L threads "$@"
fi
stage_end "ThreadSanitizer tests (the fuzz build beside them)"

# The fuzz targets need no servers.
stop_servers

wait_for_side_build "Fuzz build"
wait_stage "$side_pid"
stage_end "Waiting for the fuzz build after the tests"

# Every core runs a target now: nothing else is left to run.
echo "== Fuzz targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer): 10 s each"
FUZZ_JOBS="${FUZZ_JOBS:-$jobs}" run_stage fuzz bash scripts/fuzz.sh 10
stage_end "Fuzz targets"
