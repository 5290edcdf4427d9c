#!/usr/bin/env bash
# Makes a project in N parts and joins them into one file: on a Slurm cluster
# when one answers (a job array of the parts, a job for the sound, and a join
# job that runs once both succeeded), else on this machine, as many parts at a
# time as it has cores. Either way the parts, the sound and the logs go to one
# work folder, which on a cluster must be on storage every node sees.
set -euo pipefail

me=farm-make.sh

usage() {
    cat <<'EOF'
usage: farm-make.sh PROJECT.vpr OUT --parts N [--from S --to S] [options]

  --parts N       make the range in N parts (1 to 1000)
  --from S, --to S
                  the range in seconds (else the project's make strip)
  --vellum PATH   the program to run (else $VELLUM, vellum on PATH, or the
                  build beside this script); on a cluster, a path every node sees
  --work DIR      where the parts, the sound and the logs go (else OUT.parts
                  beside OUT)
  --wait          on Slurm, wait for the join and exit with its status
  --keep          keep the parts and logs after a successful join
  --local         make on this machine even when Slurm answers
  --slurm         make through Slurm or fail; never fall back to this machine

Slurm's own SBATCH_* variables (SBATCH_PARTITION, SBATCH_ACCOUNT, ...) apply
to every job submitted.
EOF
}

die() {
    echo "$me: $*" >&2
    exit 1
}

usage_error() {
    echo "$me: $*" >&2
    usage >&2
    exit 2
}

# The last lines of a failed step's log, so the cause shows without opening it.
show_tail() {
    if [ -s "$1" ]; then
        tail -n 5 "$1" | sed 's/^/    /' >&2
    fi
}

project=
out=
parts=
range=()
vellum=${VELLUM:-}
work=
wait_for_join=0
keep=0
engine=auto
positional=()
while [ $# -gt 0 ]; do
    case "$1" in
        --parts | --from | --to | --vellum | --work)
            [ $# -ge 2 ] || usage_error "$1 needs a value"
            case "$1" in
                --parts) parts=$2 ;;
                --from | --to) range+=("$1" "$2") ;;
                --vellum) vellum=$2 ;;
                --work) work=$2 ;;
            esac
            shift 2
            ;;
        --wait) wait_for_join=1; shift ;;
        --keep) keep=1; shift ;;
        --local) engine=local; shift ;;
        --slurm) engine=slurm; shift ;;
        -h | --help) usage; exit 0 ;;
        --) shift; positional+=("$@"); break ;;
        -*) usage_error "unknown option $1" ;;
        *) positional+=("$1"); shift ;;
    esac
