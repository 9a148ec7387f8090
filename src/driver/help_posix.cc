// The help's terms on POSIX: the shell, single quotes and man.
#include "driver/help.h"

const HelpTerms kHelpTerms = {
    "       tavisel --help | --version\n",
    "Runs COMMAND-TEMPLATE through /bin/sh (or $COMSPEC) with a one-digit backup\n",
    "  tavisel 'rsync -a --delete ~/docs/ /mnt/backup/set-@/'\n"
    "  tavisel 'tar -czf /mnt/backup/docs-@.tar.gz -C ~ docs'\n"
    "  tavisel --check 36h || echo 'the backup is stale' >&2\n"
    "  tar -xzf /mnt/backup/docs-$(tavisel --pick 3d).tar.gz docs/report.odt\n"
    "\n"
    "See man tavisel for the whole manual.\n",
    false,
};
