#!/usr/bin/env bash
# Runs the README's two commands on a fresh machine: a clean Debian 12 root
# made with debootstrap (minbase, plus git and the CA certificates), into
# which this repository's commit REF is cloned; there, as root, with CI=true
# and no standard input, `bash tools/run-fraktal.sh` and `bash tools/test.sh`.
# A green run on a used machine proves nothing about what a new one lacks.
#
# Usage (as root): tools/fresh-machine.sh [REF] [--root DIR] [--run COMMANDS] [--remove]
#   REF          a branch, tag or commit of this repository (default main)
#   --root DIR   where the root is made (default a new folder in /var/tmp);
#                DIR must be missing or empty
#   --run CMDS   what runs in the clone instead of the two commands (bash)
#   --remove     delete the root after the run (only once nothing is mounted in it)
# Takes minutes (the full test.sh in the root about as long as on CI). The
# root keeps the machine's resolver, CA certificates, apt sources and npm
# settings, so that the package clients work inside as they do outside.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
ref=main
root=""
run='bash tools/run-fraktal.sh && bash tools/test.sh'
remove=no
while (($#)); do
  case "$1" in
    --root) root="$2"; shift 2 ;;
    --run) run="$2"; shift 2 ;;
    --remove) remove=yes; shift ;;
    -*) echo "fresh-machine.sh: unknown option \"$1\" (--root DIR, --run COMMANDS, --remove)" >&2; exit 2 ;;
    *) ref="$1"; shift ;;
  esac
done
if [[ $(id -u) -ne 0 ]]; then
  echo "fresh-machine.sh: run it as root (debootstrap, mounts and chroot need it)" >&2
  exit 2
fi
source_repo="$(git -C "$here" rev-parse --path-format=absolute --git-common-dir)"
commit="$(git -C "$here" rev-parse --verify --quiet "$ref^{commit}")" || {
  echo "fresh-machine.sh: \"$ref\" is no commit of $source_repo" >&2
  exit 2
}
if [[ -z $root ]]; then
  root="$(mktemp -d /var/tmp/quarvel-fresh.XXXXXX)"
elif [[ -e $root && -n "$(ls -A "$root")" ]]; then
  echo "fresh-machine.sh: $root is not empty" >&2
  exit 2
fi
mkdir -p "$root"
root="$(cd "$root" && pwd)"
start=$SECONDS
step() { echo "== $* ($((SECONDS - start)) s)"; }

cleanup() {
  local code=$?
  # Everything mounted at or below the root, deepest first.
  local mounts
  mounts="$(findmnt -rno TARGET | grep -E "^$root(/|$)" | sort -r || true)"
  for m in $mounts; do umount "$m" 2>/dev/null || umount -l "$m" || true; done
  if [[ -n "$(findmnt -rno TARGET | grep -E "^$root(/|$)" || true)" ]]; then
    echo "fresh-machine.sh: something is still mounted below $root; it is kept" >&2
  elif [[ $remove == yes ]]; then
    rm -rf --one-file-system "$root"
  fi
  local where="root $root"
  [[ -e $root ]] || where="root removed"
  echo "fresh-machine.sh: $commit: exit $code after $((SECONDS - start)) s; $where"
}
trap cleanup EXIT

if ! command -v debootstrap >/dev/null; then
  step "installing debootstrap"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi
# The archive this machine's apt uses for bookworm (deb822 or one-line
# form); debootstrap's own default where it names none.
mirror=$(awk 'BEGIN { RS = "" } /(^|\n)Suites:[^\n]*[ \t]bookworm([ \t\n]|$)/ {
    if (match($0, /(^|\n)URIs:[ \t]*[^ \t\n]+/)) { u = substr($0, RSTART, RLENGTH); sub(/^\n?URIs:[ \t]*/, "", u); print u; exit } }' \
    /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[[ -n $mirror ]] || mirror=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i == "bookworm") { print $(i - 1); exit } }' \
    /etc/apt/sources.list 2>/dev/null || true)
step "debootstrap bookworm into $root"
debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" ${mirror:+"$mirror"} >"$root.debootstrap.log" 2>&1 || {
  tail -20 "$root.debootstrap.log" >&2
  exit 1
}

step "the machine's resolver, certificates, apt sources and npm settings"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
if compgen -G "/usr/local/share/ca-certificates/*" >/dev/null; then
  cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
[[ -f /etc/ssl/certs/ca-certificates.crt ]] && cp -L /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
# Debian's sources as this machine has them (updates and security too).
shopt -s nullglob
copied=no
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -f $f ]] && grep -q 'debian' "$f" || continue
  [[ $copied == no ]] && rm -f "$root/etc/apt/sources.list"  # debootstrap's own, the same suites again
  copied=yes
  cp "$f" "$root$f"
done
shopt -u nullglob
[[ -f /etc/npmrc ]] && cp /etc/npmrc "$root/etc/npmrc"
[[ -f "$HOME/.npmrc" ]] && cp "$HOME/.npmrc" "$root/root/.npmrc"
if command -v npm >/dev/null; then
  # A CA file npm is told to use, at the same path inside.
  cafile="$(npm config get cafile 2>/dev/null || true)"
  if [[ -n $cafile && $cafile != null && $cafile != undefined && -f $cafile ]]; then
    mkdir -p "$root$(dirname "$cafile")"
    cp -L "$cafile" "$root$cafile"
  fi
fi
# No service starts inside.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"

step "mounting proc, sys and dev"
# The root a mount point of its own, as a machine's root is (a test may make
# a private mount namespace inside, which needs one).
mount --bind "$root" "$root" && mount --make-private "$root"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"

step "cloning $ref ($commit)"
git clone --quiet --no-checkout "$source_repo" "$root/root/quarvel"
git -C "$root/root/quarvel" checkout --quiet --detach "$commit"

# The variables a CI job has; proxies and npm's CA as this machine has them.
envs=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 CI=true TERM=dumb)
for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY NODE_EXTRA_CA_CERTS; do
  [[ -n "${!v:-}" ]] && envs+=("$v=${!v}")
done
if [[ -n "${NODE_EXTRA_CA_CERTS:-}" && -f $NODE_EXTRA_CA_CERTS ]]; then
  mkdir -p "$root$(dirname "$NODE_EXTRA_CA_CERTS")"
  cp -L "$NODE_EXTRA_CA_CERTS" "$root$NODE_EXTRA_CA_CERTS"
fi
step "running: $run"
run_start=$SECONDS
chroot "$root" /usr/bin/env -i "${envs[@]}" bash -c "cd /root/quarvel && set -e; $run" </dev/null
step "done: the commands took $((SECONDS - run_start)) s"
