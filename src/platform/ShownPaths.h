// Paths in the texts the user reads.
#pragma once

#include <string>
#include <string_view>

// A text for the user (a message, a log line) with the paths of the computer's own drive,
// "C:", written as the Linux paths the user finds them under ("C:\tmp\a.txt" becomes
// "/tmp/a.txt"); the paths of other drives, the card's among them, keep their letter. A path
// runs from its "C:\" to the end of its line or to the next path of another drive. A
// name's own ":" or "\" shows as itself.
std::string ComputerPathsShown(std::string_view text);
