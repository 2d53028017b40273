# Shell functions of the test runs, sourced by scripts/test.sh and scripts/check-test-stop.sh:
# alive, test_jack_prefix, jack_registry.

# Whether a process is still there (a zombie has ended).
alive() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    stat="${stat##*) }"
    [[ "${stat:0:1}" != Z ]]
}

# The start of the names of a checkout's JACK servers: the same in every run, and another in
# every checkout.
test_jack_prefix() {
    echo "vedidu-test-$(printf '%s' "$1" | cksum | cut -d' ' -f1)"
}

# JACK 2 keeps its registry of servers in shared memory: a header ("JACK", protocol, type,
# size, header length, entry length), then 8 entries of a pid and a NUL-terminated name,
# "jack-<uid>:<server>:". Prints "<pid> <uid> <server>" for each entry in use; nothing for a
# registry of another layout.
jack_registry() {
    local registry=/dev/shm/jack-shm-registry i offset pid name
    [[ -r "$registry" && "$(head -c 4 "$registry")" == "KCAJ" ]] || return 0
    [[ "$(od -An -t u4 -j 16 -N 4 "$registry" | tr -d ' ')" == $(( 24 + 8 * 264 )) ]] || return 0
    for (( i = 0; i < 8; i++ )); do
        offset=$(( 24 + i * 264 ))
        pid="$(od -An -t d4 -j "$offset" -N 4 "$registry" | tr -d ' ')"
        [[ "$pid" =~ ^[0-9]+$ ]] && (( pid > 0 )) || continue
        name="$(dd if="$registry" bs=1 skip=$(( offset + 4 )) count=257 2>/dev/null | tr '\0' '\n' | head -n 1)"
        [[ "$name" =~ ^jack-([0-9]+):(.*):$ ]] || continue
        echo "$pid ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
    done
}
