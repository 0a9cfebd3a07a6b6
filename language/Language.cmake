# The spell checker's libraries, and the English lexicons the build makes
# from the system's scowl word lists with the host tool qul_makezlx.
find_path(HUNSPELL_INCLUDE_DIR hunspell/hunspell.h REQUIRED)
find_library(HUNSPELL_LIBRARY NAMES hunspell-1.7 hunspell REQUIRED)
target_include_directories(language PRIVATE ${HUNSPELL_INCLUDE_DIR})
target_link_libraries(language PRIVATE ${HUNSPELL_LIBRARY} ICU::uc ICU::i18n ZLIB::ZLIB)
# The lexicons lie beside the program, where it looks for them wherever it is
# started from (ProgramDataFolders); the build tree's tests find them there too.
set(QUL_LEXICON_DIR ${CMAKE_BINARY_DIR}/app/lexicons)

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

# The hyphenation module, made at build time by the host tool qul_makehyph
# from Debian's pattern lists (hyphen-*) through libhyphen, with English words
# from scowl and the other languages' words from their hunspell dictionaries.
find_path(HYPHEN_INCLUDE_DIR hyphen.h)
find_library(HYPHEN_LIBRARY NAMES hyphen)
set(QUL_HYPH_MODULE ${CMAKE_BINARY_DIR}/app/Hyphenation.dat)
if(HYPHEN_INCLUDE_DIR AND HYPHEN_LIBRARY)
  add_executable(qul_makehyph ${PROJECT_SOURCE_DIR}/resources/MakeHyph.cpp)
  target_include_directories(qul_makehyph PRIVATE ${HYPHEN_INCLUDE_DIR})
  target_link_libraries(qul_makehyph PRIVATE language ${HYPHEN_LIBRARY})
  set(hyph_args)
  set(hyph_inputs)
  set(scowl_words)
  foreach(variety english american)
    foreach(size IN LISTS QUL_SCOWL_SIZES)
      if(EXISTS ${QUL_SCOWL_DIR}/${variety}-words.${size})
        list(APPEND scowl_words ${QUL_SCOWL_DIR}/${variety}-words.${size})
      endif()
    endforeach()
  endforeach()
  # Language number, pattern list, hunspell dictionary.
  foreach(spec "9;en_US;" "7;de_DE;de_DE" "12;fr;fr" "10;es_ES;es_ES" "16;it_IT;it_IT")
    list(GET spec 0 number)
    list(GET spec 1 patterns)
    list(GET spec 2 dictionary)
    set(pattern_file /usr/share/hyphen/hyph_${patterns}.dic)
    if(NOT EXISTS ${pattern_file})
      message(WARNING "${pattern_file} is missing (tools/setup installs it): Hyphenation.dat lacks language ${number}")
      continue()
    endif()
    list(APPEND hyph_args --lang ${number} ${pattern_file})
    list(APPEND hyph_inputs ${pattern_file})
    if(number EQUAL 9 AND scowl_words)
      list(APPEND hyph_args --plain ${scowl_words})
      list(APPEND hyph_inputs ${scowl_words})
    elseif(dictionary AND EXISTS /usr/share/hunspell/${dictionary}.dic)
      list(APPEND hyph_args --hunspell /usr/share/hunspell/${dictionary}.dic)
      list(APPEND hyph_inputs /usr/share/hunspell/${dictionary}.dic)
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${QUL_HYPH_MODULE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/app
    COMMAND qul_makehyph ${QUL_HYPH_MODULE} ${hyph_args}
    DEPENDS qul_makehyph ${hyph_inputs}
    COMMENT "Making the hyphenation module Hyphenation.dat"
    VERBATIM)
  add_custom_target(hyphenation_module ALL DEPENDS ${QUL_HYPH_MODULE})
else()
  message(WARNING "libhyphen-dev is missing (tools/setup installs it): no Hyphenation.dat")
endif()

# The collation weights of the language tables' locales, made at build time by
# the host tool qul_makecollation with the collator the program would ask.
add_executable(qul_makecollation ${PROJECT_SOURCE_DIR}/resources/MakeCollation.cpp
                                 ${PROJECT_SOURCE_DIR}/language/CollationWeights.cpp)
target_link_libraries(qul_makecollation PRIVATE core ICU::uc ICU::i18n)
set(QUL_COLLATION_SOURCE ${CMAKE_BINARY_DIR}/language/BuiltCollations.cpp)
add_custom_command(
  OUTPUT ${QUL_COLLATION_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/language
  COMMAND qul_makecollation ${QUL_COLLATION_SOURCE}
  DEPENDS qul_makecollation
  COMMENT "Making the collation weights BuiltCollations.cpp"
  VERBATIM)
target_sources(language PRIVATE ${QUL_COLLATION_SOURCE})
