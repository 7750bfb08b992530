# cmake -DRSVG=<rsvg-convert> -DBRAND=<assets/brand> -DOUT=<folder> -P app_icon.cmake
#
# The program file's icon: the brand mark as the sidebar paints it (icon-front.svg over
# icon-back.svg, each in the mark's own colour) in PNG images at the sizes Windows shows it (small
# and large icons at the common display scales, 256 for Explorer's largest view), and OUT/app_icon.rc
# with one RT_ICON per image and the group IDI_ICON1 that lists them. Qt's Windows plugin gives
# its windows the icon of that name; Explorer shows the program file's first group.
set(sizes 16 20 24 32 48 64 256)
# The colours of BrandMark in src/ui/sidebar/sidebar.cpp: HSLA (0.6024775, 0.7184466, 0.40392157, 1)
# and (0.5125786, 0.8502674, 0.6333333, 0.89).
set(back_colour "#1d56b1")
set(front_colour "#52e5f1")
set(front_opacity "0.89")

# The brand images share one viewBox with the wordmark; the mark is its square at the left.
function(inner_svg file out_content out_viewbox)
  file(READ "${file}" svg)
  if(NOT svg MATCHES "<svg[^>]* viewBox=\"([^\"]*)\"[^>]*>(.*)</svg>")
    message(FATAL_ERROR "app_icon.cmake: no <svg viewBox> in ${file}")
  endif()
  set(${out_viewbox} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${out_content} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()
inner_svg("${BRAND}/icon-back.svg" back viewbox)
inner_svg("${BRAND}/icon-front.svg" front front_viewbox)
if(NOT viewbox STREQUAL front_viewbox)
  message(FATAL_ERROR "app_icon.cmake: the two brand images have different viewBoxes")
endif()
string(REGEX REPLACE "[ ,]+" ";" box "${viewbox}")
list(GET box 0 x)
list(GET box 1 y)
list(GET box 3 side)

# Each layer drawn in one colour through its shape's alpha, as the sidebar tints it.
set(region "filterUnits=\"userSpaceOnUse\" x=\"${x}\" y=\"${y}\" width=\"${side}\" height=\"${side}\"")
file(MAKE_DIRECTORY "${OUT}")
file(WRITE "${OUT}/app_icon.svg" "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"${x} ${y} ${side} ${side}\">
<filter id=\"back\" ${region}><feFlood flood-color=\"${back_colour}\"/><feComposite in2=\"SourceAlpha\" operator=\"in\"/></filter>
<filter id=\"front\" ${region}><feFlood flood-color=\"${front_colour}\" flood-opacity=\"${front_opacity}\"/><feComposite in2=\"SourceAlpha\" operator=\"in\"/></filter>
<g filter=\"url(#back)\">${back}</g>
<g filter=\"url(#front)\">${front}</g>
</svg>
")

# GRPICONDIRENTRY rows: width and height as one word (256 is written 0), colours and reserved,
# planes, bits per pixel, the image's bytes, its RT_ICON id. Windows reads PNG images in icons.
set(icons "")
set(group "")
set(id 1)
foreach(px IN LISTS sizes)
  set(png "${OUT}/icon-${px}.png")
  execute_process(COMMAND "${RSVG}" --width=${px} --height=${px} --format=png --output "${png}"
                          "${OUT}/app_icon.svg" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "app_icon.cmake: rsvg-convert failed at ${px} px")
  endif()
  file(SIZE "${png}" bytes)
  math(EXPR wh "(${px} % 256) | ((${px} % 256) << 8)")
  # By name alone: the resource compiler runs in OUT (see src/ui/CMakeLists.txt).
  string(APPEND icons "${id} 3 \"icon-${px}.png\"\n")
  string(APPEND group "  ${wh}, 0, 1, 32, ${bytes}L, ${id},\n")
  math(EXPR id "${id} + 1")
endforeach()
list(LENGTH sizes count)
string(REGEX REPLACE ",\n$" "\n" group "${group}")
file(WRITE "${OUT}/app_icon.rc" "${icons}IDI_ICON1 14\nBEGIN\n  0, 1, ${count},\n${group}END\n")
