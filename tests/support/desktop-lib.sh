# Shared by the shell tests that drive the game on a private desktop. Sourced.

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

# Polls a command every 20 ms until it succeeds or the seconds are up.
wait_for() {
    local deadline=$(($(now_ms) + $1 * 1000))
    shift
    until "$@"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}
