#!/bin/bash
# Times body extraction through `pendrake --inspect` on a message with a 20 MB
# Base64 attachment, one with a 5 MB quoted-printable text part, a 100 MB
# plain text and 1 MB of HTML, beside GMime decoding the same files in the
# same run. Peak memory comes from /usr/bin/time -v; a 2 MB attachment shows
# whether it grows with the size, a tiny message what each program costs
# before it reads anything. The "read:" rows take the same files through
# `pendrake --read` from a small POP3 server on loopback (pop3_file_server.py),
# session and printing included; GMime still only decodes the file.
# Usage: run_body_bench.sh PENDRAKE GMIME_DECODE [RUNS]
set -euo pipefail
pendrake=$1
gmime=$2
runs=${3:-5}
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server"; rm -rf "$work"' EXIT

python3 "$(dirname "$0")/bench_messages.py" "$work"

# One run: "seconds kilobytes" of wall time (taken here, finer than time's
# hundredths) and peak resident memory (from /usr/bin/time -v).
measure() {
    local start=$EPOCHREALTIME
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt"
    local end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" -F': ' '/Maximum resident set size/ { m = $2 }
                END { printf "%.4f %d\n", e - s, m }' "$work/time.txt"
}

# The median time of the runs and the highest peak memory seen.
median_of_runs() {
    for _ in $(seq "$runs"); do measure "$@"; done |
        sort -n | awk '{ t[NR] = $1; if ($2 > m) m = $2 } END { printf "%s %d\n", t[int((NR + 1) / 2)], m }'
}

# One row: the median time and peak memory of PENDRAKE-COMMAND... beside GMime on FILE.
row() {
    local label=$1 file=$2
    shift 2
    read -r ours ours_kb < <(median_of_runs "$@")
    read -r theirs theirs_kb < <(median_of_runs "$gmime" "$work/$file")
    awk -v f="$label" -v a="$ours" -v b="$theirs" -v am="$ours_kb" -v bm="$theirs_kb" \
        'BEGIN { printf "%-24s %12.4f %12.4f %12.1f %12.1f %7.2fx\n", f, a, b, am / 1024, bm / 1024, (b > 0 ? a / b : 0) }'
}

# A data folder whose one mailbox is a POP3 server on loopback serving FILE.
serve() {
    [ -n "$server" ] && kill "$server"
    python3 "$(dirname "$0")/pop3_file_server.py" "$work/$1" >"$work/port" &
    server=$!
    while [ ! -s "$work/port" ]; do sleep 0.05; done
    mkdir -p "$work/data"
    printf '[Bench]\nPopServer=127.0.0.1\nPort=%s\nLogin=bench\nPassword=bench\n' "$(cat "$work/port")" >"$work/data/MailBox.ini"
    rm "$work/port"
}

printf '%-24s %12s %12s %12s %12s %8s\n' file "pendrake s" "gmime s" "pendrake MB" "gmime MB" "ratio"
for file in tiny.eml attachment_2mb.eml attachment_20mb.eml qp_text_5mb.eml text_100mb.eml html_1mb.eml; do
    row "$file" "$file" "$pendrake" --inspect "$work/$file"
done
for file in tiny.eml qp_text_5mb.eml text_100mb.eml; do
    serve "$file"
    row "read: $file" "$file" "$pendrake" --data-dir "$work/data" --read Bench 1
done
echo "ratio: pendrake time / GMime time (median of $runs runs each); MB: peak resident memory"
