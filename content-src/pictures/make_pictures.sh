#!/usr/bin/env bash
# Draws the packaged pictures of the phone itself: profile portraits, the creator
# app's banners, the home screen's app icons and the wallpapers.
#
# Run by hand after changing it (needs imagemagick and fonts-dejavu-core from
# scripts/install-deps.sh); its output is committed and the build never runs it.
#   content-src/pictures/make_pictures.sh [content-dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
content="${1:-$here/../../content}"
images="$content/assets/images"
icons="$images/icons"
wallpapers="$images/wallpapers"
sprites="$content/scenes/rosedrop/sprites"
mkdir -p "$images" "$icons" "$wallpapers" "$sprites"

font_bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for f in "$font_bold" "$font"; do
  [ -f "$f" ] || { echo "missing font $f (install fonts-dejavu-core)" >&2; exit 1; }
done

# Pictures are stripped of dates and names so that a rerun without changes
# gives the same bytes and git sees nothing new.
png_opts=(-strip -define png:exclude-chunks=date,time)

# portrait FILE INITIAL FROM TO
# A square portrait whose subject sits in the middle, so a round crop of any
# size keeps the whole initial.
portrait() {
  local file=$1 initial=$2 from=$3 to=$4 size=192
  convert -size ${size}x${size} -define gradient:angle=135 "gradient:$from-$to" \
    \( -size ${size}x${size} xc:none -fill 'rgba(255,255,255,0.16)' \
       -draw "circle 96,96 96,18" \) -composite \
    -font "$font_bold" -pointsize 92 -fill 'rgba(0,0,0,0.18)' -gravity center \
    -annotate +3+5 "$initial" \
    -fill white -annotate +0+0 "$initial" \
    -colors 96 "${png_opts[@]}" "PNG8:$images/$file"
}

portrait Default_Profile_Pic.png        "?" '#8e9eab' '#5d6d7e'
portrait Developer_Profile.png          "Z" '#434343' '#1f1f1f'
portrait Cathryn_Profile_Pic.png        "C" '#f7797d' '#c6426e'
portrait Lilith_Profile_Pic.png         "L" '#7b4397' '#dc2430'
portrait Naomi_Profile_Pic.png          "N" '#43cea2' '#185a9d'
portrait Polly_Profile_Pic.png          "P" '#fbd786' '#f7797d'
portrait Rachel_Profile_Pic.png         "R" '#ee9ca7' '#b24592'
portrait Amber_Profile_Pic.png          "A" '#f2994a' '#c0392b'
portrait Mabel_Profile_Pic.png          "M" '#56ab2f' '#1d6b4f'
portrait Alice_Profile_Pic.png          "A" '#74ebd5' '#5b6fd6'
portrait Anna_Profile_Pic.png           "A" '#c471f5' '#6a3093'
portrait Rachels_Bull_Profile_Pic.png   "B" '#cb2d3e' '#5a1a23'
portrait Polly_Group_Chat_Profile_Pic.png "G" '#f6d365' '#e2804a'

# The creator-app chats: handle, initial, two colours. Their banners live with
# the creator app's sprites; their portraits with the other profile pictures.
creators=(
  "example|E|#ff6a88|#6a3093|"
  "juniper|J|#36d1dc|#1f6f9b|sea glass and sunsets"
  "sienna|S|#f7b733|#c0392b|cosplay, sketch to shoot"
  "odette|O|#4b2b8f|#141e30|the city after midnight"
)

