// The help's terms on Windows: cmd, its double quotes and carets, the words that start with /,
// and the zip's text manual.
#include "driver/help.h"

const HelpTerms kHelpTerms = {
    "       tavisel --help | /? | --version\n",
    "Runs COMMAND-TEMPLATE through %COMSPEC% /D /S /C with a one-digit backup\n",
    "  tavisel xcopy /e /i /q \"C:\\Users\\me\\My Documents\" E:\\set-@\n"
    "  tavisel --check 36h || echo the backup is stale\n"
    "\n"
    "The template is the command line as typed: double quotes reach cmd with it;\n"
    "put ^ before each & | < > that is the template's, not your own cmd's.\n"
    "Only a command that ends with 0 makes a copy. robocopy ends with 1 to 7 when\n"
    "it worked: end its template with this, which keeps a crash (a negative\n"
    "status) a failure:\n"
    "  ^& if not errorlevel 8 if errorlevel 0 exit 0\n"
    "\n"
    "See README.md and tavisel.txt beside tavisel.exe for the whole manual.\n",
    true,
};
