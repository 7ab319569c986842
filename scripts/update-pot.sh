#!/usr/bin/env bash
# Writes the translation template of the whole game, content-src/localization/zel-phone.pot:
# the texts of the C++ screens (marked with platform::tr_ctx, or a widget's tr), the
# character names (characters.pot, kept by hand next to the roster), the creators'
# descriptions of the roster (zel-dialogue roster-pot) and the lines of the dialogue
# scripts (zel-dialogue pot).
#
#   scripts/update-pot.sh [--merge] [--build DIR] [--out DIR] [--content DIR]
#
# --merge also brings every packaged catalogue in content/assets/localization_export
# up to date with the new template: msgmerge keeps the translations, adds the new
# texts untranslated and drops the ones that are gone, and zel-po flag-changed marks
# fuzzy every translated line whose English changed (a script line's key stays when
# its words are reworded, so msgmerge alone would keep the old translation as it
# was), with the old English as its "#| msgid". Both write lines wrapped the same
# way, so a merge changes only the entries that changed. --build names the build
# tree that holds zel-dialogue and zel-po (default build/test; they are built there
# if missing). --out writes the template into another folder (the hand-kept
# characters.pot is still read from content-src/localization). --content reads the
# scripts and merges the catalogues of another copy of the content folder (for
# tests; name it content, so the template's references stay the same).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

merge=0
build=$root/build/test
out=$root/content-src/localization
content=$root/content
while [ $# -gt 0 ]; do
  case "$1" in
    --merge) merge=1; shift ;;
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --content) content=$(realpath -m "$2"); shift 2 ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "update-pot.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

cd "$root"
for tool in xgettext msgcat msgmerge; do
  command -v "$tool" >/dev/null || { echo "update-pot.sh: $tool is missing (apt-get install gettext)" >&2; exit 1; }
done

tmp=$(mktemp -d)
mkdir -p "$out"
trap 'rm -rf "$tmp"' EXIT

# Texts of the screens. Only our own marks count: the first argument is the
# text, a second one its context. Plain string literals only (see docs/translating.md).
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' 'app/*.cpp')
xgettext --from-code=UTF-8 --language=C++ --keyword= \
  --keyword=tr_ctx:1,1t --keyword=tr_ctx:1,2c,2t --keyword=tr:1,1t --keyword=tr:1,2c,2t --keyword=QT_TR_NOOP \
  --add-comments=TRANSLATORS: --sort-by-file --package-name="ZEL Phone" \
  -o "$tmp/ui.pot" "${sources[@]}"

parts=("$tmp/ui.pot" content-src/localization/characters.pot)

# Lines and responses of the dialogue scripts; the developers' test chats
# ("dev_" scripts) are never shown to players and stay out. They are named from the
# content folder's parent, so the references read content/assets/dialogue/...
content_name=$(basename "$content")
content_parent=$(dirname "$content")
mapfile -t scripts < <(cd "$content_parent" && find "$content_name/assets/dialogue" -name '*.dialogue' ! -name 'dev_*' 2>/dev/null | LC_ALL=C sort)

build_tool() {  # build_tool TARGET PATH: PATH of a tool, built first if missing
  if [ ! -x "$2" ]; then
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target "$1" >/dev/null
  fi
}

if [ ${#scripts[@]} -eq 0 ]; then
  echo "update-pot.sh: no dialogue scripts under $content/assets/dialogue; the template holds the screens' texts only" >&2
else
  dialogue_tool="$build/tools/zel-dialogue/zel-dialogue"
  build_tool zel-dialogue "$dialogue_tool"
  (cd "$content_parent" && "$dialogue_tool" pot "${scripts[@]}" -o "$tmp/dialogue.pot")
  parts+=("$tmp/dialogue.pot")
fi

# The roster's texts (the creators' descriptions), named from the content
# folder's parent like the scripts.
if [ -f "$content/assets/config/roster.json" ]; then
  dialogue_tool="$build/tools/zel-dialogue/zel-dialogue"
  build_tool zel-dialogue "$dialogue_tool"
  (cd "$content_parent" && "$dialogue_tool" roster-pot "$content_name/assets/config/roster.json" -o "$tmp/roster.pot")
  parts+=("$tmp/roster.pot")
fi

# A text both in a screen and in a script keeps one entry, with both references.
msgcat --use-first --sort-by-file -o "$out/zel-phone.pot" "${parts[@]}"
echo "wrote $out/zel-phone.pot ($(grep -c '^msgid ' "$out/zel-phone.pot") entries, header included)"

if [ "$merge" -eq 1 ]; then
  po_tool="$build/tools/zel-po/zel-po"
  build_tool zel-po "$po_tool"
  for po in "$content"/assets/localization_export/*.po; do
    [ -e "$po" ] || continue
    cp "$po" "$tmp/before.po"
    # --previous keeps the old English that flag-changed records; no fuzzy
    # matching, on purpose: a guessed translation in a chat is worse than English.
    msgmerge --quiet --update --backup=none --no-fuzzy-matching --previous "$po" "$out/zel-phone.pot"
    "$po_tool" flag-changed "$tmp/before.po" "$po"
    echo "merged $po"
  done
fi
