#!/usr/bin/env bash
# check-user-install.sh BUILD_DIR: installs BUILD_DIR as a user installs it by hand, under a
# prefix of their own (here one with a space, a quote and a '$' in it), and checks the menu
# entries and the thumbnailer entry as the desktop reads them: valid without a remark, TryExec
# and Exec naming the programs by their absolute paths, and GIO starting each menu entry's
# program with a file although the desktop's PATH lacks the prefix's bin/. Under the system's
# prefixes, /usr and /usr/local, the entries keep the bare names. Run by CTest as
# install_prefix_test.
set -euo pipefail

build=$1

fail() {
  printf 'install_prefix_test: %s\n' "$*" >&2
  exit 1
}

for tool in desktop-file-validate gio; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/lib/setup.sh lists the package that has it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
entry_value() { sed -n "s/^$2=//p" "$1"; }

prefix="$work/home dir/it's \$HOME/.local"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install --prefix failed"
}
quoted="\"$work/home dir/it's \\\\\$HOME/.local/bin"  # as the Exec line quotes the folder
for program in calvora vespira; do
  entry=$prefix/share/applications/$program.desktop
  remarks=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects $program.desktop: $remarks"
  [[ -z $remarks ]] || fail "desktop-file-validate remarks on $program.desktop: $remarks"
  [[ $(entry_value "$entry" TryExec) == "$prefix/bin/$program" ]] || fail "$program.desktop: TryExec is '$(entry_value "$entry" TryExec)'"
  [[ $(entry_value "$entry" Exec) == "$quoted/$program\" %f" ]] || fail "$program.desktop: Exec is '$(entry_value "$entry" Exec)'"

  # GIO starts what the entry names, with the file: a stand-in for the program tells what it got.
  printf '#!/bin/sh\nprintf "%%s\\n" "$0" "$@" >"%s/started"\n' "$work" >"$prefix/bin/$program"
  rm -f "$work/started"
  env -i PATH=/usr/bin:/bin HOME="$work" gio launch "$entry" "$work/a take.qtr" || fail "gio cannot start $program.desktop"
  for _ in $(seq 100); do [[ -s $work/started ]] && break; sleep 0.1; done
  [[ $(cat "$work/started" 2>/dev/null) == "$prefix/bin/$program"$'\n'"$work/a take.qtr" ]] ||
    fail "$program.desktop started '$(cat "$work/started" 2>/dev/null)', not $prefix/bin/$program with the file"
done
thumbnailer=$prefix/share/thumbnailers/quentral.thumbnailer
[[ $(entry_value "$thumbnailer" TryExec) == "$prefix/bin/qtr" ]] || fail "quentral.thumbnailer: TryExec is '$(entry_value "$thumbnailer" TryExec)'"
[[ $(entry_value "$thumbnailer" Exec) == "$quoted/qtr\" thumbnail --size %s %i %o" ]] ||
  fail "quentral.thumbnailer: Exec is '$(entry_value "$thumbnailer" Exec)'"

for system in /usr /usr/local/; do
  DESTDIR=$work/root cmake --install "$build" --prefix "$system" >"$work/install.log" || fail "cmake --install --prefix $system failed"
  usr=$work/root${system%/}
  for program in calvora vespira; do
    [[ $(entry_value "$usr/share/applications/$program.desktop" Exec) == "$program %f" ]] || fail "under $system $program.desktop names $program otherwise"
  done
  [[ $(entry_value "$usr/share/thumbnailers/quentral.thumbnailer" TryExec) == qtr ]] || fail "under $system the thumbnailer names qtr otherwise"
done

echo "install_prefix_test: passed"
