#!/usr/bin/env bash
# check-install.sh BUILD_DIR QTR MIME_TYPE APPSTREAM_PREFIX LIBDIR: installs BUILD_DIR with prefix /usr
# into a temporary DESTDIR and checks it as a desktop would use it: exactly the expected files,
# valid desktop entries whose Exec, Icon and MimeType point at what was installed, well-formed
# XML, the file type of recordings recognised by its name and by the signature at byte 44 (and
# not one byte off it), the thumbnailer entry run as a file manager runs it, the programs'
# AppStream metadata valid for appstreamcli and true to what was installed, and the manual pages
# read by man, each saying the version and the options its command's --help gives. QTR (the
# built qtr) makes the recordings; LIBDIR is the configured library folder under the prefix,
# which holds qtr's picture module. Run by CTest as install_test.
set -euo pipefail

build=$1 qtr=$2 type=$3 appstream=$4 libdir=$5

fail() {
  printf 'install_test: %s\n' "$*" >&2
  exit 1
}

for tool in desktop-file-validate xmllint update-mime-database gio python3 man lexgrog appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/lib/setup.sh lists the package that has it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}
usr=$work/root/usr
icon_file=${type//\//-}

# Exactly these files: nothing missing, nothing else (a test program, another library) installed.
expected=$(sort <<EOF
bin/calvora
bin/qtr
bin/vespira
$libdir/qtr/pictures.so
share/applications/calvora.desktop
share/applications/vespira.desktop
share/icons/hicolor/64x64/apps/calvora.png
share/icons/hicolor/64x64/apps/vespira.png
share/icons/hicolor/scalable/apps/calvora.svg
share/icons/hicolor/scalable/apps/vespira.svg
share/icons/hicolor/scalable/mimetypes/$icon_file.svg
share/man/man1/calvora.1.gz
share/man/man1/qtr.1.gz
share/man/man1/vespira.1.gz
share/metainfo/$appstream.calvora.metainfo.xml
share/metainfo/$appstream.vespira.metainfo.xml
share/mime/packages/quentral-recording.xml
share/thumbnailers/quentral.thumbnailer
EOF
)
installed=$(cd "$usr" && find . -type f -printf '%P\n' | sort)
[[ $installed == "$expected" ]] || fail "installed files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$installed") || true)"
[[ -z $(find "$work/root" -mindepth 1 -maxdepth 1 ! -name usr) ]] || fail "files installed outside the prefix"

