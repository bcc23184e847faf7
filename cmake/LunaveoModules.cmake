# Helpers that keep each folder's CMakeLists.txt to a line or two.
#
#   lunaveo_module(DEPS ...)              library of the folder's *.cpp, named after its path
#   lunaveo_tests(DEPS ...)               one GoogleTest executable of the folder's *_test.cpp
#   lunaveo_bench(NAME name DEPS ...)     one Google Benchmark executable of the folder's *.cpp
#
# A module's target name is its path below the source root with "/" turned into "_"
# (engine/core -> engine_core, client/net/wire -> client_net_wire). Headers are included
# from the source root: #include "engine/core/game_object.h".

include_guard(GLOBAL)

function(lunaveo_add_folders)
  foreach(top IN LISTS ARGN)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${top}/*/CMakeLists.txt"
         "${PROJECT_SOURCE_DIR}/${top}/CMakeLists.txt")
    list(SORT lists)
    foreach(list_file IN LISTS lists)
      get_filename_component(dir "${list_file}" DIRECTORY)
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
      add_subdirectory("${dir}" "${PROJECT_BINARY_DIR}/${rel}")
    endforeach()
  endforeach()
endfunction()

function(lunaveo_target_name out_var)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" name "${rel}")
  set(${out_var} "${name}" PARENT_SCOPE)
endfunction()

function(lunaveo_module)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  lunaveo_target_name(name)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set(LUNAVEO_MODULE_TARGET ${name} PARENT_SCOPE)
endfunction()

function(lunaveo_tests)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  lunaveo_target_name(name)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  list(APPEND sources ${ARG_SOURCES})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  # Discovery at test time keeps the build from running every test binary. Parameterised
  # cases are named by their suite's name generator, never by the bytes of their value.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "LUNAVEO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

function(lunaveo_bench)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${ARG_NAME} ${sources})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_include_directories(${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()
