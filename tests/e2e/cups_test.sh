#!/usr/bin/env bash
# The cups: printer against a real print server: a CUPS scheduler of its own on a scratch configuration
# (a socket in a temporary directory, not the system's), with a queue whose device keeps every job's
# document as a file. A page and a screen copy printed in one run reach the queue as two PDF jobs of one
# page each on the paper asked for; a queue that refuses jobs takes none and the program says so.
# Usage: cups_test.sh KV520_BINARY
set -euo pipefail
bin="$1"
dir="$(mktemp -d /tmp/kv520-cups-XXXXXX)"
chmod 755 "$dir"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [[ -f "$dir/log/error_log" ]] && grep -E '^E ' "$dir/log/error_log" | tail -5 >&2
    exit 1
}

mkdir -p "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/out" "$dir/bin/backend" "$dir/home"
chmod 777 "$dir/out"
# The scheduler's helpers are the installed ones; the queue's device is a backend of our own: CUPS writes
# a job of a queue without filters to a file: device not at all, and this one keeps each job apart.
ln -s /usr/lib/cups/daemon "$dir/bin/daemon"
cat > "$dir/bin/backend/keep" <<'EOF'
#!/bin/sh
[ $# -eq 0 ] && { echo 'file keep "Unknown" "keeps each job"'; exit 0; }
cat ${6:+"$6"} > "${DEVICE_URI#keep:}/job-$1.pdf"
EOF
chmod 755 "$dir/bin/backend/keep"
cat > "$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel info
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat > "$dir/cups-files.conf" <<EOF
ServerRoot $dir
ServerBin $dir/bin
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/spool
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
EOF
command -v cupsd >/dev/null || PATH="$PATH:/usr/sbin"
cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
pid=$!
export CUPS_SERVER="$dir/cups.sock"
for _ in $(seq 50); do [[ -S "$CUPS_SERVER" ]] && break; sleep 0.1; done
[[ -S "$CUPS_SERVER" ]] || fail "the scheduler did not start"
lpadmin -p kvtest -v "keep:$dir/out" -E || fail "lpadmin cannot add the queue"
lpadmin -p kvrefuses -v "keep:$dir/out" -E && cupsreject kvrefuses || fail "lpadmin cannot add the refusing queue"

# PRINT (panel key 13, then PRINTER in its popup), then the print-screen key with YES.
cat > "$dir/script.txt" <<'EOF'
wait 3 s
key down
key down
key enter
wait 100 ms
key down
key enter
wait 4 s
key printscreen
wait 100 ms
key enter
wait 3 s
quit
EOF
KV520_HOME="$dir/home" "$bin" --headless --fixed-date --script "$dir/script.txt" --printer LPT1=cups:kvtest --paper letter -- LIVE \
    2> "$dir/stderr.txt" || fail "the run ended with status $?: $(cat "$dir/stderr.txt")"
for _ in $(seq 100); do
    [[ -z "$(lpstat -o kvtest 2>/dev/null)" ]] && break
    sleep 0.1
done
completed=$(lpstat -W completed -o kvtest | wc -l)
[[ "$completed" -eq 2 ]] || fail "$completed jobs completed on the queue, not one for each of the two prints"
jobs=("$dir"/out/job-*.pdf)
[[ ${#jobs[@]} -eq 2 ]] || fail "${#jobs[@]} documents reached the queue's device"
sizes=""
for job in "${jobs[@]}"; do
    info="$(pdfinfo "$job")" || fail "$job is no PDF"
    grep -q '^Pages: *1$' <<<"$info" || fail "$job is not one page"
    sizes+="$(sed -n 's/^Page size: *//p' <<<"$info");"
done
[[ "$sizes" == "792 x 612 pts (letter);612 x 792 pts (letter);" ]] || fail "page sizes: $sizes (the page across, the copy upright)"

# A queue that refuses jobs: nothing reaches it, and the program says why.
KV520_HOME="$dir/home" "$bin" --headless --fixed-date --script "$dir/script.txt" --printer LPT1=cups:kvrefuses -- LIVE \
    2> "$dir/stderr.txt" || true
grep -q 'print queue kvrefuses refuses jobs; the printer is off line' "$dir/stderr.txt" || fail "no word of the refusal: $(cat "$dir/stderr.txt")"
[[ -z "$(lpstat -W all -o kvrefuses)" ]] || fail "the refusing queue got a job"
[[ $(ls "$dir"/out | wc -l) -eq 2 ]] || fail "a document reached the device from the refusing queue"
echo "two prints, two one-page PDF jobs on the queue; the refusing queue got none"
