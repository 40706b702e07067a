#!/usr/bin/env bash
# Draws the program's window and application icons (a pointer gliding over a rounded tile) and
# writes them into assets/: icon.ico (neutral, blue tile), icon_dark.ico and icon_light.ico, each
# with the seven images 16, 24, 32, 48, 64, 128 and 256 px; and the logo pair of the main screen,
# logo_dark.png (light lettering, for the dark look) and logo_light.png (dark lettering), 128 px
# high (shown at 64, then 190 wide: narrow enough for the header of the basic window's left
# column). Needs ImageMagick 6 (`convert`) and the DejaVu Sans Bold font.
set -euo pipefail
cd "$(dirname "$0")/.."
CONVERT=/usr/bin/convert
[ -x "$CONVERT" ] || CONVERT=convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# draw TILE BORDER ARROW OUTLINE TRAIL OUT: the picture at 1024 px.
draw() {
  "$CONVERT" -size 1024x1024 xc:none \
    -fill "$1" -stroke "$2" -strokewidth 24 -draw "roundrectangle 44,44 980,980 210,210" \
    -stroke none -fill "$5" \
    -draw "circle 215,800 215,850" -draw "circle 305,650 305,715" -draw "circle 420,520 420,600" \
    -fill "$3" -stroke "$4" -strokewidth 36 \
    -draw "stroke-linejoin round polygon 470,170 470,700 585,590 660,760 740,724 665,558 830,558" \
    "$6"
}

# pack NAME: the seven sizes of $work/NAME.png into assets/NAME.ico.
pack() {
  local sizes=(16 24 32 48 64 128 256) frames=()
  for s in "${sizes[@]}"; do
    "$CONVERT" "$work/$1.png" -filter Lanczos -resize "${s}x${s}" -depth 8 "$work/$1-$s.png"
    frames+=("$work/$1-$s.png")
  done
  "$CONVERT" "${frames[@]}" "assets/$1.ico"
}

draw '#0A0A0A' '#3A3A3A' '#FFFFFF' '#0A0A0A' '#3B8ED0' "$work/icon_dark.png"
draw '#FFFFFF' '#D9D9D9' '#000000' '#FFFFFF' '#1F6AA5' "$work/icon_light.png"
draw '#1F6AA5' '#174F7C' '#FFFFFF' '#1F6AA5' '#A9D1F0' "$work/icon.png"
for name in icon icon_dark icon_light; do pack "$name"; done

# logo MARK.png TEXT_COLOUR OUT: the mark at 128 px, then the product name.
FONT=$(fc-match -f '%{file}' 'DejaVu Sans:bold' 2>/dev/null || true)
[ -n "$FONT" ] || FONT=DejaVu-Sans-Bold
logo() {
  "$CONVERT" "$work/$1" -filter Lanczos -resize 128x128 "$work/mark.png"
  "$CONVERT" -background none -fill "$2" -font "$FONT" -pointsize 40 label:Nudgewell -trim +repage \
    "$work/text.png"
  "$CONVERT" -background none "$work/mark.png" \( -size 20x128 xc:none \) \
    \( "$work/text.png" -gravity center -extent x128 \) -gravity center +append +repage -depth 8 "assets/$3"
}
logo icon_dark.png '#FFFFFF' logo_dark.png
logo icon_light.png '#000000' logo_light.png
echo "icons and logos written to assets/"
