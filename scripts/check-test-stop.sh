#!/usr/bin/env bash
# Checks that scripts/test.sh ends cleanly on a signal and keeps its checkout to itself: it
# starts the test script (one display, one JACK server, one name for a test's own server),
# signals it at a few points and checks that nothing of that run is left: none of its
# processes, no test's own server, no JACK registry entry of a dead server of the checkout, no
# FIFO of a display; and that a second run in the checkout is refused while one runs. Not part
# of the test run: it runs the test script itself, servers and all (a few minutes once the
# trees are built; the first scenario builds them when they are not).
#   scripts/check-test-stop.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/test-support.sh

prefix="$(test_jack_prefix "$root")"
uid="$(id -u)"
out="$root/build/check-test-stop.log"
stamp="$root/build/check-test-stop.start"
mkdir -p build
failures=0

fail() {
    echo "check-test-stop: FAILED: $*" >&2
    failures=$(( failures + 1 ))
}

# The processes of a run of the test script: those that carry its mark, and its children.
run_processes() {
    {
        grep -lzE "^VEDIDU_TEST_RUN=$1-" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
        ps -o pid= --ppid "$1" || true
    } | tr -d ' ' | sort -un
}

# Starts the test script with ctest's arguments; its pid is in script. The shell's background
# jobs ignore SIGINT, which the test script must see as a terminal sends it.
start_run() {
    touch "$stamp"
    VEDIDU_TEST_DISPLAYS=1 VEDIDU_TEST_JACK_SERVERS=1 VEDIDU_TEST_PRIVATE_JACK_SERVERS=1 \
        setsid env --default-signal=INT,QUIT bash scripts/test.sh "$@" >"$out" 2>&1 </dev/null &
    script=$!
}

# Waits until the run's output has a line matching the pattern; false when the run ended first.
wait_for_output() {
    while ! grep -qE "$1" "$out"; do
        alive "$script" || return 1
        sleep 0.1
    done
}

# The run's end: by the signal, within the bounds of its stop, leaving nothing behind.
check_end() {
    local signal="$1" number="$2" seen="$3" status=0 waited=0 pid left="" pids name before=$failures
    kill -s "$signal" "$script"
    # (The shell's notice of a job ended by a signal is no news here.)
    {
        while alive "$script" && (( waited < 600 )); do
            sleep 0.1
            waited=$(( waited + 1 ))
        done
    } 2>/dev/null
    alive "$script" && fail "SIG$signal: the test script still runs after 60 s"
    { wait "$script"; } 2>/dev/null || status=$?
    (( status == 128 + number )) || fail "SIG$signal: the test script ended with $status, not $(( 128 + number ))"
    for pid in $seen $(run_processes "$script"); do
        alive "$pid" && left+=" $pid"
    done
    [[ -z "$left" ]] || fail "SIG$signal: left running:$(ps -o pid=,args= -p "${left// /,}" | tr -s ' \n' ' ')"
    pids="$(pgrep -f -- "-n $prefix" || true)"
    [[ -z "$pids" ]] || fail "SIG$signal: JACK servers of the checkout left: $pids"
    while read -r pid owner name; do
        [[ "$owner" == "$uid" && "$name" == "$prefix"* ]] && ! alive "$pid" &&
            fail "SIG$signal: the registry keeps the entry of dead server $name ($pid)"
    done < <(jack_registry)
    if find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'vedidu-xvfb.*' -type p -newer "$stamp" | grep -q .; then
        fail "SIG$signal: a display's FIFO is left"
    fi
    (( failures > before )) ||
        echo "check-test-stop: SIG$signal: ended with $status after $(( waited / 10 )) s, nothing left"
}

# Signals one run at the point where its output matches the pattern (after a delay in seconds).
scenario() {
    local signal="$1" number="$2" pattern="$3" delay="$4"
    shift 4
    echo "check-test-stop: SIG$signal ${delay} s after /$pattern/ (ctest $*)"
    start_run "$@"
    if ! wait_for_output "$pattern"; then
        fail "SIG$signal: the run ended before /$pattern/; its output ($out):"
        tail -n 20 "$out" >&2
        return
    fi
    sleep "$delay"
    check_end "$signal" "$number" "$(run_processes "$script")"
}

# While the servers start (the display's FIFO may be open).
scenario INT 2 "AddressSanitizer build:" 0 -R MidiManagerServer
# While a test runs on a JACK server of its own, out of ctest's process group.
scenario TERM 15 "Start +[0-9]+: MidiManagerServer" 6 -R MidiManagerServer
# While the ThreadSanitizer tests run, the fuzz build beside them.
scenario HUP 1 "ThreadSanitizer: tests labelled" 4 -R MidiManagerServer

echo "check-test-stop: a second run while one runs"
start_run -R MidiManagerServer
first=$script
if wait_for_output "Start +[0-9]+:"; then
    second=0
    second_output="$(VEDIDU_TEST_DISPLAYS=1 VEDIDU_TEST_JACK_SERVERS=1 VEDIDU_TEST_PRIVATE_JACK_SERVERS=1 \
        bash scripts/test.sh -R MidiManagerServer 2>&1 </dev/null)" || second=$?
    (( second == 1 )) || fail "a second run ended with $second, not 1"
    grep -q "another test run in this checkout" <<<"$second_output" || fail "a second run did not say why it stops"
    grep -q "^  $first " <<<"$second_output" || fail "a second run did not name the first one ($first)"
    script=$first
    check_end TERM 15 "$(run_processes "$first")"
else
    fail "the first run ended before its tests started"
fi

if (( failures > 0 )); then
    echo "check-test-stop: $failures failures; the last run's output is in $out" >&2
    exit 1
fi
echo "check-test-stop: every stop left nothing behind"
