// The wait for a key after a failure report, on the terminal only.
#pragma once

/// Where standard input and output are the terminal, asks for a key and waits for it.
void PromptForKey();