# banner FILE W H FROM TO SCENE
# A wide picture of the creator's world, without words: the app lays the
# creator's name and round portrait over it, as subscription sites do.
banner() {
  local file=$1 w=$2 h=$3 from=$4 to=$5 scene=$6
  local r=$(( h * 2 / 3 ))
  local draw=()
  case "$scene" in
    juniper)  # a bay at sunset: sun, sea, sand and a few pieces of sea glass
      draw=(-fill 'rgba(255,226,160,0.9)' -draw "circle $(( w * 7 / 10 )),$(( h * 45 / 100 )) $(( w * 7 / 10 + h / 7 )),$(( h * 45 / 100 ))"
            -fill 'rgba(20,90,130,0.85)' -draw "rectangle 0,$(( h * 55 / 100 )) $w,$h"
            -fill 'rgba(255,255,255,0.25)' -draw "rectangle $(( w * 6 / 10 )),$(( h * 58 / 100 )) $(( w * 8 / 10 )),$(( h * 60 / 100 ))"
            -fill 'rgba(255,255,255,0.16)' -draw "rectangle $(( w * 63 / 100 )),$(( h * 64 / 100 )) $(( w * 77 / 100 )),$(( h * 655 / 1000 ))"
            -fill '#e9d3a8' -draw "ellipse $(( w / 2 )),$(( h * 112 / 100 )) $(( w * 7 / 10 )),$(( h * 36 / 100 )) 180,360"
            -fill 'rgba(64,200,170,0.9)' -draw "circle $(( w * 3 / 10 )),$(( h * 88 / 100 )) $(( w * 3 / 10 + h / 30 )),$(( h * 88 / 100 ))"
            -fill 'rgba(80,140,230,0.9)' -draw "circle $(( w * 42 / 100 )),$(( h * 93 / 100 )) $(( w * 42 / 100 + h / 40 )),$(( h * 93 / 100 ))"
            -fill 'rgba(120,220,120,0.9)' -draw "circle $(( w * 58 / 100 )),$(( h * 86 / 100 )) $(( w * 58 / 100 + h / 45 )),$(( h * 86 / 100 ))") ;;
    sienna)   # a workbench of foam armour pieces under warm light
      draw=(-fill 'rgba(255,255,255,0.14)' -draw "polygon $(( w * 55 / 100 )),$(( h / 5 )) $(( w * 75 / 100 )),$(( h / 5 )) $(( w * 80 / 100 )),$(( h * 6 / 10 )) $(( w * 65 / 100 )),$(( h * 8 / 10 )) $(( w * 50 / 100 )),$(( h * 6 / 10 ))"
            -fill 'rgba(60,20,10,0.35)' -draw "rectangle 0,$(( h * 8 / 10 )) $w,$h"
            -fill 'rgba(255,240,200,0.55)' -draw "polygon $(( w * 22 / 100 )),$(( h * 30 / 100 )) $(( w * 30 / 100 )),$(( h * 22 / 100 )) $(( w * 38 / 100 )),$(( h * 30 / 100 )) $(( w * 34 / 100 )),$(( h * 62 / 100 )) $(( w * 26 / 100 )),$(( h * 62 / 100 ))"
            -fill 'rgba(255,255,255,0.75)' -draw "circle $(( w * 88 / 100 )),$(( h * 25 / 100 )) $(( w * 88 / 100 + 6 )),$(( h * 25 / 100 ))"
            -fill 'rgba(255,255,255,0.6)' -draw "circle $(( w * 12 / 100 )),$(( h * 18 / 100 )) $(( w * 12 / 100 + 5 )),$(( h * 18 / 100 ))") ;;
    odette)   # the city after midnight: towers with a few lit windows
      local towers=() x=0 i=0
      while [ $x -lt "$w" ]; do
        local tw=$(( 60 + (i * 37) % 70 )) th=$(( h * (35 + (i * 23) % 40) / 100 ))
        towers+=(-fill '#0b0f1e' -draw "rectangle $x,$(( h - th )) $(( x + tw - 8 )),$h")
        for wy in $(seq $(( h - th + 14 )) 26 $(( h - 12 ))); do
          if [ $(( (wy + i * 7) % 3 )) -eq 0 ]; then
            towers+=(-fill 'rgba(255,214,120,0.85)' -draw "rectangle $(( x + 12 )),$wy $(( x + 22 )),$(( wy + 10 ))")
          fi
        done
        x=$(( x + tw )); i=$(( i + 1 ))
      done
      draw=(-fill 'rgba(255,250,225,0.85)' -draw "circle $(( w * 8 / 10 )),$(( h / 4 )) $(( w * 8 / 10 + h / 12 )),$(( h / 4 ))" "${towers[@]}") ;;
  esac
  convert -size ${w}x${h} -define gradient:angle=120 "gradient:$from-$to" \
    \( -size ${w}x${h} xc:none -fill 'rgba(255,255,255,0.10)' \
       -draw "circle $(( w * 4 / 5 )),$(( h / 4 )) $(( w * 4 / 5 + r )),$(( h / 4 ))" \
       -fill 'rgba(255,255,255,0.07)' \
       -draw "circle $(( w / 6 )),$h $(( w / 6 + r )),$h" -blur 0x6 \) -composite \
    "${draw[@]}" \
    -strip -interlace none -sampling-factor 4:2:0 -quality 85 "$sprites/$file"
}

