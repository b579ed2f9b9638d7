#!/usr/bin/env bash
# Draws every picture of the pages (data/images/) and of the windows (resources/pictures/).
# The pictures are committed; run this only to change them, then look at the results.
#
# Needs ImageMagick 6 with its pango coder (Debian: imagemagick libmagickcore-6.q16-6-extra), which
# shapes Persian text right to left, and fonts-noto-core for Noto Sans and Noto Sans Arabic; the
# project's installer adds what is missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" imagemagick libmagickcore-6.q16-6-extra
pages=$root/data/images
windows=$root/resources/pictures
mkdir -p "$pages" "$windows"

IM=${IM:-convert}
command -v "$IM" >/dev/null || { echo "make-pictures: ImageMagick's convert is missing" >&2; exit 1; }
if ! "$IM" -list format 2>/dev/null | grep -i "^ *PANGO" >/dev/null; then
    echo "make-pictures: ImageMagick has no pango coder (Debian: libmagickcore-6.q16-6-extra)" >&2
    exit 1
fi
fc-list | grep NotoSansArabic-Regular >/dev/null ||
    { echo "make-pictures: Noto Sans Arabic is missing (Debian: fonts-noto-core)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The page colours.
light='#DCE9F0'
mid='#4F8EB6'
dark='#296488'
green='#449e45'
sky='#82B6D7'

im() { "$IM" "$@"; }

# Same output for the same input: no dates or tool comments in the files.
# Each takes the arguments of convert; the last one is the file to write.
jpg() { im "${@:1:$#-1}" -strip -quality 92 -sampling-factor 1x1 "${@: -1}"; }
gif() { im "${@:1:$#-1}" -strip "${@: -1}"; }
png() { im "${@:1:$#-1}" -strip -define png:exclude-chunks=date,time "${@: -1}"; }

# text OUT PANGO-MARKUP: the text, shaped by pango, cropped to its ink, on transparent.
text() {
    im -background none -density 72 "pango:$2" -trim +repage "$1"
}

# vgrad W H TOP BOTTOM OUT: a vertical gradient.
vgrad() { im -size "$1x$2" "gradient:$3-$4" "$5"; }

# ---------------------------------------------------------------------------------------------
# Pictures of the pages.

# Menu column: 156 px wide, like the menu items. The header carries the column's title.
vgrad 156 34 "$mid" "$dark" "$work/mh.png"
text "$work/mh-text.png" "<span font='Noto Sans Arabic Bold 13' foreground='white'>موضوعات</span>"
im "$work/mh.png" -fill "$green" -draw "rectangle 0,31 155,33" \
    "$work/mh-text.png" -gravity east -geometry +12-1 -composite "$work/mh2.png"
im -size 156x34 xc:white \( "$work/mh2.png" -alpha set \
    \( -size 156x34 xc:none -fill white -draw "roundrectangle 0,0 155,45 7,7" \) \
    -compose DstIn -composite \) -compose Over -composite "$work/mh3.png"
jpg "$work/mh3.png" "$pages/menu_header.jpg"

im -size 156x12 xc:white \
    \( -size 156x12 gradient:"$light"-"$sky" \) \
    \( -size 156x12 xc:none -fill white -draw "roundrectangle 0,-10 155,11 6,6" \) \
    \( -clone 1 -clone 2 -alpha set -compose DstIn -composite \) \
    -delete 1,2 -compose Over -composite \
    -fill "$dark" -draw "rectangle 0,0 155,1" "$work/mf.png"
jpg "$work/mf.png" "$pages/menu_footer.jpg"

# Menu items, 156 x 28: calm light blue, a hairline below; the hovered one lighter with an accent
# bar on the right, where right-to-left text starts.
vgrad 156 28 '#EAF2F7' "$light" "$work/mb.png"
im "$work/mb.png" -fill '#C3D8E5' -draw "rectangle 0,27 155,27" \
    -fill '#F7FBFD' -draw "rectangle 0,0 155,0" "$work/mb2.png"
jpg "$work/mb2.png" "$pages/menu_bg.jpg"

vgrad 156 28 '#FFFFFF' '#E4F0F6' "$work/mo.png"
im "$work/mo.png" -fill '#C3D8E5' -draw "rectangle 0,27 155,27" \
    -fill "$mid" -draw "rectangle 154,0 155,26" -fill "$green" -draw "rectangle 153,0 153,26" \
    "$work/mo2.png"
jpg "$work/mo2.png" "$pages/menu-over.jpg"

# Submenu arrow, pointing left: the submenus open to the left.
im -size 28x36 xc:none -fill "$dark" -draw "polygon 22,4 6,18 22,32" -resize 7x9 "$work/arrow.png"
gif "$work/arrow.png" -channel A -threshold 40% +channel "$pages/arrow.gif"

# Alphabet cell, 22 x 20: a soft tile under each letter.
im -size 88x80 xc:white \
    \( -size 80x72 gradient:'#F4F9FB'-"$light" \) -geometry +4+4 -composite \
    -fill none -stroke '#A9C8DB' -strokewidth 4 -draw "roundrectangle 4,4 83,75 14,14" \
    -resize 22x20! "$work/abcd.png"
jpg "$work/abcd.png" "$pages/abcd.jpg"

# Title bar of the content, 32 px high: right end, middle tile (repeats), left end. Its green edge
# meets the green side lines of the content box below it.
vgrad 10 32 '#F4F9FB' '#CFE2EE' "$work/cb.png"
im "$work/cb.png" -fill "$green" -draw "rectangle 0,0 9,0" -fill "$mid" -draw "rectangle 0,31 9,31" \
    "$work/cb2.png"
jpg "$work/cb2.png" "$pages/center-back.jpg"

# The ends are cut from one rounded bar drawn 4x and scaled down, for smooth corners.
im -size 80x128 xc:white \
    \( -size 80x128 gradient:'#F4F9FB'-'#CFE2EE' \
       \( -size 80x128 xc:none -fill white -draw "roundrectangle 0,0 79,160 28,28" \) \
       -alpha set -compose DstIn -composite \) -compose Over -composite \
    -fill none -stroke "$green" -strokewidth 4 -draw "roundrectangle 2,2 77,170 26,26" \
    -stroke none -fill "$mid" -draw "rectangle 0,124 79,127" "$work/bar.png"
end_piece() { # OUT X
    im "$work/bar.png" -crop "40x128+$2+0" +repage -resize 10x32! "$1"
}
end_piece "$work/cr.png" 40
end_piece "$work/cl.png" 0
jpg "$work/cr.png" "$pages/center-right.jpg"
jpg "$work/cl.png" "$pages/center-left.jpg"

# Footer of the content box, 16 x 23: the green side lines turn into the bottom line, which the
# footer's middle cell draws along its bottom edge. That row is as high as one line of the
# table's text (16 px in the pages' quirks mode: 22 px of line) and the 1 px border; a picture of
# the same height keeps both lines on the row's last pixel.
foot_piece() { # OUT SIDE(left|right)
    im -size 128x92 xc:white -fill none -stroke "$green" -strokewidth 4 \
        -draw "roundrectangle 2,-80 125,90 28,28" "$work/foot.png"
    if [ "$2" = left ]; then
        im "$work/foot.png" -crop 64x92+0+0 +repage -resize 16x23! "$1"
    else
        im "$work/foot.png" -crop 64x92+64+0 +repage -resize 16x23! "$1"
    fi
}
foot_piece "$work/fl.png" left
foot_piece "$work/fr.png" right
jpg "$work/fl.png" "$pages/footer_left.jpg"
jpg "$work/fr.png" "$pages/footer_right.jpg"

# Folder in front of each subject, 16 x 16.
im -size 64x64 xc:none \
    -fill "$mid" -draw "roundrectangle 4,10 28,22 4,4" \
    -fill "$mid" -draw "roundrectangle 4,16 60,56 5,5" \
    -fill "$sky" -draw "roundrectangle 4,24 60,56 5,5" \
    -fill '#EAF2F7' -draw "rectangle 10,30 54,32" \
    -resize 16x16 "$work/folder.png"
gif "$work/folder.png" -channel A -threshold 45% +channel "$pages/folder.gif"

# Breadcrumb separator, pointing left like the reading direction.
im -size 32x40 xc:none -fill none -stroke "$green" -strokewidth 6 \
    -draw "polyline 22,6 10,20 22,34" -resize 8x10 "$work/sep.png"
gif "$work/sep.png" -channel A -threshold 35% +channel "$pages/sep.gif"

# ---------------------------------------------------------------------------------------------
# The program icon, 256 x 256: a question bubble and an answer bubble.
icon() { # OUT SIZE
    local s=1024
    text "$work/qmark.png" "<span font='Noto Sans Arabic Bold 640' foreground='$dark'>؟</span>"
    im -size ${s}x${s} xc:none \
        \( -size ${s}x${s} gradient:"$mid"-"$dark" \
           \( -size ${s}x${s} xc:none -fill white -draw "roundrectangle 24,24 999,999 190,190" \) \
           -alpha set -compose DstIn -composite \) -compose Over -composite \
        -fill white -draw "roundrectangle 300,150 900,560 110,110" \
        -draw "polygon 760,540 860,700 620,555" \
        -fill "$green" -draw "roundrectangle 124,520 640,860 100,100" \
        -draw "polygon 230,840 150,960 360,855" \
        -fill white -draw "circle 270,690 270,726" -draw "circle 382,690 382,726" \
        -draw "circle 494,690 494,726" \
        \( "$work/qmark.png" -resize x300 \) -gravity center -geometry +88-162 -composite \
        -resize "$2x$2" "$1"
}
icon "$work/icon.png" 256
png "$work/icon.png" "$windows/zarvel.png"

# ---------------------------------------------------------------------------------------------
# The main window's frame, 905 x 756, and its buttons; drawn once at their size and once at
# twice it ("NAME@2x.jpg", for screens of high density). The places of the controls are drawn at
# their exact rectangles, on plain light panels.

# sc TEXT: every whole number in the text times the scale $S (sizes, points, offsets).
sc() { python3 -c 'import re, sys; print(re.sub(r"\d+", lambda m: str(int(m.group()) * int(sys.argv[2])), sys.argv[1]))' "$1" "$S"; }

# window_pictures SCALE SUFFIX
window_pictures() {
S=$1
local x=$2
local W=905 H=756
im -background none -density $((72 * S)) \
    "pango:<span font='Noto Sans Bold 30' foreground='white'>Zarvel</span>" -trim +repage \
    "$work/name.png"
im -background none -density $((72 * S)) \
    "pango:<span font='Noto Sans Arabic 15' foreground='#EAF3F8'>گنجینه پرسش و پاسخ</span>" \
    -trim +repage "$work/tag.png"
im -background none -density $((72 * S)) \
    "pango:<span font='Noto Sans Arabic 10' foreground='#EAF3F8'>Zarvel  •  گنجینه پرسش و پاسخ</span>" \
    -trim +repage "$work/foot-text.png"
icon "$work/icon64.png" $((64 * S))

vgrad $((W * S)) $((98 * S)) "$mid" "$sky" "$work/banner.png"
vgrad $((W * S)) $((110 * S)) '#F7FBFD' "$light" "$work/lightband.png"
vgrad $((W * S)) $((43 * S)) "$mid" "$dark" "$work/footer.png"

im -size $((W * S))x$((H * S)) xc:'#EEF5F9' \
    "$work/banner.png" -geometry +0+0 -composite \
    -fill 'rgba(255,255,255,0.10)' -draw "$(sc 'circle 120,20 120,110')" \
    -draw "$(sc 'circle 330,90 330,150')" \
    -fill 'rgba(255,255,255,0.07)' -draw "$(sc 'circle 520,10 520,70')" \
    -fill "$green" -draw "rectangle 0,$((96 * S)) $((W * S - 1)),$((98 * S - 1))" \
    "$work/lightband.png" -geometry "$(sc +0+98)" -composite \
    "$work/icon64.png" -geometry "$(sc +826+14)" -composite \
    "$work/name.png" -gravity northeast -geometry "$(sc +92+16)" -composite \
    "$work/tag.png" -gravity northeast -geometry "$(sc +92+60)" -composite \
    -gravity northwest \
    -fill white -stroke "$sky" -strokewidth $S \
    -draw "$(sc 'roundrectangle 512,118 708,197 9,9')" \
    -draw "$(sc 'roundrectangle 786,110 857,162 9,9')" \
    -draw "roundrectangle $((-10 * S)),$((148 * S)) $((50 * S)),$((192 * S)) $((9 * S)),$((9 * S))" \
    -fill white -stroke "$mid" \
    -draw "$(sc 'rectangle 524,128 695,148')" \
    -draw "$(sc 'rectangle 545,150 695,171')" \
    -fill white -stroke "#A9C8DB" -draw "$(sc 'rectangle 683,172 695,188')" \
    -stroke none \
    -fill none -stroke "$mid" -draw "$(sc 'rectangle 1,207 901,713')" \
    -stroke none \
    "$work/footer.png" -geometry "$(sc +0+713)" -composite \
    -fill "$green" -draw "rectangle 0,$((713 * S)) $((W * S - 1)),$((715 * S - 1))" \
    "$work/foot-text.png" -gravity south -geometry "$(sc +0+13)" -composite \
    "$work/frame.png"
jpg "$work/frame.png" "$windows/frame$x.jpg"

# Buttons: cut from the frame where they sit, so they blend with it, and an icon drawn over.
# button NAME X Y W H: the icon in $work/NAME-icon.png (drawn 4x, transparent) goes on the cut.
button() {
    im "$work/frame.png" -crop "$(sc "$4x$5+$2+$3")" +repage \
        \( "$work/$1-icon.png" -resize "$(sc "$4x$5")" \) -gravity center -composite "$work/$1.png"
    jpg "$work/$1.png" "$windows/$1$x.jpg"
}
# Exit: a power sign in a dark blue disc.
im -size 100x104 xc:none -fill "$dark" -draw "circle 50,52 50,6" \
    -fill none -stroke white -strokewidth 9 -draw "arc 27,29 73,75 -50,230" \
    -draw "line 50,22 50,52" "$work/exit-icon.png"
button exit 824 129 25 26

# Home: a house in a green disc.
im -size 100x104 xc:none -fill "$green" -draw "circle 50,52 50,6" \
    -fill white -draw "polygon 50,24 80,50 72,50 72,78 28,78 28,50 20,50" \
    -fill "$green" -draw "rectangle 44,58 56,78" "$work/home-icon.png"
button home 794 118 25 26

# Search: a magnifier on a blue tile.
im -size 76x72 xc:none -fill "$mid" -draw "roundrectangle 2,2 73,69 14,14" \
    -fill none -stroke white -strokewidth 7 -draw "circle 32,30 32,14" \
    -strokewidth 9 -draw "line 44,42 58,56" "$work/search-icon.png"
button search 523 152 19 18

# Back and forward: arrows in blue discs.
im -size 80x88 xc:none -fill "$mid" -draw "circle 40,44 40,6" \
    -fill white -draw "polygon 18,44 40,24 40,36 62,36 62,52 40,52 40,64" "$work/back-icon.png"
button back 2 156 20 22
im -size 80x80 xc:none -fill "$mid" -draw "circle 40,40 40,4" \
    -fill white -draw "polygon 62,40 40,20 40,32 18,32 18,48 40,48 40,60" "$work/forward-icon.png"
button forward 24 165 20 20
}
window_pictures 1 ""
window_pictures 2 "@2x"

# ---------------------------------------------------------------------------------------------
# Splash, 571 x 492.
icon "$work/icon128.png" 128
text "$work/s-name.png" "<span font='Noto Sans Bold 46' foreground='$dark'>Zarvel</span>"
text "$work/s-tag.png" "<span font='Noto Sans Arabic Bold 24' foreground='$green'>گنجینه پرسش و پاسخ</span>"
text "$work/s-wait.png" "<span font='Noto Sans Arabic 13' foreground='$mid'>در حال آماده‌سازی…</span>"
vgrad 571 492 '#FFFFFF' "$light" "$work/splash-bg.png"
im "$work/splash-bg.png" \
    -fill "$mid" -draw "rectangle 0,0 570,9" -fill "$green" -draw "rectangle 0,10 570,12" \
    -fill 'rgba(79,142,182,0.08)' -draw "circle 500,430 500,300" -draw "circle 60,460 60,400" \
    "$work/icon128.png" -gravity north -geometry +0+62 -composite \
    "$work/s-name.png" -gravity north -geometry +0+214 -composite \
    "$work/s-tag.png" -gravity north -geometry +0+296 -composite \
    "$work/s-wait.png" -gravity south -geometry +0+42 -composite \
    -gravity northwest -fill none -stroke "$mid" -draw "rectangle 0,0 570,491" \
    "$work/splash.png"
jpg "$work/splash.png" "$windows/splash.jpg"

echo "make-pictures: wrote the pictures in $pages and $windows" >&2
