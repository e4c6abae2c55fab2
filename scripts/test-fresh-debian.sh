#!/usr/bin/env bash
# Set-up on a bare Debian 12: a root made with debootstrap from Debian's own mirror (the one apt on
# this machine uses), a fresh clone of this checkout's HEAD in it, and in a chroot there
# scripts/setup-deps.sh, the front end's `npm run build` and `make build`. Needs root, debootstrap
# and the network to Debian's mirror and the npm registry. Long: see the README.
# Usage: scripts/test-fresh-debian.sh   (JOBS=n limits the build's parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

if [ "$(id -u)" -ne 0 ]; then
  echo "test-fresh: needs root (debootstrap and chroot)" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

# Debian's own archives as apt here names them; any other source (one bringing its own Node.js,
# say) is left out, since the point is what Debian alone gives.
debian_uri() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk -v suite="$1" '
      /^deb / { if ($3 == suite) { print $2; exit } }
      /^[[:space:]]*$/ { uris = ""; suites = "" }
      /^URIs:/ { uris = $2 }
      /^Suites:/ { suites = $0 }
      uris != "" && suites != "" {
        n = split(suites, words, /[[:space:]]+/)
        for (i = 2; i <= n; i++) if (words[i] == suite) { print uris; exit }
      }' || true
}
mirror=$(debian_uri bookworm)
security=$(debian_uri bookworm-security)
if [ -z "$mirror" ]; then
  echo "test-fresh: apt here names no Debian mirror for bookworm" >&2
  exit 1
fi

work=$(mktemp -d /var/tmp/tamsu-fresh.XXXXXX)
root=$work/root
finish() {
  local status=$?
  # The chroot's mounts live in a namespace of their own and are gone by now.
  if [ "$status" -eq 0 ] || [ -z "${KEEP_FRESH_ROOT:-}" ]; then
    rm -rf --one-file-system "$work"
  else
    echo "test-fresh: the root is kept in $root"
  fi
}
trap finish EXIT

started=$(date +%s)
echo "test-fresh: debootstrap bookworm from $mirror into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
  tail -n 40 "$work/debootstrap.log"
  exit 1
}
{
  echo "deb $mirror bookworm main"
  echo "deb $mirror bookworm-updates main"
  if [ -n "$security" ]; then echo "deb $security bookworm-security main"; fi
} >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The certificate authorities this machine's administrator added (a proxy of the network may stand
# between us and the registry) are this machine's, and so the chroot's, as is Node's word to use them.
mkdir -p "$root/usr/local/share/ca-certificates"
cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/" 2>/dev/null || true
extra_ca=${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS=$NODE_EXTRA_CA_CERTS}
git clone -q --no-local "$repo" "$root/src/tamsu"
echo "test-fresh: root ready after $(($(date +%s) - started)) s"

# Inside: the two commands of the README, as a newcomer runs them after the clone.
cat >"$root/src/inside.sh" <<EOF
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive HOME=/root LANG=C.UTF-8
cd /src/tamsu
apt-get update -q
bash scripts/setup-deps.sh
echo "test-fresh: node \$(PATH=\$PWD/.toolchain/node/bin:\$PATH node --version)"
(export PATH=\$PWD/.toolchain/node/bin:\$PATH; cd frontend && npm run build)
make build JOBS=${JOBS:-$(nproc)}
test -x build/default/app/tamsu
EOF

set +e
unshare --mount --propagation private bash -c '
  set -e
  root=$1
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/tmp"
  exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin $2 bash /src/inside.sh
' bash "$root" "$extra_ca" 2>&1 | tee "$work/inside.log" | grep --line-buffered -E '^(test-fresh|setup-deps):'
status=${PIPESTATUS[0]}
set -e
elapsed=$(($(date +%s) - started))
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/inside.log"
  echo "test-fresh: FAILED after $elapsed s"
  exit 1
fi
echo "test-fresh: passed in $elapsed s"
