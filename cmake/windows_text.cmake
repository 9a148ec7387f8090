# Copies a text with CR LF line ends, as Windows' own editors and `type` show it, for the Windows
# zip. Run with -DSOURCE=... -DOUTPUT=...
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
