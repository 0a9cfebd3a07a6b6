# Built-in resources. Every file resources/data/TYPE/NAME.EXT becomes the
# resource NAME of type TYPE: ".idtable" text tables as id-indexed string
# tables, everything else byte for byte. The host tool qul_resgen checks the
# input (a fault stops the build) and writes one source file that joins core.
add_executable(qul_resgen ${PROJECT_SOURCE_DIR}/resources/ResGen.cpp)

file(GLOB QUL_RESOURCE_FILES LIST_DIRECTORIES false CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/resources/data/*/*)
list(FILTER QUL_RESOURCE_FILES EXCLUDE REGEX "/[.][^/]*$|~$")
list(SORT QUL_RESOURCE_FILES)

set(QUL_RESOURCE_SOURCE ${CMAKE_BINARY_DIR}/generated/BuiltInResources.cpp)
add_custom_command(
  OUTPUT ${QUL_RESOURCE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND qul_resgen ${QUL_RESOURCE_SOURCE} ${QUL_RESOURCE_FILES}
  DEPENDS qul_resgen ${QUL_RESOURCE_FILES}
  COMMENT "Generating the built-in resources"
  VERBATIM)
target_sources(core PRIVATE ${QUL_RESOURCE_SOURCE})

# The generator refuses damaged tables: each case names the message it must give.
set(QUL_RESGEN_CASES
  "unsorted/T/T.idtable|not greater than the id before it"
  "duplicate/T/T.idtable|id 5, not greater than the id before it"
  "toolong/T/T.idtable|text of 256 bytes"
  "notab/T/T.idtable|no tab between id and text"
  "badid/T/T.idtable|not a decimal number"
  "bigid/T/T.idtable|beyond 32 bits"
  "nocp1252/T/T.idtable|code page 1252 lacks"
  "badescape/T/T.idtable|unknown escape"
  "lowercase/t/T.bin|other characters than A-Z"
  "menudeep/T/T.menu|deeper than one level")
foreach(case IN LISTS QUL_RESGEN_CASES)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 message)
  string(REGEX REPLACE "/.*" "" label "${file}")
  add_test(NAME ResGenRejects.${label}
    COMMAND qul_resgen ${CMAKE_BINARY_DIR}/generated/resgen-${label}.cpp
            ${PROJECT_SOURCE_DIR}/tests/data/resgen/${file})
  set_tests_properties(ResGenRejects.${label} PROPERTIES PASS_REGULAR_EXPRESSION "${message}")
endforeach()
add_test(NAME ResGenRejects.samename
  COMMAND qul_resgen ${CMAKE_BINARY_DIR}/generated/resgen-samename.cpp
          ${PROJECT_SOURCE_DIR}/tests/data/resgen/samename/T/A.idtable
          ${PROJECT_SOURCE_DIR}/tests/data/resgen/samename/T/A.txt)
set_tests_properties(ResGenRejects.samename PROPERTIES PASS_REGULAR_EXPRESSION "a second time")

# The hot-key and category tables: each case gives its hint table too.
set(QUL_RESGEN_COMMAND_CASES
  "keytwice|HOTKEYTABLE/HOTKEYTABLE.hotkeys|a key a second time"
  "keybyte3|HOTKEYTABLE/HOTKEYTABLE.hotkeys|key code that is no key"
  "nohint|HOTKEYTABLE/HOTKEYTABLE.hotkeys|command 181, which has no hint"
  "longrow|COMMANDCATEGORIES/COMMANDCATEGORIES.rows|more than 88 ids")
foreach(case IN LISTS QUL_RESGEN_COMMAND_CASES)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 label)
  list(GET parts 1 file)
  list(GET parts 2 message)
  set(dir ${PROJECT_SOURCE_DIR}/tests/data/resgen/${label})
  add_test(NAME ResGenRejects.${label}
    COMMAND qul_resgen ${CMAKE_BINARY_DIR}/generated/resgen-${label}.cpp
            ${dir}/COMMANDHINTS/COMMANDHINTS.idtable ${dir}/${file})
  set_tests_properties(ResGenRejects.${label} PROPERTIES PASS_REGULAR_EXPRESSION "${message}")
endforeach()
