// The "Deleted" box: the list of tracks removed from the card.
#include "Main.h"
#include "MainLayout.h"

void TForm1::CreateDeletedBox() {
    const int top = kGroupCaptionRoom;
    // The one box that may close, leaving every box of the column closed.
    BvGroupDeleted = MakeGroupBox("BvGroupDeleted", "&Deleted", top + 200, false);
    DeletedList = new TBvPlaylist(this);
    DeletedList->SetName("DeletedList");
    DeletedList->SetParent(BvGroupDeleted);
    UseWindowFont(DeletedList->Font());
    DeletedList->SetBounds(kBoxPadding, top, kColumnWidth - 2 * kBoxPadding, 190);
    StretchInBox(DeletedList);
    DeletedList->SetMultiSelect(true);
    DeletedList->SetShowNumbers(true);
    DeletedList->SetShowExtension(true);
    DeletedList->SetMultiLine(true);
    // A Remove of many tracks fills the deleted list with as many lines: the box reads the
    // manager's lines as they come into sight rather than holding a copy (ShowListView binds
    // them), so the lines out of sight are neither copied nor measured.
    DeletedList->SetVirtualEntries(
        0, [](int) { return std::string(); }, [](int) { return -1; });
}

void TForm1::SyncDeletedList() {
    ShowListView(DeletedList, Manager->DeletedList, ShownDeletedLines);
}
