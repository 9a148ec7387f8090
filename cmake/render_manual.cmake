# Renders the manual page as plain text for the Windows zip: the page's Windows text (the
# register Wi set, which chooses it where the platforms differ) with Windows in its footer,
# mandoc's ASCII output without its overstrikes, with CR LF line ends.
# Run with -DMANDOC=... -DSOURCE=... -DOUTPUT=...
file(READ "${SOURCE}" page)
set(windows_page "${OUTPUT}.1")
file(WRITE "${windows_page}" ".nr Wi 1\n${page}")
execute_process(COMMAND "${MANDOC}" -T ascii -I os=Windows "${windows_page}" OUTPUT_VARIABLE text
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mandoc could not render ${SOURCE}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
