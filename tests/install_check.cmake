# Installs the build into a fresh prefix, then checks that the programs, the desktop
# entry, the icon and the file types are in place, that desktop-file-validate accepts the
# entry without a word, and that the file types compile into a MIME database with their
# magic.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${out}")
endif()

foreach(file bin/vellumtide bin/vellumtide-cli share/applications/vellumtide.desktop
             share/icons/hicolor/scalable/apps/vellumtide.svg share/mime/packages/vellumtide.xml)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

set(entry ${PREFIX}/share/applications/vellumtide.desktop)
execute_process(COMMAND desktop-file-validate ${entry} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate refused the entry: ${out}")
endif()
file(READ ${entry} text)
foreach(needed "Exec=vellumtide %F" "Icon=vellumtide" "application/x-vellumtide-picture;"
               "application/x-vellumtide-events;" "image/openraster;")
  string(FIND "${text}" "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${needed}")
  endif()
endforeach()

# The prefix is named as a data folder, so that the tool has nothing to say but errors.
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${PREFIX}/share
                        update-mime-database ${PREFIX}/share/mime
                RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "update-mime-database refused the file types: ${out}")
endif()
foreach(type x-vellumtide-picture x-vellumtide-events)
  if(NOT EXISTS ${PREFIX}/share/mime/application/${type}.xml)
    message(FATAL_ERROR "no MIME type ${type} after update-mime-database")
  endif()
endforeach()
file(READ ${PREFIX}/share/mime/magic magic HEX)
# "WPB2" in hex.
string(FIND "${magic}" "57504232" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the picture's magic is missing from the MIME database")
endif()
file(REMOVE_RECURSE ${PREFIX})
