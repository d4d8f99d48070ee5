#!/usr/bin/env bash
# The README shows every picture in docs/ and names only pictures that exist, and the
# licence it refers to is there.
# Usage: readme_check.sh SOURCE_DIR
set -u
ROOT="${1:?usage: readme_check.sh SOURCE_DIR}"
README="$ROOT/README.md"
status=0

for picture in "$ROOT"/docs/*.png "$ROOT"/docs/*.svg "$ROOT"/docs/*.gif; do
  [[ -e "$picture" ]] || continue
  name="docs/$(basename "$picture")"
  if ! grep -qF "]($name)" "$README"; then
    echo "README does not show $name"
    status=1
  fi
done

while read -r shown; do
  if [[ ! -f "$ROOT/$shown" ]]; then
    echo "README shows $shown, which does not exist"
    status=1
  fi
done < <(grep -oE '!\[[^]]*\]\([^)]+\)' "$README" | sed -E 's/.*\(([^)]+)\)/\1/')

if ! grep -q "^MIT License" "$ROOT/LICENSE" 2>/dev/null ||
   ! grep -q "The Robo Duel developers" "$ROOT/LICENSE"; then
  echo "LICENSE is not the MIT licence of The Robo Duel developers"
  status=1
fi
grep -q "(LICENSE)" "$README" || { echo "README does not link LICENSE"; status=1; }
exit $status