for row in "${creators[@]}"; do
  IFS='|' read -r handle initial from to line <<<"$row"
  if [ "$handle" = example ]; then
    banner rosedrop_discovery_banner_example.jpg 1080 540 "$from" "$to" example
    banner rosedrop_creator_banner_example.jpg 1080 360 "$to" "$from" example
  else
    name="${handle^}"
    banner "${handle}_discovery_banner.jpg" 1080 540 "$from" "$to" "$handle"
    banner "${handle}_creator_banner.jpg" 1080 360 "$to" "$from" "$handle"
    portrait "${name}_Profile_Pic.png" "$initial" "$from" "$to"
  fi
done

# icon FILE FROM TO DRAW...
# A rounded square app icon with a white glyph drawn by the rest of the
# arguments (ImageMagick drawing options on a 192 px canvas).
icon() {
  local file=$1 from=$2 to=$3
  shift 3
  convert \( -size 192x192 -define gradient:angle=160 "gradient:$from-$to" -alpha set \) \
    \( -size 192x192 xc:none -fill white -draw "roundrectangle 0,0 191,191 44,44" \) \
    -compose DstIn -composite -compose Over \
    -stroke none -fill white "$@" \
    "${png_opts[@]}" "PNG32:$icons/$file"
}

# messenger: a speech bubble with three dots
icon messenger.png '#5ee36b' '#1fa64a' \
  -draw "roundrectangle 38,46 154,126 36,36" \
  -draw "polygon 62,118 56,150 92,122" \
  -fill '#1fa64a' -draw "circle 68,86 68,95" -draw "circle 96,86 96,95" -draw "circle 124,86 124,95"

# gallery: a framed picture with hills and a sun
icon gallery.png '#ffb347' '#ff6f61' \
  -draw "roundrectangle 36,48 156,144 14,14" \
  -fill '#ff8a57' -draw "polygon 48,132 84,86 110,116 124,100 144,132" \
  -draw "circle 126,72 126,83"

# creator app: a drop with a rose-coloured heart; the inactive one is grey
creator_glyph=(-draw "path 'M 96,34 C 96,34 146,92 146,122 A 50,50 0 0 1 46,122 C 46,92 96,34 96,34 Z'")
icon creator_app_active.png '#ff5f9e' '#b0246a' "${creator_glyph[@]}" \
  -fill '#e0407f' -draw "path 'M 96,146 C 70,128 66,116 74,106 C 82,96 94,102 96,110 C 98,102 110,96 118,106 C 126,116 122,128 96,146 Z'"
icon creator_app_inactive.png '#b8b8bf' '#74747c' "${creator_glyph[@]}" \
  -fill '#9a9aa2' -draw "path 'M 96,146 C 70,128 66,116 74,106 C 82,96 94,102 96,110 C 98,102 110,96 118,106 C 126,116 122,128 96,146 Z'"

