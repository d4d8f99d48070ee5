# The program's version text, one place for every program and file that carries it.
#
# In a git checkout it is what `git describe --always --dirty` says of the source folder:
# "v1.2" on a tag, "v1.2-3-gabc1234" three commits after it, with "-dirty" when files
# differ from the commit. Without any tag git names the commit alone, which is written
# after the project version as "1.0-gabc1234". A source folder that is not the top of a
# git checkout (a release tarball, even one unpacked inside another repository) gives the
# project version.
#
# Included, it defines roboduel_version(SOURCE_DIR FALLBACK OUT_VAR). Run as a script
#   cmake -DSOURCE_DIR=... -DFALLBACK=... [-DFIXED=VERSION] -DOUTPUT=FILE.h -P RoboDuelVersion.cmake
# it writes FILE.h defining ROBODUEL_VERSION (FIXED when given: a build that is told its
# version, as a package build may be), leaving the file untouched (and so nothing rebuilt)
# when the version is the one it already holds.

function(roboduel_version source_dir fallback out_var)
  set(version "${fallback}")
  find_program(ROBODUEL_GIT git)
  if(ROBODUEL_GIT)
    execute_process(COMMAND "${ROBODUEL_GIT}" -C "${source_dir}" rev-parse --show-toplevel
      RESULT_VARIABLE top_status OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${source_dir}" source_real)
    if(top_status EQUAL 0)
      file(REAL_PATH "${top}" top_real)
    endif()
    if(top_status EQUAL 0 AND top_real STREQUAL source_real)
      execute_process(COMMAND "${ROBODUEL_GIT}" -C "${source_dir}" describe --always --dirty
        RESULT_VARIABLE describe_status OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(describe_status EQUAL 0 AND described MATCHES "^[0-9A-Za-z][0-9A-Za-z.+~_-]*$")
        if(described MATCHES "^[0-9a-f]+(-dirty)?$")
          set(version "${fallback}-g${described}")
        else()
          set(version "${described}")
        endif()
      endif()
    endif()
  endif()
  set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED OUTPUT)
  if(FIXED)
    set(version "${FIXED}")
  else()
    roboduel_version("${SOURCE_DIR}" "${FALLBACK}" version)
  endif()
  set(text "// Made by cmake/RoboDuelVersion.cmake at build time: the program's version.\n#pragma once\n#define ROBODUEL_VERSION \"${version}\"\n")
  set(old "")
  if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
  endif()
endif()