done
[ ${#positional[@]} -eq 2 ] || usage_error "expected PROJECT.vpr and OUT"
project=${positional[0]}
out=${positional[1]}
[ -n "$parts" ] || usage_error "--parts N is missing"
[[ "$parts" =~ ^[1-9][0-9]*$ ]] && [ "$parts" -le 1000 ] ||
    usage_error "--parts takes a whole number from 1 to 1000, not '$parts'"
for ((i = 1; i < ${#range[@]}; i += 2)); do
    [[ "${range[i]}" =~ ^[0-9]+([.][0-9]*)?$ ]] ||
        usage_error "${range[i - 1]} takes seconds, not '${range[i]}'"
done

# Every path a job sees is absolute: a node starts it in a folder of its own.
[ -f "$project" ] || die "no project file $project"
[ -r "$project" ] || die "cannot read $project"
project=$(realpath -- "$project")
out_dir=$(dirname -- "$out")
[ -d "$out_dir" ] || die "the folder of $out does not exist"
out=$(realpath -m -- "$out")
[ "$out" != "$project" ] || die "OUT is the project file itself"
out_name=$(basename -- "$out")
ext=${out_name##*.}
[ "$ext" != "$out_name" ] && [ -n "$ext" ] ||
    die "$out has no extension; the parts take their format from it"
case "${ext,,}" in
    wav) die "$out is sound only; make it with vellum --make directly" ;;
esac

if [ -z "$vellum" ]; then
    if command -v vellum >/dev/null 2>&1; then
        vellum=$(command -v vellum)
    else
        vellum=$(dirname -- "$0")/../build/vellum
    fi
fi
[ -f "$vellum" ] && [ -x "$vellum" ] || die "no vellum program at $vellum (give one with --vellum)"
vellum=$(realpath -- "$vellum")

[ -n "$work" ] || work=$out.parts
mkdir -p -- "$work/logs" || die "cannot make the work folder $work"
work=$(realpath -- "$work")
logs=$work/logs

width=${#parts}
part_path() {
    printf '%s/part-%0*d-of-%d.%s' "$work" "$width" "$1" "$parts" "$ext"
}
sound=$work/sound.wav
part_files=()
for ((k = 1; k <= parts; k++)); do
    part_files+=("$(part_path "$k")")
done
# Parts left from an earlier run must never be joined into this one.
rm -f -- "${part_files[@]}" "$sound"
rm -f -- "$logs"/part-*.log "$logs/sound.log" "$logs/join.log"

quoted() {
    [ $# -eq 0 ] || printf ' %q' "$@"
}

# The three steps as scripts in the work folder, the same on a node as here:
# part.sh K makes part K (Slurm's array gives K), sound.sh the sound, join.sh
# the output once both are done.
range_args=$(quoted "${range[@]}")
cat >"$work/part.sh" <<EOF
#!/bin/bash
k=\${1:-\$SLURM_ARRAY_TASK_ID}
part=\$(printf '%s/part-%0*d-of-%d.%s'$(quoted "$work") $width "\$k" $parts$(quoted "$ext"))
exec$(quoted "$vellum") --make$(quoted "$project") -o "\$part" --segment "\$k/$parts"$range_args
EOF
# A stop (TERM, Ctrl-C) reaches the program, which then abandons its file;
# `run` waits until it has.
steps_common='run() {
    "$@" &
    pid=$!
    trap '"'"'kill -TERM "$pid" 2>/dev/null'"'"' TERM INT
    wait "$pid"
    local status=$?
    while kill -0 "$pid" 2>/dev/null; do
        wait "$pid"
        status=$?
    done
    return $status
}'
# A project without sound makes none; its parts are joined without.
cat >"$work/sound.sh" <<EOF
#!/bin/bash
$steps_common
said=$(printf %q "$work/sound.err")
run$(quoted "$vellum") --make$(quoted "$project") -o$(quoted "$sound") --audio-only$range_args 2>"\$said"
status=\$?
cat "\$said" >&2
if [ \$status -ne 0 ] && grep -q 'has no sound to make' "\$said"; then
    echo "the project has no sound; the parts are joined without" >&2
    status=0
fi
rm -f "\$said"
exit \$status
EOF
tidy=:
if [ "$keep" -eq 0 ]; then
    tidy="rm -f$(quoted "${part_files[@]}" "$sound" "$logs/sound.log" "$work/part.sh" "$work/sound.sh") $(printf %q "$logs")/part-*.log"
fi
cat >"$work/join.sh" <<EOF
#!/bin/bash
$steps_common
sound=()
[ ! -f$(quoted "$sound") ] || sound=(--audio$(quoted "$sound"))
run$(quoted "$vellum") --join$(quoted "${part_files[@]}") "\${sound[@]}" -o$(quoted "$out") || exit
$tidy
EOF
chmod +x "$work/part.sh" "$work/sound.sh" "$work/join.sh"

# After a successful join: what is left of the work folder, and the folder
# itself when nothing else is in it.
tidy_up() {
    [ "$keep" -eq 0 ] || return 0
    rm -f -- "$logs/join.log" "$work/join.sh"
    rmdir -- "$logs" "$work" 2>/dev/null || true
}

# --- Slurm ------------------------------------------------------------------

# A controller that does not answer within a few seconds counts as none.
slurm_answers() {
    command -v sbatch >/dev/null 2>&1 || { why_not_slurm="sbatch is not on PATH"; return 1; }
    command -v scontrol >/dev/null 2>&1 || { why_not_slurm="scontrol is not on PATH"; return 1; }
    local answer
    if ! answer=$(timeout 20 scontrol ping 2>&1) || ! grep -q 'is UP' <<<"$answer"; then
        why_not_slurm="no Slurm controller answers ($(head -n 1 <<<"$answer"))"
        return 1
    fi
}

# sbatch --parsable prints "id" or "id;cluster".
submit() {
    local id
    id=$(sbatch --parsable "$@") || return 1
    echo "${id%%;*}"
}

job_field() {
    # $1: one line of `scontrol show job -o`; $2: the field's name
    sed -n "s/.*[[:space:]]$2=\([^[:space:]]*\).*/\1/p" <<<" $1"
}

terminal_state() {
    case "$1" in
        COMPLETED | FAILED | CANCELLED* | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY | PREEMPTED | \
            BOOT_FAIL | DEADLINE | SPECIAL_EXIT | REVOKED) return 0 ;;
    esac
    return 1
}

# Names every part (and the sound) that did not complete, with its log.
report_failed_steps() {
    local line task state code found=0
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        task=$(job_field "$line" ArrayTaskId)
        state=$(job_field "$line" JobState)
        code=$(job_field "$line" ExitCode)
        case "$state" in
            COMPLETED | PENDING | RUNNING | CONFIGURING | COMPLETING) continue ;;
        esac
        echo "$me: part $task of $parts failed ($state, exit $code); its log: $logs/part-$task.log" >&2
        show_tail "$logs/part-$task.log"
        found=1
    done < <(scontrol show job -o "$parts_job" 2>/dev/null)
    line=$(scontrol show job -o "$sound_job" 2>/dev/null || true)
    state=$(job_field "$line" JobState)
    if [ -n "$state" ] && [ "$state" != COMPLETED ] && terminal_state "$state"; then
        echo "$me: the sound failed ($state, exit $(job_field "$line" ExitCode)); its log: $logs/sound.log" >&2
        show_tail "$logs/sound.log"
        found=1
    fi
    [ "$found" -eq 1 ]
}

make_on_slurm() {
    local t0=$SECONDS
    # The sound first: it is one step as long as the whole range.
    sound_job=$(submit --job-name=vellum-sound --chdir="$work" --output="$logs/sound.log" \
        "$work/sound.sh") || die "sbatch refused the sound make"
    parts_job=$(submit --job-name=vellum-parts --array="1-$parts" --chdir="$work" \
        --output="$logs/part-%a.log" "$work/part.sh") || {
        scancel "$sound_job" 2>/dev/null || true
        die "sbatch refused the parts"
    }
    # A join whose parts failed is cancelled rather than left waiting for ever.
    join_job=$(submit --job-name=vellum-join --chdir="$work" --output="$logs/join.log" \
        --dependency="afterok:$parts_job:$sound_job" --kill-on-invalid-dep=yes "$work/join.sh") || {
        scancel "$parts_job" "$sound_job" 2>/dev/null || true
        die "sbatch refused the join"
    }
    echo "sound job $sound_job"
    echo "parts job $parts_job (array 1-$parts)"
    echo "join job $join_job"
    echo "$me: the parts, the sound and the logs go to $work" >&2
    if [ "$wait_for_join" -eq 0 ]; then
        echo "$me: follow them with: squeue -j $parts_job,$sound_job,$join_job" >&2
        return 0
    fi

    trap 'echo "$me: stopped waiting; the jobs go on (scancel $parts_job $sound_job $join_job stops them)" >&2; exit 130' INT TERM
    local line state reason code
    while :; do
        if ! line=$(scontrol show job -o "$join_job" 2>&1); then
            die "Slurm no longer knows the join job $join_job ($line); see $logs"
        fi
        state=$(job_field "$line" JobState)
        reason=$(job_field "$line" Reason)
        if terminal_state "$state"; then
            break
        fi
        # Should the controller keep a join whose parts failed, cancel it here.
        if [ "$state" = PENDING ] && [ "$reason" = DependencyNeverSatisfied ]; then
            scancel "$join_job" 2>/dev/null || true
        fi
        sleep 2
    done
    code=$(job_field "$line" ExitCode)
    if [ "$state" = COMPLETED ]; then
        tidy_up
        echo "$me: $out made from $parts parts through Slurm in $((SECONDS - t0)) s"
        return 0
    fi
    if report_failed_steps; then
        echo "$me: $out was not made" >&2
        exit 1
    fi
    echo "$me: the join failed ($state, exit $code); its log: $logs/join.log" >&2
    show_tail "$logs/join.log"
    echo "$me: $out was not made" >&2
    code=${code%%:*}
    [[ "$code" =~ ^[0-9]+$ ]] && [ "$code" -ne 0 ] || code=1
    exit "$code"
}

# --- this machine -------------------------------------------------------------

declare -A running=()   # pid -> the step it makes

stop_running() {
    local pid
    for pid in "${!running[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${!running[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    running=()
}

step_log() {
    if [ "$1" = sound ] || [ "$1" = join ]; then
        echo "$logs/$1.log"
    else
        echo "$logs/part-$1.log"
    fi
}

start_step() {
    local log
    log=$(step_log "$1")
    if [ "$1" = sound ]; then
        "$work/sound.sh" >"$log" 2>&1 &
    else
        "$work/part.sh" "$1" >"$log" 2>&1 &
    fi
    running[$!]=$1
}

make_here() {
    local cores at_once
    cores=$(nproc 2>/dev/null || echo 1)
    at_once=$((cores < parts + 1 ? cores : parts + 1))
    echo "$me: making $parts parts and the sound on this machine, $at_once at a time" >&2
    trap 'stop_running; echo "$me: stopped" >&2; exit 130' INT TERM

    # The sound first: it is one step as long as the whole range.
    local steps=(sound)
    for ((k = 1; k <= parts; k++)); do
        steps+=("$k")
    done
    local next=0 pid status step log t0=$SECONDS
    while [ "$next" -lt ${#steps[@]} ] || [ ${#running[@]} -gt 0 ]; do
        while [ "$next" -lt ${#steps[@]} ] && [ ${#running[@]} -lt "$at_once" ]; do
            start_step "${steps[next]}"
            next=$((next + 1))
        done
        status=0
        wait -n -p pid "${!running[@]}" || status=$?
        step=${running[$pid]}
        unset "running[$pid]"
        log=$(step_log "$step")
        if [ "$status" -ne 0 ]; then
            stop_running
            if [ "$step" = sound ]; then
                echo "$me: the sound failed (exit $status); its log: $log" >&2
            else
                echo "$me: part $step of $parts failed (exit $status); its log: $log" >&2
            fi
            show_tail "$log"
            die "$out was not made"
        fi
    done
    "$work/join.sh" >"$logs/join.log" 2>&1 &
    running[$!]="join"
    status=0
    wait "$!" || status=$?
    running=()
    trap - INT TERM
    if [ "$status" -ne 0 ]; then
        echo "$me: the join failed (exit $status); its log: $logs/join.log" >&2
        show_tail "$logs/join.log"
        echo "$me: $out was not made" >&2
        exit "$status"
    fi
    tidy_up
    echo "$me: $out made from $parts parts on this machine in $((SECONDS - t0)) s"
}

why_not_slurm=
case "$engine" in
    local) make_here ;;
    slurm)
        slurm_answers || die "$why_not_slurm"
        make_on_slurm
        ;;
    auto)
        if slurm_answers; then
            make_on_slurm
        else
            echo "$me: $why_not_slurm; making on this machine" >&2
            make_here
        fi
        ;;
esac
