# Installs the build into a temporary prefix and starts the installed game
# offscreen, with no --asset-root and no ZEL_ASSET_ROOT, to its start screen.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P install_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
file(MAKE_DIRECTORY "${WORK_DIR}/user" "${WORK_DIR}/downloads")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

foreach(file bin/zel-phone bin/zel-dialogue bin/zel-po
             share/zel-phone/content/assets/config/update_check.json
             share/zel-phone/content/assets/dialogue
             share/zel-phone/content/assets/localization_export
             share/applications/zel-phone.desktop
             share/icons/hicolor/256x256/apps/zel-phone.png)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "missing from the install: ${file}")
  endif()
endforeach()
file(STRINGS "${prefix}/share/applications/zel-phone.desktop" desktop)
foreach(line "Exec=zel-phone" "Icon=zel-phone" "Type=Application")
  if(NOT line IN_LIST desktop)
    message(FATAL_ERROR "the menu entry lacks ${line}")
  endif()
endforeach()

# The archive libraries come with the backup module, loaded with the first
# backup: linked into the game they would load, and cost, before its first frame.
execute_process(COMMAND ldd "${prefix}/bin/zel-phone" RESULT_VARIABLE result OUTPUT_VARIABLE libraries
                ERROR_VARIABLE libraries)
if(NOT result EQUAL 0 OR NOT libraries MATCHES "libQt6Core")
  message(FATAL_ERROR "ldd zel-phone failed (${result}):\n${libraries}")
endif()
if(libraries MATCHES "libzip|libcrypto")
  message(FATAL_ERROR "the game links the archive libraries itself:\n${libraries}")
endif()

# Starts the installed game to its first frame as a player's desktop would,
# with none of the build's variables set; `log` gets what it printed.
function(run_installed_game what)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=ZEL_ASSET_ROOT --unset=ZEL_USER_DATA --unset=ZEL_UPDATE_HOSTS
            QT_QPA_PLATFORM=offscreen
            "${prefix}/bin/zel-phone" --user-data-dir "${WORK_DIR}/user" --downloads-dir "${WORK_DIR}/downloads"
            --quit-after-first-frame
    WORKING_DIRECTORY "${WORK_DIR}"
    TIMEOUT 90
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}\n${errors}")
  endif()
  set(log "${output}\n${errors}" PARENT_SCOPE)
endfunction()

function(expect_logged what)
  foreach(expected ${ARGN})
    string(FIND "${log}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what} did not log \"${expected}\":\n${log}")
    endif()
  endforeach()
endfunction()

run_installed_game("the installed game")
file(REAL_PATH "${prefix}/share/zel-phone/content" content)
file(REAL_PATH "${prefix}" real_prefix)
# The media module loads with the first clip, the network module with the
# first update check, the backup module with the first backup; the installed
# game must find the installed ones, not the build tree's.
expect_logged("the installed game" "assets from ${content}" "INFO: save version OK" "INFO: start-up done"
              "INFO: first frame painted" "INFO: media module at ${real_prefix}/"
              "INFO: network module at ${real_prefix}/" "INFO: backup module at ${real_prefix}/")

# Without its modules the game still starts, and the log says what is missing.
foreach(name media net archive)
  file(GLOB_RECURSE module "${prefix}/*/libzel-${name}.so")
  if(NOT module)
    message(FATAL_ERROR "the ${name} module is missing from the install")
  endif()
  file(REMOVE ${module})
endforeach()
run_installed_game("the installed game without its modules")
expect_logged("the installed game without its modules" "INFO: first frame painted"
              "ERROR: the media module ${real_prefix}/" "ERROR: the network module ${real_prefix}/"
              "ERROR: the backup module ${real_prefix}/")
