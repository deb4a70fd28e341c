#!/usr/bin/env bash
# scripts/lay-out-shared-root run by a user who cannot lay the folder out:
# the command it prints, pasted as it stands, lays out the folder asked, for
# root, in the group asked, with this user among the members.
#   lay-out-shared-root-without-root.sh SCRIPT
set -euo pipefail
script="$(realpath "$1")"
user=nobody
if [ "$(id -u)" -ne 0 ] || ! id "$user" >/dev/null 2>&1; then
  echo "needs root and the account $user"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
# A folder the user cannot make: its parent is root's.
root="$work/shared root"

check() {
  local expected_owner="$1"; shift
  local said line
  if said="$(runuser -u "$user" -- "$script" "$@" 2>&1)"; then
    echo "laid out without root: $said"
    exit 1
  fi
  line="$(printf '%s\n' "$said" | sed -n 's/^  //p' | tail -1)"
  [ -n "$line" ] || { echo "no command printed: $said"; exit 1; }
  # What the shell makes of the pasted line, word by word.
  eval "words=($line)"
  local wanted=(sudo "$script" "$root" "$expected_owner" orvanetestgroup "${extra_members[@]}" "$user")
  if [ "${words[*]}" != "${wanted[*]}" ] || [ "${#words[@]}" -ne "${#wanted[@]}" ]; then
    echo "printed: $line"
    echo "wanted:  ${wanted[*]}"
    exit 1
  fi
}

extra_members=()
check root "$root" "" orvanetestgroup
extra_members=(ann)
check root "$root" "" orvanetestgroup ann
# Another owner named: kept, and the user still joins the group.
extra_members=()
check daemon "$root" daemon orvanetestgroup
[ ! -e "$root" ] || { echo "$root was made"; exit 1; }
echo ok
