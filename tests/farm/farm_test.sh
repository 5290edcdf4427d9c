#!/usr/bin/env bash
# The whole road of a make in parts: farm-make.sh makes a project with sound in
# 4 parts, either on this machine (a PATH without sbatch) or through a Slurm
# cluster of one node that this test starts for itself, and the joined file is
# held against a single make of the same project: into MJPEG AVI every video
# packet and the sound are the same; into H.264 MP4 the frame count, the
# timestamps and the sound's length are.
#
# usage: farm_test.sh local|slurm VELLUM FARM_MAKE PROJECT.vpr
# Exits 77 (skipped) where it cannot run: no ffprobe, or for slurm no Slurm.
set -euo pipefail

mode=${1:?mode}
vellum=${2:?vellum program}
farm=${3:?farm-make.sh}
project=${4:?project}
# The whole project into AVI (its make strip), a range of it into MP4.
declare -A ranges=([avi]="" [mp4]="--from 1 --to 5.5")
parts=4
skip=77
# The test stops itself (and everything it started) before ctest's timeout.
limit=${FARM_TEST_LIMIT:-540}

say() { echo "farm_test: $*"; }
fail() {
    say "FAILED: $*" >&2
    exit 1
}
skip_because() {
    say "skipped: $*"
    exit "$skip"
}

case "$mode" in
    local | slurm) ;;
    *) echo "usage: farm_test.sh local|slurm VELLUM FARM_MAKE PROJECT.vpr" >&2; exit 2 ;;
esac
for tool in ffprobe ffmpeg; do
    command -v "$tool" >/dev/null 2>&1 || skip_because "$tool is not installed"
done
[ -x "$vellum" ] || fail "no program at $vellum"
[ -f "$project" ] || fail "no project at $project"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vellum-farm.XXXXXX")
# The media plug-in's saved choices must not reach into the test.
export XDG_CONFIG_HOME=$tmp/config
mkdir -p "$XDG_CONFIG_HOME"

child=
watchdog=
cluster_up=0

# Ends a process this test started, by the pid it recorded, once it is sure
# that pid is still the program it started.
stop_pid() {
    local pid=$1 name=$2
    [ -n "$pid" ] && [ -d "/proc/$pid" ] || return 0
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        [ -d "/proc/$pid" ] || return 0
        sleep 0.2
    done
    say "$name ($pid) did not stop on TERM; killing it"
    kill -KILL "$pid" 2>/dev/null || true
}

