# The game ships a default font and fonts for the languages it cannot show
# (Japanese, Chinese). They come from
# Debian font packages (scripts/install-deps.sh) and are copied into the
# packaged content at configure time rather than kept in the repository.
set(ZEL_FONT_DIR "${ZEL_SOURCE_ASSET_ROOT}/assets/fonts")

# name in the packaged content ; where the Debian package puts it
set(ZEL_PACKAGED_FONTS
  "DejaVuSans.ttf|/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "ipaexg.ttf|/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf"
  "wqy-microhei.ttc|/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
)

file(MAKE_DIRECTORY "${ZEL_FONT_DIR}")
foreach(entry IN LISTS ZEL_PACKAGED_FONTS)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 packaged_name)
  list(GET parts 1 system_file)
  if(EXISTS "${system_file}")
    # Re-run on every configure so an updated package reaches the content.
    configure_file("${system_file}" "${ZEL_FONT_DIR}/${packaged_name}" COPYONLY)
  else()
    message(WARNING "Font ${system_file} is missing (run scripts/install-deps.sh); "
                    "the game falls back to the system's fonts")
  endif()
endforeach()
