# Installs the build into a scratch prefix and checks the layout: the binary
# under bin/, the manual page under share/man/man8/, the shell completions
# where zsh and bash-completion look for them, and that the installed binary
# runs.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(path bin/divuroz share/man/man8/divuroz.8 share/zsh/site-functions/_divuroz
             share/bash-completion/completions/divuroz)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/divuroz" genkey RESULT_VARIABLE status OUTPUT_VARIABLE key)
string(LENGTH "${key}" length)
if(NOT status EQUAL 0 OR NOT length EQUAL 45)
  message(FATAL_ERROR "installed binary: status ${status}, output '${key}'")
endif()
file(REMOVE_RECURSE "${PREFIX}")
