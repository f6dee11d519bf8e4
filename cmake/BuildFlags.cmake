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

# Hardening in every build type, not only with a packager's flags: the
# program, the web-process extension and the installer-check module are
# built the same way whether from the README, by a packager or in CI.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Read-only relocations, resolved at start: the GOT cannot be written later.
  add_link_options(LINKER:-z,relro LINKER:-z,now)

  # Stack canaries, stack clash probes, and control-flow protection on x86
  # or branch protection on arm64, where the compiler has them. Chosen by
  # processor: clang accepts the other target's flag in a check and only
  # warns that it goes unused when it compiles.
  include(CheckCXXCompilerFlag)
  set(_kivro_hardening -fstack-protector-strong -fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
    list(APPEND _kivro_hardening -fcf-protection)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    list(APPEND _kivro_hardening -mbranch-protection=standard)
  endif()
  foreach(flag IN LISTS _kivro_hardening)
    string(MAKE_C_IDENTIFIER "KIVRO_HAS${flag}" have)
    check_cxx_compiler_flag(${flag} ${have})
    if(${have})
      add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:${flag}>)
    endif()
  endforeach()

  # Checked libc calls (_FORTIFY_SOURCE), unless the packager's flags choose
  # a level. glibc fortifies only optimized code and warns at -O0, so a
  # build type without optimization (Debug) goes without; so do the
  # sanitizer and fuzz builds, whose interceptors the checked calls bypass.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _kivro_type)
  set(_kivro_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_kivro_type}}")
  string(REGEX MATCHALL "(^| )-O[^ ]*" _kivro_levels "${_kivro_flags}")
  list(POP_BACK _kivro_levels _kivro_level)
  string(STRIP "${_kivro_level}" _kivro_level)
  if(NOT "${_kivro_flags} ${KIVRO_CPPFLAGS}" MATCHES "_FORTIFY_SOURCE"
     AND _kivro_level AND NOT _kivro_level STREQUAL "-O0"
     AND NOT KIVRO_SANITIZE AND NOT KIVRO_FUZZ)
    # -U first: some compilers define a level of their own.
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-U_FORTIFY_SOURCE> $<$<COMPILE_LANGUAGE:C,CXX>:-D_FORTIFY_SOURCE=2>)
  endif()
endif()