stop_cluster() {
    [ "$cluster_up" -eq 1 ] || return 0
    cluster_up=0
    # Jobs first, so no make is left running under a step daemon.
    if [ -f "$tmp/slurm/slurmctld.pid" ]; then
        local jobs
        jobs=$(timeout 10 squeue -h -o %A 2>/dev/null | sort -u | tr '\n' ' ' || true)
        if [ -n "${jobs// /}" ]; then
            # shellcheck disable=SC2086
            timeout 10 scancel $jobs 2>/dev/null || true
            for _ in $(seq 30); do
                [ -z "$(timeout 5 squeue -h -o %A 2>/dev/null)" ] && break
                sleep 0.5
            done
        fi
    fi
    local file name
    for file in slurmd slurmctld munge/munged; do
        name=${file#munge/}
        [ -f "$tmp/slurm/$file.pid" ] && stop_pid "$(cat "$tmp/slurm/$file.pid")" "$name"
    done
}

# The test's own output, for a trap that fires inside a redirected step.
exec 8>&1 9>&2

cleanup() {
    local status=$?
    # Every daemon is stopped even when a step of the stopping fails.
    set +e
    trap - EXIT HUP INT TERM
    trap "" PIPE
    exec 1>&8 2>&9
    if [ -n "$watchdog" ]; then
        kill "$watchdog" 2>/dev/null || true
        [ -f "$tmp/watchdog.pid" ] && stop_pid "$(cat "$tmp/watchdog.pid")" sleep
    fi
    if [ -n "$child" ] && [ -d "/proc/$child" ]; then
        kill -TERM "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    stop_cluster
    if [ "$status" -ne 0 ] && [ "$status" -ne "$skip" ] && [ -d "$tmp/slurm/log" ]; then
        for log in "$tmp"/slurm/log/*.log; do
            echo "--- last lines of $log"
            tail -n 15 "$log"
        done
    fi
    rm -rf -- "$tmp"
    exit "$status"
}
trap cleanup EXIT
trap 'say "stopped by a signal" >&9; exit 1' HUP INT PIPE TERM

(
    sleep "$limit" &
    echo $! >"$tmp/watchdog.pid"
    wait
    say "the time limit of $limit s is up" >&9
    kill -TERM $$
) &
watchdog=$!

# Long steps run in the background so that a signal reaches the trap at once.
run() {
    "$@" &
    child=$!
    local status=0
    wait "$child" || status=$?
    child=
    return "$status"
}

now() { date +%s.%N; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# --- the cluster ----------------------------------------------------------------

free_port() {
    local port hex
    for _ in $(seq 100); do
        port=$((20000 + RANDOM % 40000))
        hex=$(printf '%04X' "$port")
        if ! awk -v h=":$hex" 'NR > 1 && substr($2, length($2) - 4) == h { found = 1 } END { exit !found }' \
            /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

start_cluster() {
    local missing=() tool
    for tool in munged munge slurmctld slurmd sbatch scontrol squeue scancel sinfo; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    [ ${#missing[@]} -eq 0 ] ||
        skip_because "no Slurm here (${missing[*]} not found; scripts/install-deps.sh installs slurm-wlm and munge)"

    local dir=$tmp/slurm host user t0
    t0=$(now)
    host=$(hostname -s)
    user=$(id -un)
    mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log"
    chmod 755 "$dir/munge"
    cluster_up=1

    if command -v mungekey >/dev/null 2>&1; then
        mungekey --create --keyfile="$dir/munge/munge.key"
    else
        head -c 1024 /dev/urandom >"$dir/munge/munge.key"
    fi
    chmod 600 "$dir/munge/munge.key"
    local socket=$dir/munge/munge.socket
    # --force: the temporary folder's parents are not what munged wants to see.
    munged --socket="$socket" --key-file="$dir/munge/munge.key" \
        --pid-file="$dir/munge/munged.pid" --log-file="$dir/log/munged.log" \
        --seed-file="$dir/munge/munged.seed" --force ||
        fail "munged did not start"
    munge -n -S "$socket" | unmunge -S "$socket" >/dev/null || fail "munge cannot sign and check a credential"

    local ctld_port slurmd_port
    ctld_port=$(free_port) || fail "no free port"
    slurmd_port=$(free_port) || fail "no free port"
    while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port=$(free_port); done

    # The machine's CPUs and memory as slurmd itself finds them.
    local node
    node=$(slurmd -C | grep '^NodeName=' | head -n 1)
    [ -n "$node" ] || fail "slurmd -C does not describe this machine"
    node=$(sed "s/^NodeName=[^ ]*/NodeName=$host/; s/ *UpTime=.*//" <<<"$node")

    cat >"$dir/slurm.conf" <<EOF
ClusterName=vellumfarm
SlurmctldHost=$host(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=600
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=farm Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF=$dir/slurm.conf
    slurmctld -f "$SLURM_CONF" || fail "slurmctld did not start"
    slurmd -f "$SLURM_CONF" || fail "slurmd did not start"

    local state=
    for _ in $(seq 120); do
        state=$(timeout 5 sinfo -h -n "$host" -o %t 2>/dev/null || true)
        [ "$state" = idle ] && break
        sleep 1
    done
    [ "$state" = idle ] || fail "the node did not come up (state '${state:-none}')"
    say "a single-node Slurm cluster ($node) is up in $(seconds_since "$t0") s"
}

# --- comparing a joined file with a single make ---------------------------------

probe() {
    ffprobe -v error "$@"
}

same() {
    local what=$1 a=$2 b=$3
    if ! cmp -s "$a" "$b"; then
        diff "$a" "$b" | head -n 10 >&2 || true
        fail "$what: not as in the single make"
    fi
}

# The streams' kinds and shapes, which a join must keep.
describe_streams() {
    probe -show_entries stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels \
        -of csv=p=0 "$1"
}

# The joined file has the single make's streams, and that make has sound.
same_streams() {
    local single=$1 joined=$2 d=$3
    describe_streams "$single" >"$d/single.streams"
    describe_streams "$joined" >"$d/joined.streams"
    same "the streams of $joined" "$d/single.streams" "$d/joined.streams"
    grep -q ',audio,' "$d/single.streams" || fail "the single make has no sound: the project is no test of it"
}

compare_avi() {
    local single=$1 joined=$2 d=$tmp/cmp
    mkdir -p "$d"
    same_streams "$single" "$joined" "$d"
    # Each MJPEG frame is coded alone, so every packet must be the same bytes.
    probe -select_streams v:0 -show_entries packet=size,pts -of csv=p=0 "$single" >"$d/single.packets"
    probe -select_streams v:0 -show_entries packet=size,pts -of csv=p=0 "$joined" >"$d/joined.packets"
    [ -s "$d/single.packets" ] || fail "the single make has no video packets"
    same "the video packets (size, pts) of $joined" "$d/single.packets" "$d/joined.packets"
    ffmpeg -v error -i "$single" -map 0:v -c copy -f framemd5 - >"$d/single.v.md5"
    ffmpeg -v error -i "$joined" -map 0:v -c copy -f framemd5 - >"$d/joined.v.md5"
    same "the video packets' hashes of $joined" "$d/single.v.md5" "$d/joined.v.md5"
    ffmpeg -v error -i "$single" -map 0:a -c copy -f md5 - >"$d/single.a.md5"
    ffmpeg -v error -i "$joined" -map 0:a -c copy -f md5 - >"$d/joined.a.md5"
    same "the sound of $joined" "$d/single.a.md5" "$d/joined.a.md5"
    say "$(basename "$joined"): $(wc -l <"$d/joined.packets") video packets and the sound equal to the single make's"
}

compare_mp4() {
    local single=$1 joined=$2 d=$tmp/cmp
    mkdir -p "$d"
    same_streams "$single" "$joined" "$d"
    # Every frame at the same time, in presentation order.
    probe -select_streams v:0 -show_entries packet=pts,duration -of csv=p=0 "$single" | sort -n >"$d/single.pts"
    probe -select_streams v:0 -show_entries packet=pts,duration -of csv=p=0 "$joined" | sort -n >"$d/joined.pts"
    [ -s "$d/single.pts" ] || fail "the single make has no video packets"
    same "the frame count and timestamps of $joined" "$d/single.pts" "$d/joined.pts"
    probe -select_streams a:0 -show_entries stream=duration_ts,duration,time_base -of csv=p=0 "$single" \
        >"$d/single.sound"
    probe -select_streams a:0 -show_entries stream=duration_ts,duration,time_base -of csv=p=0 "$joined" \
        >"$d/joined.sound"
    same "the sound's length of $joined" "$d/single.sound" "$d/joined.sound"
    say "$(basename "$joined"): $(wc -l <"$d/joined.pts") frames at the single make's times, sound $(cut -d, -f3 "$d/joined.sound") s"
}

# --- the road -------------------------------------------------------------------

farm_env=()
if [ "$mode" = local ]; then
    # A PATH like this one without Slurm's commands, so the script finds none.
    nobin=$tmp/path-without-slurm
    mkdir -p "$nobin"
    declare -A linked=()
    links=()
    IFS=: read -r -a path_dirs <<<"$PATH"
    for d in "${path_dirs[@]}"; do
        [ -d "$d" ] || continue
        for f in "$d"/*; do
            name=${f##*/}
            case "$name" in
                sbatch | scontrol | squeue | sinfo | scancel | srun | salloc | sacct) continue ;;
            esac
            # The first of a name on the PATH is the one that runs.
            [ -z "${linked[$name]:-}" ] && [ -x "$f" ] || continue
            linked[$name]=1
            links+=("$f")
        done
    done
    ln -s -t "$nobin" -- "${links[@]}"
    farm_env=(env "PATH=$nobin")
    engine=(--local)
    PATH=$nobin command -v sbatch >/dev/null && fail "sbatch is still on the PATH without Slurm"
