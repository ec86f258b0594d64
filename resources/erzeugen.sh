#!/usr/bin/env bash
# Draws the program's own pictures once; the results are committed beside this script.
#   emblem.gif          the institution's emblem, 64 x 64 grey-scale
#   korvelin-NN.png     the window icon at 64, 48, 32, 24 and 16 pixels
#   korvelin.ico        the same five images as one Windows icon
# Needs ImageMagick (tools/pakete.sh imagemagick).
set -eu
cd "$(dirname "$0")"
../tools/pakete.sh imagemagick

# Emblem: a grey disc with a double ring and a bold serif "S" for Selvarin.
convert -size 64x64 xc:white \
    -fill '#5a5a5a' -stroke none -draw 'circle 32,32 32,2' \
    -fill none -stroke white -strokewidth 2 -draw 'circle 32,32 32,6' \
    -fill none -stroke '#c8c8c8' -strokewidth 1 -draw 'circle 32,32 32,9' \
    -stroke none -fill white -font Liberation-Serif-Bold -pointsize 34 \
    -gravity center -annotate +0+1 'S' \
    -fill '#c8c8c8' -draw 'rectangle 20,50 44,51' \
    -colorspace Gray -type Grayscale -colors 32 -strip emblem.gif

# Icon: a dark key cap with the row of dots a participant sees while typing.
for n in 64 48 32 24 16; do
    convert -size 64x64 xc:'#1e3a5f' \
        -fill '#f2f2f2' -stroke none -draw 'roundrectangle 8,10 56,42 6,6' \
        -fill '#1e3a5f' -draw 'circle 18,26 18,21' -draw 'circle 32,26 32,21' -draw 'circle 46,26 46,21' \
        -fill '#f5b800' -draw 'rectangle 8,48 56,55' \
        -resize "${n}x${n}" -type TrueColor -strip "PNG24:korvelin-$n.png"
done
convert korvelin-16.png korvelin-24.png korvelin-32.png korvelin-48.png korvelin-64.png korvelin.ico
