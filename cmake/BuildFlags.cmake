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

  # Stack canaries, stack clash probes, and control-flow or branch
  # protection where the compiler and target have them (x86 and arm64).
  # A flag counts as had only when the compiler takes it without a word:
  # clang accepts an other target's flag with an "unused" warning, which
  # warnings-as-errors builds then refuse.
  include(CheckCXXCompilerFlag)
  set(_kivro_required "${CMAKE_REQUIRED_FLAGS}")
  set(CMAKE_REQUIRED_FLAGS "${CMAKE_REQUIRED_FLAGS} -Werror")
  foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection
                        -mbranch-protection=standard)
    string(MAKE_C_IDENTIFIER "KIVRO_HAS${flag}_${CMAKE_CXX_COMPILER_ID}" have)
    check_cxx_compiler_flag(${flag} ${have})
    if(${have})
      add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:${flag}>)
    endif()
  endforeach()
  set(CMAKE_REQUIRED_FLAGS "${_kivro_required}")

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
