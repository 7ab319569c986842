# Shared settings for every target of our own: strict warnings, Qt's safety
# switches and the developer-build flag.
function(zel_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror=return-type)
  if(ZEL_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_CONTEXTLESS_CONNECT
    $<$<CONFIG:Debug>:ZEL_DEV_BUILD=1>)
endfunction()

# A module the game loads at run time (src/media, src/net): our settings, only
# its entry function exported, and no undefined name left at link time, so it
# cannot come to lean on a symbol of the program that loads it. Under the
# sanitizers the runtime's names are left to the program.
function(zel_module_settings target)
  zel_target_settings(${target})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT ZEL_SANITIZE)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

# With ZEL_PRECOMPILE_HEADERS, the Qt headers that most of a target's files
# include, in one precompiled header per target. Which set a target gets
# follows the Qt modules it links.
set(ZEL_PCH_CORE <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer> <functional> <memory> <optional> <vector>)
set(ZEL_PCH_WIDGETS <QEvent> <QHBoxLayout> <QLabel> <QPainter> <QPainterPath> <QPushButton> <QVBoxLayout> <QWidget>)
set(ZEL_PCH_TESTS <gtest/gtest.h> <QSignalSpy> <QTemporaryDir> <QTest> ${CMAKE_SOURCE_DIR}/tests/support/qt_print.h)
function(zel_precompile_headers target)
  cmake_parse_arguments(ARG "WIDGETS;TESTS" "" "" ${ARGN})
  if(NOT ZEL_PRECOMPILE_HEADERS)
    return()
  endif()
  set(headers ${ZEL_PCH_CORE})
  if(ARG_WIDGETS)
    list(APPEND headers ${ZEL_PCH_WIDGETS})
  endif()
  if(ARG_TESTS)
    list(APPEND headers ${ZEL_PCH_TESTS})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Writes `content` to `file` unless it holds exactly that already, so what
# depends on the file sees a change only when there is one. `changed_var` says
# whether it was written.
function(zel_write_if_changed file content changed_var)
  set(previous "")
  set(changed FALSE)
  if(EXISTS ${file})
    file(READ ${file} previous)
  endif()
  if(NOT EXISTS ${file} OR NOT previous STREQUAL content)
    file(WRITE ${file} "${content}")
    set(changed TRUE)
  endif()
  set(${changed_var} ${changed} PARENT_SCOPE)
endfunction()

# A library made of every source below its folder; new files join it without
# touching any CMake file. EXCLUDE names files (relative to the folder) that a
# smaller library of their own builds instead.
function(zel_add_library target)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources)
    add_library(${target} STATIC)
    target_sources(${target} PRIVATE ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
    zel_target_settings(${target})
    # AUTOMOC reruns only when a file it already knows changes, so a header
    # that joins through the glob would never get its moc. CMake (3.25) offers
    # no supported way to make the moc step depend on a file of ours: under
    # Ninja, AUTOGEN_TARGET_DEPENDS files become order-only inputs, which
    # never rerun it (tried with a new Q_OBJECT header: it failed to link).
    # So when the list of files differs from the last configure, drop moc's
    # stamp to force a rescan.
    string(REPLACE ";" "\n" source_list "${sources}")
    set(source_list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    zel_write_if_changed(${source_list_file} "${source_list}" list_changed)
    if(list_changed)
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
  else()
    # A layer that has no code yet still links, so the layers above it build.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
  endif()
endfunction()
