# The catalogue generator on small catalogues: run as
#   cmake -DGENERATOR=cmake/catalogues.cmake -DFIXTURES=tests/io/catalogues -DOUTPUT_DIR=DIR -P catalogues_check.cmake
# A translated message comes out in code page 437 (É as \220), continued lines joined and
# semicolons and brackets kept; an empty or fuzzy one is left out (it stays Croatian); a
# message the template lacks and a character code page 437 lacks stop the build.
cmake_minimum_required(VERSION 3.25)

function(generate catalogue output result)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${FIXTURES}/template.pot -DCATALOGUES=${FIXTURES}/${catalogue}
                          -DOUTPUT=${output} -P ${GENERATOR}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  set(${result} "${status}" PARENT_SCOPE)
  set(ERRORS "${errors}" PARENT_SCOPE)
endfunction()

generate(xx.po ${OUTPUT_DIR}/xx.cpp status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xx.po refused: ${ERRORS}")
endif()
file(READ ${OUTPUT_DIR}/xx.cpp generated)
foreach(wanted
    "{\"\", \"Pritisni ENTER\",\n     \"Appuyez sur ENTR\\220E\", 20}"
    "{\"\", \"\\033\\1331\\07331mIZGUBIO SAM \\133!\\135\",\n     \"\\033\\1331\\07331mJ'AI PERDU\\073 \\133!\\135\", 20}"
    "{\"leave key\", \"i\",\n     \"q\", 1}"
    "{\"xx\", MESSAGES_xx, 3}")
  string(FIND "${generated}" "${wanted}" at)
  if(at LESS 0)
    message(FATAL_ERROR "xx.cpp lacks ${wanted}:\n${generated}")
  endif()
endforeach()
if(generated MATCHES "Je prends")
  message(FATAL_ERROR "a fuzzy message was compiled in:\n${generated}")
endif()

foreach(refused stray.po euro.po)
  generate(${refused} ${OUTPUT_DIR}/refused.cpp status)
  if(status EQUAL 0)
    message(FATAL_ERROR "${refused} was taken")
  endif()
endforeach()