# reset: a circular arrow
icon reset.png '#6dd5fa' '#2980b9' \
  -fill none -stroke white -strokewidth 16 -draw "arc 50,50 142,142 -40,250" \
  -stroke none -fill white -draw "polygon 132,40 150,86 104,78"

# credits: a star
icon credits.png '#f9d423' '#e6a100' \
  -draw "polygon 96,32 113,74 158,76 122,104 135,148 96,122 57,148 70,104 34,76 79,74"

# settings: a gear, eight teeth round a ring
gear=(-draw "translate 96,96 circle 0,0 0,54")
for angle in 0 45 90 135 180 225 270 315; do
  gear+=(-draw "translate 96,96 rotate $angle roundrectangle -14,-74 14,-40 6,6")
done
icon settings.png '#b0b7c3' '#5d6675' "${gear[@]}" -fill '#7f8898' -draw "circle 96,96 96,120"

# community: two overlapping chat bubbles
icon community.png '#8f94fb' '#4e54c8' \
  -fill 'rgba(255,255,255,0.65)' -draw "roundrectangle 78,70 164,134 28,28" -draw "polygon 136,128 150,154 120,132" \
  -fill white -draw "roundrectangle 28,44 120,110 30,30" -draw "polygon 46,104 40,132 74,108"

# exit: a power symbol
icon exit.png '#ff6a6a' '#c0392b' \
  -fill none -stroke white -strokewidth 16 -draw "arc 48,52 144,148 -50,230" \
  -stroke none -fill white -draw "roundrectangle 88,30 104,100 8,8"

# The game's own icon (desktop menus, the update banner): a phone with a chat
# bubble on its screen, drawn at 256 px.
app_icon() {
  convert \( -size 256x256 -define gradient:angle=150 "gradient:#ff6fa8-#7b2ff7" -alpha set \) \
    \( -size 256x256 xc:none -fill white -draw "roundrectangle 0,0 255,255 58,58" \) \
    -compose DstIn -composite -compose Over \
    -stroke none -fill white -draw "roundrectangle 78,34 178,222 24,24" \
    -fill '#9a3fe8' -draw "roundrectangle 88,56 168,192 10,10" \
    -fill white -draw "roundrectangle 100,92 156,132 16,16" -draw "polygon 108,126 104,148 126,130" \
    -fill '#9a3fe8' -draw "circle 114,112 114,117" -draw "circle 128,112 128,117" -draw "circle 142,112 142,117" \
    -fill '#9a3fe8' -draw "roundrectangle 114,202 142,208 3,3" \
    "${png_opts[@]}" "PNG32:$icons/zel-phone.png"
}
app_icon

# wallpaper FILE FROM TO ANGLE BLOBS...
# A 9:16 phone wallpaper: a soft gradient with a few blurred light circles.
wallpaper() {
  local file=$1 from=$2 to=$3 angle=$4
  shift 4
  convert -size 540x960 -define gradient:angle=$angle "gradient:$from-$to" \
    \( -size 540x960 xc:none "$@" -blur 0x40 \) -composite \
    -strip -interlace none -sampling-factor 4:2:0 -quality 85 "$wallpapers/$file"
}

wallpaper dusk.jpg '#2b1055' '#d53369' 180 \
  -fill 'rgba(255,200,120,0.35)' -draw "circle 400,260 400,400" \
  -fill 'rgba(255,255,255,0.12)' -draw "circle 120,700 120,880"
wallpaper lagoon.jpg '#0f2027' '#2c9e9a' 200 \
  -fill 'rgba(120,255,220,0.25)' -draw "circle 140,320 140,470" \
  -fill 'rgba(255,255,255,0.10)' -draw "circle 430,760 430,920"
wallpaper blossom.jpg '#ffdde1' '#ee9ca7' 160 \
  -fill 'rgba(255,255,255,0.45)' -draw "circle 380,220 380,330" \
  -fill 'rgba(200,90,140,0.25)' -draw "circle 110,760 110,900"

echo "pictures written under $content"
