#!/usr/bin/env bash
# Draws the three pictures of the macOS set-up wizard into assets/onboarding/, at twice the size
# the wizard shows them (1000 x 650 for 500 x 325), in the look of a settings window:
#   step3.png  the Accessibility list, with the (+) button under it marked
#   step4.png  the file chooser on Applications, Nudgewell selected and Open marked
#   step5.png  the Accessibility list with Nudgewell in it and its switch on, marked
# Needs ImageMagick 6 (`convert`) and the DejaVu Sans fonts.
set -euo pipefail
cd "$(dirname "$0")/.."
CONVERT=/usr/bin/convert
[ -x "$CONVERT" ] || CONVERT=convert
FONT=$(fc-match -f '%{file}' 'DejaVu Sans' 2>/dev/null || true)
BOLD=$(fc-match -f '%{file}' 'DejaVu Sans:bold' 2>/dev/null || true)
[ -n "$FONT" ] || FONT=DejaVu-Sans
[ -n "$BOLD" ] || BOLD=DejaVu-Sans-Bold
out=assets/onboarding
mkdir -p "$out"

W=1000 H=650
MARK='#F08A24'     # the orange ring and arrow that show where to click
ACCENT='#2F7BE5'   # selection and switch-on blue
LINE='#D4D4D8'
TEXT='#222226'

# Each picture is built up in the array `a` (ImageMagick arguments) by the helpers below.

# The window every picture starts from: title bar with the three window buttons and a title.
window() {
  a=(-size ${W}x${H} xc:none
    -fill '#FFFFFF' -stroke '#BDBDC3' -strokewidth 2 -draw "roundrectangle 10,10 990,640 22,22"
    -stroke none -fill '#F2F2F4' -draw "roundrectangle 11,11 989,70 21,21" -draw "rectangle 11,50 989,70"
    -fill "$LINE" -draw "rectangle 11,70 989,71"
    -fill '#FF5F57' -draw "circle 44,40 44,49" -fill '#FEBC2E' -draw "circle 74,40 74,49"
    -fill '#28C840' -draw "circle 104,40 104,49"
    -font "$BOLD" -pointsize 24 -fill '#333338' -gravity north -annotate +0+24 "$1" -gravity northwest)
}

# A sidebar with entry $1 (0-based) of the names given after it selected.
sidebar() {
  local selected=$1 i=0 y
  shift
  # Square inside, rounded where it meets the window's bottom-left corner.
  a+=(-fill '#F5F5F7' -draw "roundrectangle 11,72 270,639 21,21" -draw "rectangle 11,72 270,600"
    -draw "rectangle 40,72 270,639" -fill "$LINE" -draw "rectangle 270,72 271,639"
    -font "$FONT" -pointsize 21)
  for name in "$@"; do
    y=$((100 + i * 50))
    if [ $i -eq "$selected" ]; then
      a+=(-fill "$ACCENT" -draw "roundrectangle 22,$((y - 12)) 258,$((y + 32)) 10,10" -fill '#FFFFFF')
    else
      a+=(-fill '#444448')
    fi
    a+=(-annotate +36+$y "$name")
    i=$((i + 1))
  done
}

# The Accessibility pane's heading and explanation.
accessibility() {
  a+=(-font "$BOLD" -pointsize 30 -fill "$TEXT" -annotate +300+96 Accessibility
    -font "$FONT" -pointsize 19 -fill '#6E6E76'
    -annotate +300+146 "Allow the applications below to control your computer.")
}

# Row $1 (0-based) of the permission list: application $2, switch $3 (on or off).
app_row() {
  local y=$((190 + $1 * 70)) knob_x=861 fill='#D6D6DA'
  if [ "$3" = on ]; then fill=$ACCENT knob_x=893; fi
  a+=(-fill '#FFFFFF' -stroke "$LINE" -strokewidth 2 -draw "rectangle 300,$y 950,$((y + 70))" -stroke none
    -fill '#8E8E96' -draw "roundrectangle 320,$((y + 15)) 360,$((y + 55)) 9,9"
    -font "$FONT" -pointsize 24 -fill "$TEXT" -annotate +380+$((y + 21)) "$2"
    -fill "$fill" -draw "roundrectangle 845,$((y + 20)) 910,$((y + 50)) 15,15"
    -fill '#FFFFFF' -draw "circle $knob_x,$((y + 35)) $knob_x,$((y + 47))")
}

