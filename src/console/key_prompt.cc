/*
 * Prompts and waits for a key, or does nothing where the platform rules prompting out.
 */
#include "console/key_prompt.h"

#include <string>

#include "platform/output.h"
#include "platform/terminal.h"

namespace {

void WriteText(const std::string& text) { platform::WritePlainStdout(text.data(), text.size()); }

}  // namespace

void PromptForKey() {
  if (!platform::CanPromptForKey()) return;
  // The leading line end keeps the prompt off a partly written line.
  WriteText("\r\nHit any key to return to system");
  platform::WaitForKey();
  WriteText("\r\n");
}
