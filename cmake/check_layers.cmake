# Fails when a source file includes a header of a layer it may not use, so
# the layers hold at build time rather than by convention:
#   cmake -DSRC=skarvelin -P cmake/check_layers.cmake
# Each layer lists the folders whose headers it may include, always by a
# path that starts with the folder ("core/models.hpp"); the core may include,
# besides its own, only the standard library, PCRE2 and ICU.

# layer | folders it may include
set(ALLOWED_core "core")
set(ALLOWED_infra "core;infra")
set(ALLOWED_container "core;infra;container")
set(ALLOWED_cli "core;infra;container;cli")
set(ALLOWED_launch "core;infra;container;cli;launch;ui")
set(ALLOWED_app "core;app")
set(ALLOWED_ui "core;infra;container;app;ui")
set(LAYERS core infra container cli launch app ui)

# Inside infra, the package families stand apart: Office and OpenDocument/EPUB
# share only what lies below them in packages/.
# infra folder | infra folders it may not include
set(APART_packages "ooxml;ocf")
set(APART_ooxml "ocf")
set(APART_ocf "ooxml")

get_filename_component(SRC "${SRC}" ABSOLUTE)
set(problems "")
foreach(layer ${LAYERS})
  file(GLOB_RECURSE files "${SRC}/${layer}/*.cpp" "${SRC}/${layer}/*.hpp")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      if(line MATCHES "#[ \t]*include[ \t]*\"([^/\"]+)/")
        list(FIND ALLOWED_${layer} "${CMAKE_MATCH_1}" at)
        if(at EQUAL -1)
          list(APPEND problems "${file}: ${layer} inclui ${CMAKE_MATCH_1}/")
        endif()
        if(layer STREQUAL "infra" AND line MATCHES "#[ \t]*include[ \t]*\"infra/([^/\"]+)/")
          set(target "${CMAKE_MATCH_1}")
          file(RELATIVE_PATH inside "${SRC}/infra" "${file}")
          string(REGEX REPLACE "/.*" "" family "${inside}")
          if(DEFINED APART_${family})
            list(FIND APART_${family} "${target}" apart)
            if(NOT apart EQUAL -1)
              list(APPEND problems "${file}: infra/${family} inclui infra/${target}/")
            endif()
          endif()
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*)\"")
        # A quoted header without its folder ("zip.h") escapes the table.
        list(APPEND problems "${file}: ${layer} inclui \"${CMAKE_MATCH_1}\" sem a pasta")
      elseif(layer STREQUAL "core" AND line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header "${CMAKE_MATCH_1}")
        if(NOT header MATCHES "^[a-z_]+$" AND NOT header STREQUAL "pcre2.h" AND NOT header MATCHES "^unicode/")
          list(APPEND problems "${file}: o núcleo inclui <${header}>")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "Inclusões fora das camadas permitidas:\n${text}")
endif()
