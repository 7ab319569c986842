# The game ships a default font, fonts for the languages it cannot show
# (Japanese, Chinese) and a colour emoji font that every language falls back
# to. They come from
# Debian font packages (scripts/install-deps.sh) and are copied into the
# packaged content at configure time rather than kept in the repository.
set(ZEL_FONT_DIR "${ZEL_SOURCE_ASSET_ROOT}/assets/fonts")

# name in the packaged content ; where the Debian package puts it
set(ZEL_PACKAGED_FONTS
  "DejaVuSans.ttf|/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "ipaexg.ttf|/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf"
  "wqy-microhei.ttc|/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
  "NotoColorEmoji.ttf|/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
)

# DejaVu Sans draws a few emoji (the smileys) itself, in black and white,
# while every other emoji falls back to the colour font: one chat would show
# both kinds side by side. The packaged copy leaves those glyphs out.
set(ZEL_FONT_WITHOUT_EMOJI "DejaVuSans.ttf")
set(ZEL_EMOJI_RANGES "U+0000-1EFFF,U+1FB00-10FFFF")
# The cut-down copy gets a family of its own, so the font matcher never takes
# the system's full copy of the same family in its place.
set(ZEL_STRIPPED_FONT_FAMILY "ZEL Phone Sans")
find_program(ZEL_PYFTSUBSET pyftsubset)
# Debian's interpreter, which has Debian's fontTools (a python3 of a version
# manager earlier on PATH may not).
find_program(ZEL_FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ZEL_FONT_PYTHON)
  find_program(ZEL_FONT_PYTHON python3)
endif()

file(MAKE_DIRECTORY "${ZEL_FONT_DIR}")
foreach(entry IN LISTS ZEL_PACKAGED_FONTS)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 packaged_name)
  list(GET parts 1 system_file)
  if(EXISTS "${system_file}" AND packaged_name IN_LIST ZEL_FONT_WITHOUT_EMOJI AND ZEL_PYFTSUBSET)
    set(packaged "${ZEL_FONT_DIR}/${packaged_name}")
    # A copy of the same size as the system's is one made unchanged (before
    # pyftsubset was installed): strip it now.
    set(copied_whole FALSE)
    if(EXISTS "${packaged}")
      file(SIZE "${packaged}" packaged_size)
      file(SIZE "${system_file}" system_size)
      if(packaged_size EQUAL system_size)
        set(copied_whole TRUE)
      endif()
    endif()
    if(NOT EXISTS "${packaged}" OR copied_whole OR "${system_file}" IS_NEWER_THAN "${packaged}" OR
       "${CMAKE_CURRENT_LIST_DIR}/rename_font_family.py" IS_NEWER_THAN "${packaged}")
      execute_process(
        COMMAND "${ZEL_PYFTSUBSET}" "${system_file}" "--unicodes=${ZEL_EMOJI_RANGES}" "--output-file=${packaged}"
                --layout-features=* --glyph-names --notdef-outline --name-IDs=* --name-languages=* --legacy-kern
        RESULT_VARIABLE subset_result ERROR_VARIABLE subset_error)
      if(subset_result EQUAL 0)
        execute_process(
          COMMAND "${ZEL_FONT_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/rename_font_family.py" "${packaged}" "${ZEL_STRIPPED_FONT_FAMILY}"
          RESULT_VARIABLE rename_result ERROR_VARIABLE rename_error)
        if(NOT rename_result EQUAL 0)
          message(WARNING "Could not rename the family of ${packaged}: ${rename_error}")
        endif()
      else()
        message(WARNING "Could not take the emoji out of ${system_file}: ${subset_error}")
        configure_file("${system_file}" "${packaged}" COPYONLY)
      endif()
    endif()
  elseif(EXISTS "${system_file}")
    if(packaged_name IN_LIST ZEL_FONT_WITHOUT_EMOJI)
      message(WARNING "pyftsubset is missing (run scripts/install-deps.sh); ${packaged_name} keeps its own emoji")
    endif()
    # Re-run on every configure so an updated package reaches the content.
    configure_file("${system_file}" "${ZEL_FONT_DIR}/${packaged_name}" COPYONLY)
  else()
    message(WARNING "Font ${system_file} is missing (run scripts/install-deps.sh); "
                    "the game falls back to the system's fonts")
  endif()
endforeach()
