# Finding the program's window on the X server and reading it the way a person sees it, from a
# screenshot (sourced by the end-to-end tests). WORK must name a scratch folder.

# eventually_window PATTERN SECONDS: the id of a mapped window whose title matches.
eventually_window() {
  local i w
  for i in $(seq $(( $2 * 10 ))); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# main_window SECONDS: the main window's id, once it is mapped (under wine, the desktop's own
# window is "Nudgewell - Wine desktop" and does not match).
main_window() { eventually_window '^Nudgewell$' "$1"; }

# off_switches WINDOW: the centres "x y" of the switches that are off in the dark theme, top to
# bottom, in window coordinates (a switch's off track is the only #2A2A2A area at least 18 wide
# and 20 high; borders and lines of that colour are 1 wide).
off_switches() {
  import -window "$1" "$WORK/shot.png" 2>/dev/null || return 1
  convert "$WORK/shot.png" -depth 8 txt:- | awk '
    NR > 1 && index($0, "#2A2A2A") { split($1, p, /[,:]/); c[p[1] "," p[2]] = 1; if (p[1] > mx) mx = p[1]; if (p[2] > my) my = p[2] }
    END {
      for (y = 0; y <= my; y++) for (x = 0; x <= mx; x++) {
        if (!((x "," y) in c) || ((x - 1) "," y) in c) continue
        for (e = x; ((e + 1) "," y) in c; e++) ;
        probe = e - 3
        if (e - x + 1 < 18 || (probe "," (y - 1)) in c) continue
        for (h = 0; (probe "," (y + h)) in c; h++) ;
        if (h >= 20) print int((x + e) / 2), y + int(h / 2)
      }
    }' | sort -n -k2,2 -k1,1
}

# pixel WINDOW X Y: the colour "#RRGGBB" of one pixel of the window.
pixel() {
  import -window "$1" "$WORK/pixel.png" 2>/dev/null || return 1
  convert "$WORK/pixel.png" -crop "1x1+$2+$3" -depth 8 txt:- | awk 'NR == 2 {print $3}'
}

# eventually SECONDS COMMAND...: runs the command until it succeeds, for at most SECONDS; its
# status. What the window shows and what the window manager did arrive a while after the log
# line that asked for them.
eventually() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

switches_off() { [ "$(off_switches "$1" | grep -c .)" -eq "$2" ]; }
pixel_is() { [ "$(pixel "$1" "$2" "$3")" = "$4" ]; }