# The desktop entries: valid without a single remark, and every reference resolves.
entry_value() { sed -n "s/^$2=//p" "$1"; }
for program in calvora vespira; do
  entry=$usr/share/applications/$program.desktop
  [[ -x $usr/bin/$program ]] || fail "bin/$program is not executable"
  remarks=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects $program.desktop: $remarks"
  [[ -z $remarks ]] || fail "desktop-file-validate remarks on $program.desktop: $remarks"

  name=$(entry_value "$entry" Name)
  [[ $name == "${program^}(tm)" ]] || fail "$program.desktop: Name is '$name'"
  exec_line=$(entry_value "$entry" Exec)
  [[ $exec_line == "$program %f" ]] || fail "$program.desktop: Exec is '$exec_line', not one file for $program"
  [[ $(entry_value "$entry" TryExec) == "$program" ]] || fail "$program.desktop: TryExec does not name $program"
  icon=$(entry_value "$entry" Icon)
  [[ -f $usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "$program.desktop: no scalable icon '$icon' installed"
  [[ $(entry_value "$entry" MimeType) == *"$type;"* ]] || fail "$program.desktop: MimeType does not list $type"
done

# The XML files are well-formed; the MIME package describes our type with our icon.
xmllint --noout "$usr/share/mime/packages/quentral-recording.xml" "$usr"/share/icons/hicolor/scalable/*/*.svg ||
  fail "xmllint rejects an installed XML file"
xmllint --xpath "string(//*[local-name()='mime-type']/@type)" "$usr/share/mime/packages/quentral-recording.xml" |
  grep -qx "$type" || fail "the MIME package does not define $type"

# The type as the desktop sees it: the MIME database built from the installed package alone,
# asked through GIO about recordings and look-alikes.
data=$work/data
mkdir -p "$data/mime/packages" "$work/home"
cp "$usr/share/mime/packages/quentral-recording.xml" "$data/mime/packages/"
XDG_DATA_DIRS=$data update-mime-database "$data/mime" || fail "update-mime-database rejects the MIME package"

files=$work/files
mkdir -p "$files"
"$qtr" synth --seconds 1 "$files/take.qtr" >/dev/null
cp "$files/take.qtr" "$files/take-without-extension"
cp "$files/take.qtr" "$files/take.QTR"
"$qtr" synth --seconds 1 --signature "Wrong sig" "$files/wrong-signature" >/dev/null
{ head -c 45 /dev/zero; printf 'Quentral(tm)'; head -c 100 /dev/zero; } >"$files/signature-one-byte-late"

content_type() {
  env -i PATH="$PATH" HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_DATA_DIRS="$data" GIO_USE_VFS=local \
    gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
while read -r file wanted; do
  got=$(content_type "$files/$file")
  if [[ $wanted == yes ]]; then
    [[ $got == "$type" ]] || fail "$file is recognised as '$got', not $type"
  else
    [[ $got != "$type" ]] || fail "$file is wrongly recognised as $type"
  fi
done <<EOF
take.qtr yes
take.QTR yes
take-without-extension yes
wrong-signature no
signature-one-byte-late no
EOF

# The thumbnailer entry: its group and exactly its three keys (desktop-file-validate knows no
# thumbnailer entries), TryExec naming the installed qtr, and its Exec run the way a file
# manager runs it: the line split into words, %s the size, %i the file, %o the PNG to write,
# with no display. A recording gives a PNG that fits 128 x 128; a file that is no recording
# gives none, so the file manager keeps the type's icon.
thumbnailer=$usr/share/thumbnailers/quentral.thumbnailer
[[ $(head -n 1 "$thumbnailer") == "[Thumbnailer Entry]" ]] || fail "quentral.thumbnailer does not start with [Thumbnailer Entry]"
keys=$(sed -n 's/=.*//p' "$thumbnailer" | sort | tr '\n' ' ')
[[ $keys == "Exec MimeType TryExec " ]] || fail "quentral.thumbnailer has the keys '$keys', not Exec, MimeType and TryExec once each"
[[ $(grep -cv -e '^\[Thumbnailer Entry\]$' -e '^[A-Za-z]*=' "$thumbnailer") == 0 ]] || fail "quentral.thumbnailer has a line that is neither its group nor a key"
try_exec=$(entry_value "$thumbnailer" TryExec)
[[ -x $usr/bin/$try_exec ]] || fail "quentral.thumbnailer: TryExec '$try_exec' is not an installed program"
[[ $(entry_value "$thumbnailer" MimeType) == "$type;" ]] || fail "quentral.thumbnailer: MimeType is not '$type;'"
read -ra exec_words <<<"$(entry_value "$thumbnailer" Exec)"
thumbnail() {  # thumbnail FILE OUT: the Exec line's words with the file manager's codes replaced
  local words=() word
  for word in "${exec_words[@]}"; do
    case $word in
      %s) words+=(128) ;;
      %i) words+=("$1") ;;
      %o) words+=("$2") ;;
      %*) fail "quentral.thumbnailer: Exec has the unknown code $word" ;;
      *) words+=("$word") ;;
    esac
  done
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$usr/bin:$PATH" "${words[@]}"
}
mkdir -p "$work/thumbnails"
cp "$files/take.qtr" "$files/a take without extension"
thumbnail "$files/a take without extension" "$work/thumbnails/take.png" || fail "the thumbnailer's Exec failed on a recording"
python3 - "$work/thumbnails/take.png" <<'PYTHON' || fail "the thumbnail is not a PNG of 128 x 93 pixels"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
pos, idat, header = 8, b"", None
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    assert zlib.crc32(kind + body) == struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0], "bad CRC"
    if kind == b"IHDR": header = struct.unpack(">IIBBBBB", body)
    if kind == b"IDAT": idat += body
    pos += 12 + length
