# Compiles windows/resources.rc (version block, program icon, manifest) to a
# .res file with mingw-w64's windres, when that tool is installed.
#   KIVRO_WINDOWS_RES        path of the compiled .res
#   kivro_windows_res        target that builds it
include_guard(GLOBAL)

find_program(KIVRO_WINDRES NAMES x86_64-w64-mingw32-windres windres)

if(KIVRO_WINDRES)
  set(KIVRO_WINDOWS_RES ${CMAKE_BINARY_DIR}/windows/kivro_videoedit.res)
  set(_rc ${PROJECT_SOURCE_DIR}/windows/resources.rc)
  add_custom_command(
    OUTPUT ${KIVRO_WINDOWS_RES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
    COMMAND ${KIVRO_WINDRES} --language=0x0409
            -I ${PROJECT_SOURCE_DIR}/icons -I ${PROJECT_SOURCE_DIR}/windows
            -O res -i ${_rc} -o ${KIVRO_WINDOWS_RES}
    DEPENDS ${_rc}
            ${PROJECT_SOURCE_DIR}/windows/kivro_videoedit.manifest
            ${PROJECT_SOURCE_DIR}/icons/icon.ico
    COMMENT "Compiling the Windows resources"
    VERBATIM)
  add_custom_target(kivro_windows_res ALL DEPENDS ${KIVRO_WINDOWS_RES})
else()
  message(STATUS "windres not found: the Windows resources are not compiled")
endif()
