/*
 * Each of the three functions hands the control's Qt widget, with its other arguments unchanged,
 * to the matching function of the Qt binding layer.
 */
#include "EditFeatures.h"

#include "Controls.h"
#include "qt/WidgetBinding.h"

void SetEditCompletion(TWinControl* edit, const TEditCompletion* completion) {
    BvQt::SetEditCompletion(edit->Widget(), completion);
}

void SetEditDisabledColors(TWinControl* edit, TColor background, TColor text) {
    BvQt::SetEditDisabledColors(edit->Widget(), background, text);
}

void SetTakesNoFocus(TWinControl* control) {
    BvQt::SetTakesNoFocus(control->Widget());
}