else
    start_cluster
    engine=(--slurm --wait)
fi

# The project is copied to the shared folder, with the sound it names beside it.
share=$tmp/share
mkdir -p "$share"
cp "$project" "$share/"
for wav in "$(dirname "$project")"/*.wav; do
    [ -f "$wav" ] && cp "$wav" "$share/"
done
project=$share/$(basename "$project")

declare -A single_time farm_time
for ext in avi mp4; do
    read -r -a range <<<"${ranges[$ext]}"
    t0=$(now)
    run "$vellum" --make "$project" -o "$share/single.$ext" "${range[@]}" 2>"$tmp/single-$ext.log" ||
        { tail -n 5 "$tmp/single-$ext.log" >&2; fail "the single make into .$ext failed"; }
    single_time[$ext]=$(seconds_since "$t0")

    t0=$(now)
    run "${farm_env[@]}" bash "$farm" "$project" "$share/joined.$ext" --parts "$parts" "${range[@]}" \
        --vellum "$vellum" "${engine[@]}" >"$tmp/farm-$ext.out" 2>"$tmp/farm-$ext.err" ||
        { cat "$tmp/farm-$ext.out" "$tmp/farm-$ext.err" >&2; fail "farm-make.sh into .$ext failed"; }
    farm_time[$ext]=$(seconds_since "$t0")
    [ -f "$share/joined.$ext" ] || fail "farm-make.sh made no $share/joined.$ext"

    if [ "$mode" = slurm ]; then
        # It went through Slurm: a 4-task array, the sound, and a join that
        # started only after all of them had ended.
        parts_job=$(sed -n 's/^parts job \([0-9]*\).*/\1/p' "$tmp/farm-$ext.out")
        sound_job=$(sed -n 's/^sound job \([0-9]*\).*/\1/p' "$tmp/farm-$ext.out")
        join_job=$(sed -n 's/^join job \([0-9]*\).*/\1/p' "$tmp/farm-$ext.out")
        [ -n "$parts_job" ] && [ -n "$sound_job" ] && [ -n "$join_job" ] ||
            { cat "$tmp/farm-$ext.out" >&2; fail "farm-make.sh printed no job ids"; }
        tasks=$(scontrol show job -o "$parts_job" | grep -c 'JobState=COMPLETED')
        [ "$tasks" -eq "$parts" ] || fail "the parts array has $tasks completed tasks, not $parts"
        join_start=$(scontrol show job -o "$join_job" | sed -n 's/.* StartTime=\([^ ]*\).*/\1/p')
        ends=$( (scontrol show job -o "$parts_job"; scontrol show job -o "$sound_job") |
            sed -n 's/.* EndTime=\([^ ]*\).*/\1/p')
        [ "$(wc -l <<<"$ends")" -eq $((parts + 1)) ] || fail "not every part and the sound have ended"
        while read -r end; do
            [[ ! "$end" > "$join_start" ]] || fail "the join started at $join_start, before a part ended at $end"
        done <<<"$ends"
    fi
    [ ! -e "$share/joined.$ext.parts" ] || fail "the parts were left beside the joined file"

    "compare_$ext" "$share/single.$ext" "$share/joined.$ext"
