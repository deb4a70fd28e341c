#!/usr/bin/env bash
# scripts/lay-out-shared-root run, as scripts/run does, by a member of the
# group for a folder root has already laid out: nothing to do and nothing
# said.
#   lay-out-shared-root-member.sh SCRIPT
set -euo pipefail
script="$(realpath "$1")"
user=nobody
group=users
if [ "$(id -u)" -ne 0 ] || ! id "$user" >/dev/null 2>&1 || ! getent group "$group" >/dev/null; then
  echo "needs root, the account $user and the group $group"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
root="$work/shared root"
"$script" "$root" root "$group"

as_member() {
  runuser -u "$user" -G "$group" -- "$script" "$root" "" "$group" 2>&1
}

if ! said="$(as_member)" || [ -n "$said" ]; then
  echo "a laid-out folder, run by a member: ${said:-failed}"
  exit 1
fi

# A missing folder the member can make in the group's folder is made, and
# quietly.
rmdir "$root/Logs"
if ! said="$(as_member)" || [ -n "$said" ] || [ "$(stat -c '%G %a' "$root/Logs")" != "$group 2770" ]; then
  echo "a folder missing, run by a member: ${said:-$(stat -c '%G %a' "$root/Logs" 2>&1)}"
  exit 1
fi

# A folder of root's that is not as it should be: the script says so once,
# without the refusals of the changes it tried.
chmod 0755 "$root/Users"
if said="$(as_member)"; then
  echo "$root/Users passed as laid out"
  exit 1
fi
if [[ "$said" != "Cannot lay out $root as $user. As root, run:"* ]] || [[ "$said" == *chmod* ]]; then
  echo "a folder of root's with another mode, run by a member: $said"
  exit 1
fi
echo ok
