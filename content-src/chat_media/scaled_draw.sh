# Sourced by the chat media scripts. Scenes are laid out on a small grid and
# drawn SCALE times larger (set SCALE before calling draw), as vectors rather
# than enlarged pixels, so edges and text stay sharp.

# draw ARGS...: convert with the layout scaled: every "-size WxH", every
# drawing primitive (strokes included), font size and text position.
draw() {
  local -a args=()
  scaled() { awk -v s="$SCALE" -v v="$1" 'BEGIN { printf "%d", v * s + 0.5 }'; }
  while [ $# -gt 0 ]; do
    case "$1" in
      -size)
        args+=(-size "$(scaled "${2%x*}")x$(scaled "${2#*x}")"); shift 2 ;;
      -draw)
        args+=(-draw "affine $SCALE,0,0,$SCALE,0,0 $2"); shift 2 ;;
      -pointsize)
        args+=(-pointsize "$(scaled "$2")"); shift 2 ;;
      -annotate)
        local x=${2#+} y
        y=${x#*+}; x=${x%%+*}
        args+=(-annotate "+$(scaled "$x")+$(scaled "$y")" "$3"); shift 3 ;;
      *)
        args+=("$1"); shift ;;
    esac
  done
  convert "${args[@]}"
}

