/*
 * Extends the framework's open dialog. PrepareRequest copies the user size, the captions, the
 * details view and the list focus into the dialog request. Execute raises Width and Height to the
 * natural size after showing, and reports a result with no file through OnError. The save dialog
 * inherits all of this.
 */
#include "BvDialogs.h"

#include <algorithm>

const TClassInfo& TBvOpenDialog::StaticClassInfo() {
    static const TClassInfo info("TBvOpenDialog", &TOpenDialog::StaticClassInfo(), {}, "BvDialogs");
    return info;
}
const TClassInfo& TBvSaveDialog::StaticClassInfo() {
    static const TClassInfo info("TBvSaveDialog", &TBvOpenDialog::StaticClassInfo(), {},
                                 "BvDialogs");
    return info;
}

TBvOpenDialog::TBvOpenDialog(TComponent* owner) : TOpenDialog(owner) {}

void TBvOpenDialog::PrepareRequest(TDialogRequest& request) {
    request.UserSize = UseUserSize;
    request.Width = Width;
    request.Height = Height;
    request.AcceptLabel = DefBtnCaption;
    request.FileTypeLabel = FilterLabelCaption;
    // Only asReport selects the details view, and only acListView focuses the list.
    request.DetailView = ActiveStyle == TBvOpenDialogAS::asReport;
    request.FocusList = ActiveControl == TBvOpenDialogAC::acListView;
}

bool TBvOpenDialog::Execute() {
    const bool chosen = TOpenDialog::Execute();
    // The size asked for grows to what the dialog needed when it showed.
    Width = std::max(Width, NaturalWidth());
    Height = std::max(Height, NaturalHeight());
    // A false result is passed to DoError with LastError, which reaches OnError only when a
    // handler is set.
    if (!chosen)
        DoError(LastError());
    return chosen;
}

void TBvOpenDialog::DoError(uint32_t errorCode) {
    if (OnError)
        OnError(this, errorCode);
}