width, height, depth, colour = header[:4]
assert (width, height, depth, colour) == (128, 93, 8, 2), header
assert len(zlib.decompress(idat)) == height * (1 + 3 * width), "the pixel data do not fill the picture"
PYTHON
if thumbnail "$files/wrong-signature" "$work/thumbnails/wrong.png" 2>/dev/null; then
  fail "the thumbnailer made a thumbnail of a file that is no recording"
fi
[[ ! -e $work/thumbnails/wrong.png ]] || fail "the thumbnailer left a file for a file that is no recording"

# The AppStream metadata: valid without a single remark (pedantic ones included), alone and with
# the desktop entries and icons installed beside it, and naming what was installed: the desktop
# entry it launches, the program, the file type, and the version as the commands give it.
project_version=$("$qtr" --version)
project_version=${project_version#qtr }
remarks=$(appstreamcli validate-tree --no-net --strict --pedantic "$usr" 2>&1) ||
  fail "appstreamcli rejects the installed tree (metadata, desktop entries, icons): $remarks"
xpath() { xmllint --xpath "string($2)" "$1"; }
for program in calvora vespira; do
  metainfo=$usr/share/metainfo/$appstream.$program.metainfo.xml
  remarks=$(appstreamcli validate --no-net --strict --pedantic "$metainfo" 2>&1) ||
    fail "appstreamcli rejects $program's metadata: $remarks"
  [[ $remarks != *"I: "* && $remarks != *"P: "* && $remarks != *"W: "* ]] || fail "appstreamcli remarks on $program's metadata: $remarks"
  [[ $(xpath "$metainfo" /component/id) == "$appstream.$program" ]] || fail "$program's metadata: the id is not $appstream.$program"
  launchable=$(xpath "$metainfo" '/component/launchable[@type="desktop-id"]')
  [[ -f $usr/share/applications/$launchable ]] || fail "$program's metadata launches '$launchable', which is not installed"
  binary=$(xpath "$metainfo" /component/provides/binary)
  [[ -x $usr/bin/$binary ]] || fail "$program's metadata provides '$binary', which is not installed"
  [[ $(xpath "$metainfo" /component/provides/mediatype) == "$type" ]] || fail "$program's metadata does not give $type"
  [[ $(xpath "$metainfo" /component/releases/release/@version) == "$project_version" ]] ||
    fail "$program's metadata does not give the release $project_version"
done

# The manual pages: man formats each without a warning, its NAME line is what whatis and
# apropos index, it says the version its command gives, and every option its command's --help
# lists (run with no display: the viewers answer before any window system is reached).
for command in calvora vespira qtr; do
  manual=$usr/share/man/man1/$command.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null) || fail "man cannot format $command.1: $warnings"
  [[ -z $warnings ]] || fail "man warns about $command.1: $warnings"
  lexgrog "$manual" | grep -q ": \"$command - " || fail "$command.1 has no NAME line that whatis can index"
  page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$manual" 2>/dev/null)
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/$command" --version) || fail "$command --version failed"
  grep -qF "$version" <<<"$page" || fail "$command.1 does not say '$version' as $command --version does"
  [[ $command == qtr ]] && continue  # qtr's subcommands have their own --help
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/$command" --help) || fail "$command --help failed"
  # The option lines of the usage: "  -h, --help  ...", "      --version  ...", "  -style STYLE  ...".
  options=$(grep -E '^ +-' <<<"$help" | sed -E 's/^ +//; s/^(-[^ ,]*)(, (-[^ ]*))?.*/\1 \3/')
  [[ $(wc -w <<<"$options") -ge 3 ]] || fail "$command --help lists no options: $help"
  for option in $options; do
    grep -qwF -- "$option" <<<"$page" || fail "$command.1 does not describe $option, which $command --help lists"
  done
done

echo "install_test: passed ($(wc -l <<<"$installed") files under the prefix)"
