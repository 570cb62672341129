# lmv_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [TIMEOUT <s>])
#
# One QtTest program per subject. Each program runs in a folder of its own
# (build/tests/<name>/), so the logs/ and products/ folders it finds beside
# its executable, its settings store and its per-user data folder belong to
# it alone.
function(lmv_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt5::Test)
  if(TARGET lmvtestsupport)
    target_link_libraries(${name} PRIVATE lmvtestsupport)
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${dir})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${dir}/config;XDG_DATA_HOME=${dir}/data;LMV_SIM=$<TARGET_FILE:lmv-sim>"
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT})
endfunction()
