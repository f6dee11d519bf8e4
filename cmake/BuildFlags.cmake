# Flags a packager hands in, and the hardening every Linux link gets.
include_guard(GLOBAL)

# CMake takes CFLAGS, CXXFLAGS and LDFLAGS from the environment at the first
# configure, but not CPPFLAGS, where Debian's packaging flags put the
# preprocessor's hardening (-D_FORTIFY_SOURCE). Read it the same way.
set(KIVRO_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING "Preprocessor flags for C and C++ (CPPFLAGS at the first configure)")
separate_arguments(_kivro_cppflags UNIX_COMMAND "${KIVRO_CPPFLAGS}")
foreach(flag IN LISTS _kivro_cppflags)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:${flag}>)
endforeach()

# Read-only relocations, resolved at start: the GOT cannot be written later.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
