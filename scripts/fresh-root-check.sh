#!/usr/bin/env bash
# Proves that the README's two commands work on a machine with only the base system: makes a
# minimal Debian root of this machine's release from the mirror its apt sources name, puts a clean
# clone of the checked-out commit in it and runs the set-up command and the test command there
# under chroot. Needs root. Everything it makes lives in one work folder, removed at the end
# (FRESH_ROOT_KEEP=1 keeps it for a look after a failure).
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=FRESH_ROOT_KEEP,FRESH_ROOT_WORK "$0" "$@"
fi

tree="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$tree" rev-parse HEAD)"
. /etc/os-release
release="${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}"

say() { echo "fresh-root: $*"; }

# The "URI suite components" of every active deb entry for this release, from both source formats.
release_sources() {
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  for f in "${files[@]}"; do
    case "$f" in
      *.sources)
        # deb822: blank-line separated stanzas; a stanza may list several URIs and suites.
        awk -v rel="$release" '
          function flush(   i, j, nu, ns, us, ss) {
            if (types ~ /(^| )deb( |$)/ && enabled != "no" && uris != "") {
              nu = split(uris, us, " "); ns = split(suites, ss, " ")
              for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
                if (ss[j] == rel || index(ss[j], rel "-") == 1) print us[i], ss[j], comps
            }
            types = uris = suites = comps = enabled = ""
          }
          /^[ \t]*#/ { next }
          /^[ \t]*$/ { flush(); next }
          {
            key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
            if (key == "types") types = $0
            else if (key == "uris") uris = $0
            else if (key == "suites") suites = $0
            else if (key == "components") comps = $0
            else if (key == "enabled") enabled = tolower($0)
          }
          END { flush() }' "$f"
        ;;
      *)
        # One-line form: deb [options] URI suite components...
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" |
          awk -v rel="$release" '$1 == "deb" && ($3 == rel || index($3, rel "-") == 1) {
            comps = ""; for (i = 4; i <= NF; i++) comps = comps (i > 4 ? " " : "") $i
            print $2, $3, comps }'
        ;;
    esac
  done
}

mapfile -t sources < <(release_sources | awk '!seen[$0]++')
mirror=""
for line in "${sources[@]}"; do
  read -r uri suite _ <<<"$line"
  if [ "$suite" = "$release" ]; then mirror="$uri"; break; fi
done
[ -n "$mirror" ] || { echo "fresh-root: no apt source for $release found" >&2; exit 1; }

if ! command -v debootstrap >/dev/null; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
fi

work="${FRESH_ROOT_WORK:-$(mktemp -d /var/tmp/fresh-root.XXXXXX)}"
mkdir -p "$work"
root="$work/root"

# Ends whatever still runs inside the root (by process id), unmounts, and removes the work folder
# only when nothing is mounted below it any more.
cleanup() {
  local status=$? pid mnt
  set +e
  if [ -d "$root" ]; then
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null
    done
    for mnt in "$root/dev/shm" "$root/dev/pts" "$root/dev" "$root/proc"; do
      mountpoint -q "$mnt" && umount "$mnt"
    done
  fi
  if grep -q " $work/" /proc/mounts; then
    echo "fresh-root: $work still has mounts; left in place" >&2
  elif [ "${FRESH_ROOT_KEEP:-0}" = 1 ]; then
    echo "fresh-root: kept $work" >&2
  else
    rm -rf "$work"
  fi
  exit "$status"
}
trap cleanup EXIT INT TERM

start=$(date +%s)
say "making a minimal $release root from $mirror in $root"
debootstrap --variant=minbase "$release" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 30 "$work/debootstrap.log"; exit 1; }
say "root made in $(( $(date +%s) - start )) s"

# The root's apt reads the same mirrors as this machine, for every suite of this release.
printf 'deb %s\n' "${sources[@]}" >"$root/etc/apt/sources.list"
rm -f "$root"/etc/apt/sources.list.d/*
cp /etc/resolv.conf "$root/etc/resolv.conf"

mount -t proc proc "$root/proc"
mount -t tmpfs -o mode=755,nosuid devfs "$root/dev"
mknod -m 666 "$root/dev/null" c 1 3
mknod -m 666 "$root/dev/zero" c 1 5
mknod -m 666 "$root/dev/full" c 1 7
mknod -m 666 "$root/dev/random" c 1 8
mknod -m 666 "$root/dev/urandom" c 1 9
mknod -m 666 "$root/dev/tty" c 5 0
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
mkdir -p "$root/dev/shm" "$root/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"

say "cloning $commit"
git clone --quiet --no-checkout "$tree" "$root/root/client"
git -C "$root/root/client" checkout --quiet --detach "$commit"

# The README's commands, as a new user types them. The client runs until it is stopped, so the
# set-up command's run gets a bounded time and must still be running at its end.
cat >"$root/root/readme-commands.sh" <<'EOF'
set -euo pipefail
cd /root/client
scripts/setup.sh
set +e
timeout 15 build/bin/client >/root/client-run.log 2>&1
status=$?
set -e
if [ "$status" -ne 124 ] || ! grep -q '^mainLua:src/tarvelonMain.lua$' /root/client-run.log; then
  echo "build/bin/client ended with $status before its time was up:" >&2
  cat /root/client-run.log >&2
  exit 1
fi
echo "build/bin/client ran the default game until stopped"
scripts/test.sh
EOF

say "running the README's set-up and test commands in the root"
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash /root/readme-commands.sh
say "passed in $(( $(date +%s) - start )) s"
