# The layer check accepts the tree as it is and refuses a core file that
# includes an adapter's header or an outside library's:
#   cmake -DSRC=skarvelin -DCHECK=cmake/check_layers.cmake -DSCRATCH=DIR -P this file
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${SRC} -P ${CHECK} RESULT_VARIABLE real ERROR_VARIABLE real_err)
if(NOT real EQUAL 0)
  message(FATAL_ERROR "a árvore real foi recusada:\n${real_err}")
endif()
foreach(bad "#include \"infra/packages/zip_archive.hpp\"" "#include <QString>" "#include <qpdf/QPDF.hh>"
            "#include \"zip.h\"")
  file(REMOVE_RECURSE ${SCRATCH})
  file(WRITE ${SCRATCH}/core/modelo.hpp "#pragma once\n#include <string>\n${bad}\n")
  file(WRITE ${SCRATCH}/infra/adaptador.cpp "#include \"core/modelo.hpp\"\n#include <zip.h>\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${SCRATCH} -P ${CHECK} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT err MATCHES "modelo.hpp")
    message(FATAL_ERROR "não recusou: ${bad}\n${err}")
  endif()
  if(err MATCHES "adaptador.cpp")
    message(FATAL_ERROR "recusou um adaptador que usa sua biblioteca:\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
