# The spell checker's libraries, and the English lexicons the build makes
# from the system's scowl word lists with the host tool qul_makezlx.
find_path(HUNSPELL_INCLUDE_DIR hunspell/hunspell.h REQUIRED)
find_library(HUNSPELL_LIBRARY NAMES hunspell-1.7 hunspell REQUIRED)
target_include_directories(language PRIVATE ${HUNSPELL_INCLUDE_DIR})
target_link_libraries(language PRIVATE ${HUNSPELL_LIBRARY} ICU::uc ICU::i18n ZLIB::ZLIB)
set(QUL_LEXICON_DIR ${CMAKE_BINARY_DIR}/lexicons)
target_compile_definitions(language PRIVATE QUL_BUILT_LEXICONS="${QUL_LEXICON_DIR}/")

add_executable(qul_makezlx ${PROJECT_SOURCE_DIR}/resources/MakeZlx.cpp)
target_link_libraries(qul_makezlx PRIVATE language)

set(QUL_SCOWL_DIR /usr/share/dict/scowl)
set(QUL_SCOWL_SIZES 10 20 35 40 50 55 60)
set(QUL_LEXICONS)
foreach(spec "english;1033" "american;1033" "british;2057")
  list(GET spec 0 variety)
  list(GET spec 1 lcid)
  set(inputs)
  foreach(kind words upper contractions abbreviations)
    foreach(size IN LISTS QUL_SCOWL_SIZES)
      if(EXISTS ${QUL_SCOWL_DIR}/${variety}-${kind}.${size})
        list(APPEND inputs ${QUL_SCOWL_DIR}/${variety}-${kind}.${size})
      endif()
    endforeach()
  endforeach()
  if(variety STREQUAL "american")
    set(name us)
  elseif(variety STREQUAL "british")
    set(name uk)
  else()
    set(name english)
  endif()
  if(NOT inputs)
    message(WARNING "scowl's word lists are missing (tools/setup installs them): no ${name}.zlx")
    continue()
  endif()
  add_custom_command(
    OUTPUT ${QUL_LEXICON_DIR}/${name}.zlx
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUL_LEXICON_DIR}
    COMMAND qul_makezlx ${QUL_LEXICON_DIR}/${name}.zlx ${lcid} ${inputs}
    DEPENDS qul_makezlx ${inputs}
    COMMENT "Making the lexicon ${name}.zlx"
    VERBATIM)
  list(APPEND QUL_LEXICONS ${QUL_LEXICON_DIR}/${name}.zlx)
endforeach()
add_custom_target(lexicons ALL DEPENDS ${QUL_LEXICONS})
