# cmake -DRSVG=... -DSVG=in.svg -DOUT=dir -DSIZES="WxH;WxH;..." -DMASTER=WxH -P rasterise_svg.cmake
# Writes OUT/WxH.png for each size and OUT/master.png, the image's shape filling each canvas.
file(MAKE_DIRECTORY "${OUT}")
foreach(size IN LISTS SIZES ITEMS "master:${MASTER}")
  if(size MATCHES "^master:(.*)$")
    set(name master)
    set(size "${CMAKE_MATCH_1}")
  else()
    set(name "${size}")
  endif()
  string(REPLACE "x" ";" wh "${size}")
  list(GET wh 0 w)
  list(GET wh 1 h)
  execute_process(COMMAND "${RSVG}" --width=${w} --height=${h} --format=png --output "${OUT}/${name}.png" "${SVG}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "rsvg-convert failed on ${SVG} at ${size}")
  endif()
endforeach()
