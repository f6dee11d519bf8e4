# Every target of ours builds with the same strict warnings. Whether they stop
# the build is our choice, not a packager's: KIVRO_WERROR (off by default) makes
# them errors, and CI turns it on.
option(KIVRO_WERROR "Treat compiler warnings as errors" OFF)
function(kivro_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KIVRO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # At -O3, GCC 12 reports overlaps and over-reads inside libstdc++'s own
    # string code that cannot happen (gone in GCC 13): they stay warnings.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-error=stringop-overread)
    endif()
  endif()
endfunction()
