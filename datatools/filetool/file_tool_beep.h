// The one beep of the file tool: every refusal of the tool, its page, grid and dialogs sounds
// through it.
#pragma once

namespace zolva::datatools {

void FileToolBeep();
// How often the tool has beeped in this process (tests).
int fileToolBeepCount();

}  // namespace zolva::datatools
