#include "failure/diagnostics.h"

#include "failure/run_error.h"
#include "platform/output.h"

// The line comes after the output before it, and only where that output went out.
void Diagnose(const std::string& text) {
  SendOutput();
  platform::WriteStderr("tavisel: " + text + "\n");
}