# The + and - buttons under a list that ends at y $1.
plus_minus() {
  local y=$1
  a+=(-fill '#F5F5F7' -stroke "$LINE" -strokewidth 2 -draw "rectangle 300,$y 420,$((y + 50))"
    -draw "line 360,$y 360,$((y + 50))" -stroke '#333338' -strokewidth 4
    -draw "line 318,$((y + 25)) 342,$((y + 25))" -draw "line 330,$((y + 13)) 330,$((y + 37))"
    -draw "line 378,$((y + 25)) 402,$((y + 25))" -stroke none)
}

# An orange ring around (x1,y1)-(x2,y2).
ring() {
  a+=(-fill none -stroke "$MARK" -strokewidth 6 -draw "roundrectangle $1,$2 $3,$4 14,14" -stroke none)
}

# An orange arrow pointing left at (x,y), with a hint text after it.
arrow() {
  local x=$1 y=$2
  a+=(-stroke "$MARK" -strokewidth 8 -draw "line $((x + 20)),$y $((x + 90)),$y" -stroke none
    -fill "$MARK" -draw "polygon $x,$y $((x + 30)),$((y - 18)) $((x + 30)),$((y + 18))"
    -font "$BOLD" -pointsize 22 -annotate +$((x + 104))+$((y - 14)) "$3")
}

settings_sidebar() {
  sidebar 3 General Appearance Notifications "Privacy & Security" Keyboard Displays
}

# step3: the list without Nudgewell, the + button marked.
window "Privacy & Security"
settings_sidebar
accessibility
app_row 0 Terminal on
app_row 1 Notes off
plus_minus 330
ring 292 322 368 388
arrow 436 355 "Click + to add Nudgewell"
"$CONVERT" "${a[@]}" -depth 8 "$out/step3.png"

# step4: the file chooser on Applications, Nudgewell selected, Open marked.
chooser_row() {
  local y=$((96 + $1 * 62))
  if [ "$3" = yes ]; then
    a+=(-fill "$ACCENT" -draw "roundrectangle 280,$y 970,$((y + 56)) 10,10"
      -fill '#FFFFFF' -draw "roundrectangle 298,$((y + 10)) 334,$((y + 46)) 8,8"
      -font "$BOLD" -pointsize 24 -fill '#FFFFFF' -annotate +352+$((y + 14)) "$2")
  else
    a+=(-fill '#8E8E96' -draw "roundrectangle 298,$((y + 10)) 334,$((y + 46)) 8,8"
      -font "$FONT" -pointsize 24 -fill "$TEXT" -annotate +352+$((y + 14)) "$2")
  fi
}
window Applications
sidebar 2 Desktop Documents Applications Downloads
chooser_row 0 Calculator no
chooser_row 1 Calendar no
chooser_row 2 Mail no
chooser_row 3 Nudgewell yes
chooser_row 4 Notes no
ring 272 276 978 344
a+=(-fill "$LINE" -draw "rectangle 271,552 989,553"
  -fill '#F5F5F7' -stroke '#BDBDC3' -strokewidth 2 -draw "roundrectangle 640,572 770,620 10,10" -stroke none
  -font "$FONT" -pointsize 22 -fill "$TEXT" -annotate +668+582 Cancel
  -fill "$ACCENT" -draw "roundrectangle 790,572 920,620 10,10"
  -font "$BOLD" -pointsize 22 -fill '#FFFFFF' -annotate +826+582 Open)
ring 780 562 930 630
"$CONVERT" "${a[@]}" -depth 8 "$out/step4.png"

# step5: Nudgewell in the list with its switch on, marked.
window "Privacy & Security"
settings_sidebar
accessibility
app_row 0 Terminal on
app_row 1 Notes off
app_row 2 Nudgewell on
plus_minus 400
ring 834 334 922 396
a+=(-font "$BOLD" -pointsize 22 -fill "$MARK" -annotate +652+414 "Switch Nudgewell on")
"$CONVERT" "${a[@]}" -depth 8 "$out/step5.png"
echo "onboarding pictures written to $out/"
