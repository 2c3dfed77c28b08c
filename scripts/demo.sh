#!/usr/bin/env bash
# Installs what is missing, builds, and runs the library against the bundled
# simulators: a sample receipt, an NFC-e sale closed through the simulated
# ITWORKS agent (or, given "paperless", "tecnospeed" or "edicom", through that
# service), an authorised NFC-e XML and its cancellation, a CF-e SAT extract
# and a cheque; then shows what the printer got.
#   scripts/demo.sh [paperless|tecnospeed|edicom]
set -euo pipefail
service=${1:-itworks}
case "$service" in
    itworks | paperless | tecnospeed | edicom) ;;
    *) echo "usage: $0 [paperless|tecnospeed|edicom]" >&2; exit 2 ;;
esac
source "$(dirname "$0")/common.sh"
install_missing

dir="$ROOT/build/normal"
build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- Orvanlink OrvanlinkReloc orvan-demo orvan-printer-sim \
    orvan-integrator-sim >/dev/null
echo "Built $(readlink -f "$dir/libOrvanlink.so") and $dir/libOrvanlink.o"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/Orvanlink.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ORVAN>
  <NAO_FISCAL>
    <Log>1</Log>
    <Path>./</Path>
  </NAO_FISCAL>
</ORVAN>
XML

# Steps after the sample receipt, each a family's part of the demo
# (tools/demo_*.cpp), run in this order on the same printer.
case "$service" in
    itworks) close=nfce-itworks ;;
    edicom) close=nfce-edicom ;;
    *) close=nfce-integrator=$service ;;
esac
DEMO_STEPS=(nfce-sale "$close" nfce-receipt sat cheque)

# The printer port is fixed at 9100: give the demo a network namespace of its
# own when one can be had, else a loopback address of its own.
run_demo() {
    local addr=$1
    cd "$work"
    "$dir/tools/orvan-printer-sim" --listen "$addr" --port 9100 --model "QX-1000 DEMO" \
        --view "$work/view.txt" --raw "$work/raw.bin" > "$work/sim.out" &
    local sim=$! rc=0
    # The integrator services beside the printer, the ITWORKS agent recording
    # what it receives.
    "$dir/tools/orvan-integrator-sim" --role itworks --listen "$addr" --port 3737 \
        --record "$work/itworks" > "$work/itworks.out" &
    local agents=$!
    "$dir/tools/orvan-integrator-sim" --role paperless --listen "$addr" --port 5500 > "$work/paperless.out" &
    agents="$agents $!"
    "$dir/tools/orvan-integrator-sim" --role tecnospeed --listen "$addr" --port 8081 > "$work/tecnospeed.out" &
    agents="$agents $!"
    for _ in $(seq 50); do
        [ -s "$work/sim.out" ] && [ -s "$work/itworks.out" ] && [ -s "$work/paperless.out" ] &&
            [ -s "$work/tecnospeed.out" ] && break
        sleep 0.1
    done
    "$dir/tools/orvan-demo" "$addr" "$work/qrcode.bmp" $DEMO_STEP_ARGS || rc=$?
    kill -TERM "$sim" $agents
    wait "$sim" || true
    for pid in $agents; do wait "$pid" || true; done
    return $rc
}
export -f run_demo
DEMO_STEP_ARGS="${DEMO_STEPS[*]:-}"
export dir work DEMO_STEP_ARGS
if unshare -rn true 2>/dev/null || { [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; }; then
    flag=-rn; [ "$(id -u)" -eq 0 ] && flag=-n
    unshare $flag bash -c 'ip link set lo up 2>/dev/null || true; run_demo 127.0.0.1'
else
    run_demo 127.0.0.91
fi

echo
echo "== What the printer received ($(stat -c %s "$work/raw.bin") bytes), as text:"
cat "$work/view.txt"
echo "== QR code image: $(stat -c %s "$work/qrcode.bmp") bytes"
if [ -s "$work/itworks/001.in" ]; then
    echo "== What the ITWORKS agent received first ($(stat -c %s "$work/itworks/001.in") bytes):"
    head -c 400 "$work/itworks/001.in"; echo " ..."
fi
echo "== Log: $(ls "$work"/ovlog_*.txt)"
tail -n 5 "$work"/ovlog_*.txt
