#include "failure/diagnostics.h"

#include "platform/platform.h"

void Diagnose(const std::string& text) { platform::WriteStderr("tavisel: " + text + "\n"); }
