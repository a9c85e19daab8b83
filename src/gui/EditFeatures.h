// What the kit's edits ask of a windowed control beyond the stock edit: completion offered
// while typing, the colours shown while disabled, and a control that never takes the focus.
#pragma once

#include "Types.h"

#include <string>
#include <vector>

class TWinControl;

// Completion offered while typing into a line edit: fixed entries, or the entries of the
// folder being typed (drive-letter and Linux paths alike).
struct TEditCompletion {
    bool Inline = false; // the rest of the first match is put in, selected, instead of a list
    std::vector<std::string> Items;
    bool FileSystem = false;
    bool FoldersOnly = false;
};
// A null completion takes any completion away.
void SetEditCompletion(TWinControl* edit, const TEditCompletion* completion);
// Colours of a line edit's text and background while it is disabled.
void SetEditDisabledColors(TWinControl* edit, TColor background, TColor text);
// A control that never takes the keyboard focus, not even from a click.
void SetTakesNoFocus(TWinControl* control);
