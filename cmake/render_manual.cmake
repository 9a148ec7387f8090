# Renders the manual page as plain text for the Windows zip: mandoc's ASCII output without its
# overstrikes, with CR LF line ends. Run with -DMANDOC=... -DSOURCE=... -DOUTPUT=...
execute_process(COMMAND "${MANDOC}" -T ascii "${SOURCE}" OUTPUT_VARIABLE text
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mandoc could not render ${SOURCE}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
