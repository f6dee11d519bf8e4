# The Windows resource script (version block, program icon, manifest), with
# the project version filled in, and its compiled .res when mingw-w64's
# windres is installed.
#   KIVRO_WINDOWS_RC         path of the generated resources.rc
#   KIVRO_WINDOWS_RES        path of the compiled .res (only with windres)
#   kivro_windows_res        target that builds it
include_guard(GLOBAL)

# FILEVERSION and PRODUCTVERSION take four numbers.
set(KIVRO_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(KIVRO_WINDOWS_RC ${CMAKE_BINARY_DIR}/windows/resources.rc)
configure_file(${PROJECT_SOURCE_DIR}/windows/resources.rc.in ${KIVRO_WINDOWS_RC} @ONLY)

find_program(KIVRO_WINDRES NAMES x86_64-w64-mingw32-windres windres)

if(KIVRO_WINDRES)
  set(KIVRO_WINDOWS_RES ${CMAKE_BINARY_DIR}/windows/kivro_videoedit.res)
  add_custom_command(
    OUTPUT ${KIVRO_WINDOWS_RES}
    COMMAND ${KIVRO_WINDRES} --language=0x0409
            -I ${PROJECT_SOURCE_DIR}/icons -I ${PROJECT_SOURCE_DIR}/windows
            -O res -i ${KIVRO_WINDOWS_RC} -o ${KIVRO_WINDOWS_RES}
    DEPENDS ${KIVRO_WINDOWS_RC}
            ${PROJECT_SOURCE_DIR}/windows/kivro_videoedit.manifest
            ${PROJECT_SOURCE_DIR}/icons/icon.ico
    COMMENT "Compiling the Windows resources"
    VERBATIM)
  add_custom_target(kivro_windows_res ALL DEPENDS ${KIVRO_WINDOWS_RES})
else()
  message(STATUS "windres not found: the Windows resources are not compiled")
endif()
