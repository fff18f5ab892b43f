#!/bin/sh
# Runs pump headless on the built-in simulator, waits until the run page is shown, then lets it
# run for 20 seconds and prints the CPU time it used in that window and its peak resident memory.
#   bench/runpage_load.sh [PUMP_BINARY] [SECONDS]
# Targets: under 3 % of one core, under 50 MB.
# With LINK_WATCHER=1 the link's watcher keeps retrying an unreachable server meanwhile (the
# preload that points it is built beside the benchmarks).
set -eu
PUMP=${1:-$(dirname "$0")/../build/pump}
SECONDS_ON_PAGE=${2:-20}
PRELOAD=
if [ "${LINK_WATCHER:-0}" = 1 ]; then
    PRELOAD=$(dirname "$PUMP")/bench/liblink_watcher_preload.so
    [ -f "$PRELOAD" ] || { echo "runpage_load: $PRELOAD is not built" >&2; exit 1; }
fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/runpage-load.XXXXXX")
trap 'kill "$PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT INT TERM

LD_PRELOAD=$PRELOAD "$PUMP" --root "$WORK/root" --can sim --display headless --keys none --bench "$WORK/bench.sock" \
    >"$WORK/stdout.txt" 2>"$WORK/stderr.txt" &
PID=$!

python3 - "$PID" "$WORK/bench.sock" "$SECONDS_ON_PAGE" <<'PY'
import os, socket, sys, time

pid, bench, seconds = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
ticks = os.sysconf("SC_CLK_TCK")

def command(line):
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(5)
    s.connect(bench)
    s.sendall((line + "\n").encode())
    answer = b""
    while not answer.endswith(b"\n"):
        chunk = s.recv(4096)
        if not chunk:
            break
        answer += chunk
    s.close()
    return answer.decode().strip()

def cpu_seconds():
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime

def peak_rss_kb():
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0

deadline = time.time() + 60
while True:
    try:
        if command("page") == "ok 3":
            break
    except OSError:
        pass
    if time.time() > deadline:
        sys.exit("runpage_load: the run page was not shown within 60 s")
    time.sleep(0.2)

start_cpu, start = cpu_seconds(), time.time()
time.sleep(seconds)
used, elapsed = cpu_seconds() - start_cpu, time.time() - start
peak = peak_rss_kb()
shown = command("page")
command("quit")
print(f"run page shown ({shown}) for {elapsed:.1f} s")
print(f"cpu time: {used:.2f} s = {100.0 * used / elapsed:.2f} % of one core (target < 3 %)")
print(f"peak resident memory: {peak / 1024.0:.1f} MB (target < 50 MB)")
PY
if [ -n "$PRELOAD" ]; then
    grep 'link watcher preload' "$WORK/stderr.txt" || echo "runpage_load: the link was never pointed" >&2
fi