done

# A part that fails fails the whole, names its log, and leaves no output.
broken=$share/broken-vellum
cat >"$broken" <<EOF
#!/bin/bash
for a in "\$@"; do
    if [ "\$a" = 3/$parts ]; then
        echo "part three breaks on purpose" >&2
        exit 5
    fi
done
exec $(printf %q "$vellum") "\$@"
EOF
chmod +x "$broken"
status=0
run "${farm_env[@]}" bash "$farm" "$project" "$share/broken.avi" --parts "$parts" --from 0 --to 1 \
    --vellum "$broken" "${engine[@]}" >"$tmp/broken.out" 2>"$tmp/broken.err" || status=$?
[ "$status" -ne 0 ] || fail "a failed part was reported as success"
grep -q "part 3 of $parts failed.*its log: $share/broken.avi.parts/logs/part-3.log" "$tmp/broken.err" ||
    { cat "$tmp/broken.err" >&2; fail "the failed part's log is not named"; }
grep -q "part three breaks on purpose" "$tmp/broken.err" || fail "the failed part's last words are not shown"
[ ! -e "$share/broken.avi" ] || fail "a failed farm make left an output"
if [ "$mode" = slurm ]; then
    join_job=$(sed -n 's/^join job \([0-9]*\).*/\1/p' "$tmp/broken.out")
    scontrol show job -o "$join_job" | grep -q 'JobState=CANCELLED' ||
        fail "the join of a failed part was not cancelled"
fi
say "a failed part fails the whole and names its log"

if [ "$mode" = local ]; then
    # Mistakes are refused before anything runs: exit code, then the message.
    refusals=(
        "2|--parts N is missing|$project $share/r.avi"
        "2|--parts takes a whole number from 1 to 1000, not '0'|$project $share/r.avi --parts 0"
        "2|--parts takes a whole number from 1 to 1000, not '1001'|$project $share/r.avi --parts 1001"
        "2|--to takes seconds, not '5s'|$project $share/r.avi --parts 2 --to 5s"
        "2|expected PROJECT.vpr and OUT|$project --parts 2"
        "1|no project file $share/none.vpr|$share/none.vpr $share/r.avi --parts 2"
        "1|has no extension; the parts take their format from it|$project $share/r --parts 2"
        "1|is sound only|$project $share/r.wav --parts 2"
        "1|OUT is the project file itself|$project $project --parts 2"
        "1|the folder of $share/none/r.avi does not exist|$project $share/none/r.avi --parts 2"
        "1|no vellum program at $share/none|$project $share/r.avi --parts 2 --vellum $share/none"
    )
    for row in "${refusals[@]}"; do
        IFS='|' read -r code message args <<<"$row"
        read -r -a argv <<<"$args"
        status=0
        "${farm_env[@]}" bash "$farm" "${argv[@]}" --local >/dev/null 2>"$tmp/refusal.err" || status=$?
        [ "$status" -eq "$code" ] && grep -qF -- "$message" "$tmp/refusal.err" ||
            { cat "$tmp/refusal.err" >&2; fail "farm-make.sh $args: exit $status, not $code with '$message'"; }
    done
    [ ! -e "$share/r.avi" ] && [ ! -e "$share/r.avi.parts" ] || fail "a refused farm make left files"
    say "${#refusals[@]} mistakes refused with their reasons"
fi

for ext in avi mp4; do
    ratio=$(awk -v a="${farm_time[$ext]}" -v b="${single_time[$ext]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    say "into .$ext: one make ${single_time[$ext]} s, $parts parts ($mode) ${farm_time[$ext]} s ($ratio times as long)"
done
say "passed ($mode)"
