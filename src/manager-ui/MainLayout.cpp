// Creating and placing the main window's controls: the menu bar, the speed bar, the column of
// group boxes in its scroll box, the splitter, the track view and the hint panel, and the
// non-visual components. Each box's own controls are made in the box's source file.
#include "Main.h"

#include "MainLayout.h"
#include "MainPictures.h"

namespace {

// The group boxes of the column, from the top. All are in one group, so opening one closes the
// others; every box but "Deleted" keeps one box of the group open.
constexpr int kColumnGroup = 1;

} // namespace

// Creates a menu item owned by the form and appends it under parent, returning it so the caller
// can keep it in a field. An empty name leaves the item unnamed, which is how the sort items of
// every Sort submenu are made. A caption of "-" is used throughout for separators.
TMenuItem* TForm1::AddItem(TMenuItem* parent, const std::string& name, const std::string& caption,
                           TShortCut shortCut, int image) {
    auto* item = new TMenuItem(this);
    if (!name.empty())
        item->SetName(name);
    item->SetCaption(caption);
    item->ShortCut = shortCut;
    item->ImageIndex = image;
    parent->Add(item);
    return item;
}

// Creates one collapsible box of the column inside ScrollBox1, full column width and fullHeight
// tall when open. Every box collapses the others of its group, and keepsOneOpen also forbids
// closing the last open one. The group itself is only set later, by CreateColumn. Its resize
// refits every registered control of the column.
TBvgGroupBox* TForm1::MakeGroupBox(const std::string& name, const std::string& caption,
                                   int fullHeight, bool keepsOneOpen) {
    auto* box = new TBvgGroupBox(this);
    box->SetName(name);
    box->SetParent(ScrollBox1);
    box->SetCaption(caption);
    // Each new box goes below the ones before it, so the column stacks them in this order.
    box->SetBounds(0, 10000 + ScrollBox1->ControlCount() * 1000, kColumnWidth, fullHeight);
    // With alTop the boxes stack by their top, so the large, growing top keeps creation order. For
    // example, the first box starts at 10000 and one made when the scroll box already holds two
    // controls starts at 12000, so it lands below both.
    box->SetAlign(TAlign::alTop);
    UseGroupBoxLook(box);
    // Any options the box already has are kept; only the collapse behaviour is added.
    TglGroupBoxOptions options = box->Options() | fgoCollapseOther;
    if (keepsOneOpen)
        options |= fgoOneAlwaysExpanded;
    box->SetOptions(options);
    // A box opening, closing or being widened changes its width or height, and FitColumn then
    // redoes the stretch and pin of all registered controls, not only this box's.
    box->OnResize = [this](TObject*) { FitColumn(); };
    return box;
}

// A flat, left-aligned button with a picture from ImageListButtons, spanning the box's width less
// padding on both sides and registered to keep stretching with it. ImageListButtons must already
// exist, so CreateComponents makes the image lists before CreateColumn calls this.
TBvImgBtn* TForm1::MakeImageButton(TWinControl* parent, const std::string& name,
                                   const std::string& caption, int image, int top) {
    auto* b = new TBvImgBtn(this);
    b->SetName(name);
    b->SetParent(parent);
    UseWindowFont(b->Font());
    b->SetBounds(kBoxPadding, top, kColumnWidth - 2 * kBoxPadding, kImageButtonHeight);
    StretchInBox(b);
    b->SetFlat(true);
    b->SetAlignment(TAlignment::taLeftJustify);
    b->SetImages(ImageListButtons);
    b->SetImageIndex(image);
    b->SetCaption(caption);
    return b;
}

// Registers the control so that FitColumn keeps its right edge rightMargin short of its parent's
// right edge by changing its width; its left stays where it was placed.
void TForm1::StretchInBox(TControl* control, int rightMargin) {
    FitInBox(control, rightMargin, false);
}

// Registers the control so that FitColumn moves it to keep its right edge rightMargin short of its
// parent's right edge, keeping its width.
void TForm1::PinRightInBox(TControl* control, int rightMargin) {
    FitInBox(control, rightMargin, true);
}

void TForm1::FitInBox(TControl* control, int rightMargin, bool pinRight) {
    // A control is stretched or pinned, never both: the last word holds.
    for (TColumnFit& f : columnFits_)
        if (f.Control == control) {
            f = {control, rightMargin, pinRight};
            return;
        }
    // A control seen for the first time is appended; FitColumn applies the entries in this order.
    columnFits_.push_back({control, rightMargin, pinRight});
}

// Applies each registered fit against the current width of the control's parent, so it must run
// again whenever a box's size changes (MakeGroupBox's resize handler) and once after the column is
// built.
void TForm1::FitColumn() {
    for (const TColumnFit& f : columnFits_) {
        TWinControl* box = f.Control->Parent();
        // A control that has no parent at the moment has nothing to fit against and is passed
        // over.
        if (!box)
            continue;
        // Worked example: a box 250 wide with a margin of 40 gives a right edge of 210. A pinned
        // control 30 wide moves to left 180, and a stretched one at left 8 becomes 202 wide.
        const int right = box->Width() - f.RightMargin;
        if (f.PinRight)
            f.Control->SetLeft(right - f.Control->Width());
        else
            f.Control->SetWidth(std::max(20, right - f.Control->Left()));
    }
}

// Builds the whole window in an order the steps depend on. The image lists come first, since
// menus, speed bar and buttons take pictures from them. The column and track view come before the
// popup menus, which are attached to their lists. The splitter goes between the column and the
// track view.
void TForm1::CreateComponents() {
    SetName("Form1");
    SetCaption("Brisvane");
    SetPosition(TPosition::poScreenCenter);
    SetColor(clBtnFace);
    UseWindowFont(Font());
    SetBounds(0, 0, kWindowWidth, kWindowHeight);
    // The form sees key presses before the focused control does.
    KeyPreview = true;

    ImageListMenu = new TImageList(this, kMenuPicture, kMenuPicture);
    ImageListMenu->SetName("ImageListMenu");
    ImageListBar = new TImageList(this, kBarPicture, kBarPicture);
    ImageListBar->SetName("ImageListBar");
    ImageListButtons = new TImageList(this, kMenuPicture, kMenuPicture);
    ImageListButtons->SetName("ImageListButtons");
    ToolbarImages = new TImageList(this, kMenuPicture, kMenuPicture);
    ToolbarImages->SetName("ToolbarImages");
    // Runs once all four image lists exist.
    LoadPictures();

    BvTranslator1 = new TBvTranslator(this);
    BvTranslator1->SetName("BvTranslator1");
    Variables = new TBvTranslatorStrings(this);
    Variables->SetName("Variables");
    BvOpenDialog1 = new TBvOpenDialog(this);
    BvOpenDialog1->SetName("BvOpenDialog1");
    // The first open dialog lets several existing files be picked at once; the playlist dialogs
    // below are limited to the .brisl filter.
    BvOpenDialog1->Options = ofHideReadOnly | ofAllowMultiSelect | ofFileMustExist;
    BvOpenDialog2 = new TBvOpenDialog(this);
    BvOpenDialog2->SetName("BvOpenDialog2");
    BvOpenDialog2->Filter = "Brisvane playlist (*.brisl)|*.brisl";
    BvSaveDialog1 = new TBvSaveDialog(this);
    BvSaveDialog1->SetName("BvSaveDialog1");
    BvSaveDialog1->Filter = "Brisvane playlist (*.brisl)|*.brisl";
    BvSaveDialog1->DefaultExt = "brisl";
    BvSelectDirectory1 = new TBvSelectDirectory(this);
    BvSelectDirectory1->SetName("BvSelectDirectory1");
    // The folder browser, browsing the whole desktop.
    BvSelectDirectory1->ClassicDialog = false;

    CreateMenus();
    CreateSpeedBar();
    CreateColumn();
    BvSplitter1 = new TBvSplitter(this);
    BvSplitter1->SetName("BvSplitter1");
    BvSplitter1->SetParent(this);
    // Left-aligned controls line up by their left edge, so placing the splitter just past the
    // column's width puts it on the column's right and before the track view.
    BvSplitter1->SetBounds(kColumnWidth + 1, 0, kSplitterWidth, 100);
    BvSplitter1->SetAlign(TAlign::alLeft);
    CreateTrackView();
    CreateHintPanel();
    CreatePopupMenus();
    // The window opens with the keyboard on the track list, where a stray Return starts
    // nothing.
    SetActiveControl(BvPlaylist);

    // The whole form is the drop target, so files can be dropped anywhere on the window.
    BvDragDrop1 = new TBvDragDrop(this);
    BvDragDrop1->SetName("BvDragDrop1");
    BvDragDrop1->SetDropTarget(this);
    BvDragDrop1->SetAcceptDrag(true);
}

// Builds the main menu bar. The Open and Save tracklist items with the separator after them, and
// the whole Tools menu, are built but hidden.
void TForm1::CreateMenus() {
    BvMainMenu1 = new TBvMainMenu(this);
    BvMainMenu1->SetName("BvMainMenu1");
    BvMainMenu1->SetStyle(TBvMenuStyle::msXP);
    BvMainMenu1->SetImages(ImageListMenu);
    TMenuItem* root = BvMainMenu1->Items();

    File1 = AddItem(root, "File1", "&File");
    Opentracklist1 = AddItem(File1, "Opentracklist1", "Open tracklist...", 0, picOpen);
    Savetracklist1 = AddItem(File1, "Savetracklist1", "Save tracklist...", 0, picSave);
    N1 = AddItem(File1, "N1", "-");
    // Hidden rather than left out, so the fields still point at real items.
    for (TMenuItem* hidden : {Opentracklist1, Savetracklist1, N1})
        hidden->SetVisible(false);
    Options1 = AddItem(File1, "Options1", "Options", 0, picOptions);
    AddItem(File1, "N2", "-");
    Exit1 = AddItem(File1, "Exit1", "Exit", 0, picExit);

    Mobilephone1 = AddItem(root, "Mobilephone1", "Mobile phone");
    Scanmobile1 = AddItem(Mobilephone1, "Scanmobile1", "Scan mobile", 0, picScan);
    AddItem(Mobilephone1, "N3", "-");
    Updatemobile1 = AddItem(Mobilephone1, "Updatemobile1", "Update mobile", 0, picUpdate);
    AddItem(Mobilephone1, "N4", "-");
    Scanmobileforfiles2 =
        AddItem(Mobilephone1, "Scanmobileforfiles2", "Scan mobile for files", 0, picFind);
    ReadiTunesDB1 = AddItem(Mobilephone1, "ReadiTunesDB1", "Read iTunesDB", 0, picReadDB);
    AddItem(Mobilephone1, "N5", "-");
    DeletephoneDB1 = AddItem(Mobilephone1, "DeletephoneDB1", "Delete phone DB", 0, picDelete);

    Tracklist1 = AddItem(root, "Tracklist1", "&Tracklist");
    Addfiles2 = AddItem(Tracklist1, "Addfiles2", "Add file(s)...", 0, picAddFiles);
    Adddirectory2 = AddItem(Tracklist1, "Adddirectory2", "Add directory...", 0, picAddFolder);
    Checkforbadfiles1 =
        AddItem(Tracklist1, "Checkforbadfiles1", "Check for dead files", 0, picDeadFiles);
    Removeselected1 = AddItem(Tracklist1, "Removeselected1", "Remove selected", 0, picRemove);
    AddItem(Tracklist1, "N6", "-");
    // Ctrl+A is the only shortcut on the main menu; the move shortcuts are on the track list's
    // popup.
    Selectall1 =
        AddItem(Tracklist1, "Selectall1", "Select all", ShortCut('A', ssCtrl), picSelectAll);
    Inverseselection1 = AddItem(Tracklist1, "Inverseselection1", "Invert selection");
    Selectnone1 = AddItem(Tracklist1, "Selectnone1", "Select none");
    AddItem(Tracklist1, "N7", "-");
    Playlist1 = AddItem(Tracklist1, "Playlist1", "Playlist", 0, picPlaylist);
    Newplaylist1 = AddItem(Playlist1, "Newplaylist1", "New playlist...", 0, picNew);
    Renameplaylist1 = AddItem(Playlist1, "Renameplaylist1", "Rename playlist...", 0, picRename);
    Deleteplaylist1 = AddItem(Playlist1, "Deleteplaylist1", "Delete playlist", 0, picDelete);
    Clearplaylists2 = AddItem(Playlist1, "Clearplaylists2", "Clear playlists", 0, picClear);
    AddItem(Tracklist1, "N8", "-");
    Sort1 = AddItem(Tracklist1, "Sort1", "Sort");
    // One unnamed item per sort caption, stored at the same index as its caption, so a handler can
    // tell the sort order from the item's slot. The same pattern repeats for every Sort submenu.
    for (size_t i = 0; i < kSortCaptions.size(); ++i)
        TracklistSortItems[i] = AddItem(Sort1, "", std::string(kSortCaptions[i]));
    AddItem(Sort1, "N9", "-");
    Sortall1 = AddItem(Sort1, "Sortall1", "Sort all playlists");

    MediaDatabase1 = AddItem(root, "MediaDatabase1", "Media Database");
    Addfiles1 = AddItem(MediaDatabase1, "Addfiles1", "Add file(s)...", 0, picAddFiles);
    Adddirectory1 = AddItem(MediaDatabase1, "Adddirectory1", "Add directory...", 0, picAddFolder);
    Deletealldeadlinks1 =
        AddItem(MediaDatabase1, "Deletealldeadlinks1", "Delete all dead links", 0, picDeadFiles);
    Clear1 = AddItem(MediaDatabase1, "Clear1", "Clear", 0, picClear);
    Sort2 = AddItem(MediaDatabase1, "Sort2", "Sort");
    for (size_t i = 0; i < kSortCaptions.size(); ++i)
        MediaDBSortItems[i] = AddItem(Sort2, "", std::string(kSortCaptions[i]));

    Tools1 = AddItem(root, "Tools1", "Tools");
    Tools1->SetVisible(false);
    ParseiTunesDB1 = AddItem(Tools1, "ParseiTunesDB1", "Parse iTunesDB");

    Help1 = AddItem(root, "Help1", "Help");
    About1 = AddItem(Help1, "About1", "About...", 0, picAbout);

    // The bar is attached only once all its items exist.
    SetMenu(BvMainMenu1);
}

// Builds the four popup menus and attaches each to its list. Every list must already exist, so
// this runs after CreateColumn and CreateTrackView.
void TForm1::CreatePopupMenus() {
    // All popups share the main menu's style and pictures, with ToolbarImages as their highlighted
    // pictures.
    auto makeMenu = [this](const std::string& name) {
        auto* menu = new TBvPopupMenu(this);
        menu->SetName(name);
        menu->SetStyle(TBvMenuStyle::msXP);
        menu->SetImages(ImageListMenu);
        menu->SetHotImages(ToolbarImages);
        return menu;
    };

    TrackListMenu = makeMenu("TrackListMenu");
    TMenuItem* t = TrackListMenu->Items();
    Addfiles3 = AddItem(t, "Addfiles3", "Add file(s)...", 0, picAddFiles);
    Removefiles2 = AddItem(t, "Removefiles2", "Remove file(s)", 0, picRemove);
    Clear2 = AddItem(t, "Clear2", "Clear", 0, picClear);
    AddItem(t, "N10", "-");
    MoveUp2 = AddItem(t, "MoveUp2", "Move &Up", ShortCut(VK_UP, ssCtrl), picUp);
    MoveDown2 = AddItem(t, "MoveDown2", "Move &Down", ShortCut(VK_DOWN, ssCtrl), picDown);
    AddItem(t, "N11", "-");
    CopyToPlaylist1 = AddItem(t, "CopyToPlaylist1", "Copy to playlist", 0, picCopy);
    CopyToPlayListPopup1 = AddItem(CopyToPlaylist1, "CopyToPlayListPopup1", "Playlist");
    // A hidden child of "Copy to playlist".
    CopyToPlayListPopup1->SetVisible(false);
    AddItem(t, "N12", "-");
    Sort3 = AddItem(t, "Sort3", "Sort");
    for (size_t i = 0; i < kSortCaptions.size(); ++i)
        TrackListMenuSortItems[i] = AddItem(Sort3, "", std::string(kSortCaptions[i]));
    BvPlaylist->SetPopupMenu(TrackListMenu);

    PopupMenuPlaylist = makeMenu("PopupMenuPlaylist");
    TMenuItem* p = PopupMenuPlaylist->Items();
    Newplaylist2 = AddItem(p, "Newplaylist2", "New playlist...", 0, picNew);
    Renameplaylist2 = AddItem(p, "Renameplaylist2", "Rename playlist...", 0, picRename);
    Deleteplaylist2 = AddItem(p, "Deleteplaylist2", "Delete playlist", 0, picDelete);
    ListBoxPlayLists->SetPopupMenu(PopupMenuPlaylist);

    PopupMediaDB = makeMenu("PopupMediaDB");
    TMenuItem* m = PopupMediaDB->Items();
    Copytotracklist1 = AddItem(m, "Copytotracklist1", "Copy to tracklist", 0, picCopy);
    Addfiles4 = AddItem(m, "Addfiles4", "Add file(s)...", 0, picAddFiles);
    Adddirectory4 = AddItem(m, "Adddirectory4", "Add directory...", 0, picAddFolder);
    Deletealldeadlinks2 =
        AddItem(m, "Deletealldeadlinks2", "Delete all dead links", 0, picDeadFiles);
    Clear3 = AddItem(m, "Clear3", "Clear", 0, picClear);
    Sort4 = AddItem(m, "Sort4", "Sort");
    for (size_t i = 0; i < kSortCaptions.size(); ++i)
        PopupMediaDBSortItems[i] = AddItem(Sort4, "", std::string(kSortCaptions[i]));
    MediaDBList->SetPopupMenu(PopupMediaDB);

    PopupDeleted = makeMenu("PopupDeleted");
    TMenuItem* d = PopupDeleted->Items();
    MenuItem1 = AddItem(d, "MenuItem1", "Restore", 0, picRestore);
    Delete1 = AddItem(d, "Delete1", "Delete", 0, picDelete);
    Clear4 = AddItem(d, "Clear4", "Clear", 0, picClear);
    DeletedList->SetPopupMenu(PopupDeleted);
}

// Builds the speed bar with its three sections. The items are laid out by hand: seven visible
// buttons side by side, plus six hidden items that take no place on the bar.
void TForm1::CreateSpeedBar() {
    BvSpeedBar1 = new TBvSpeedBar(this);
    BvSpeedBar1->SetName("BvSpeedBar1");
    BvSpeedBar1->SetParent(this);
    BvSpeedBar1->SetAlign(TAlign::alTop);
    UseWindowFont(BvSpeedBar1->Font());
    BvSpeedBar1->SetOptions(sbFlatBtns | sbTransparentBtns);
    BvSpeedBar1->SetBtnWidth(kBarButtonWidth);
    BvSpeedBar1->SetBtnHeight(kBarButtonHeight);
    BvSpeedBar1->SetBtnOffsetHorz(kBarOffset);
    BvSpeedBar1->SetBtnOffsetVert(kBarOffset);
    BvSpeedBar1->SetImages(ImageListBar);
    const int files = BvSpeedBar1->AddSectionByCaption("files");
    const int playlist = BvSpeedBar1->AddSectionByCaption("playlist");
    const int other = BvSpeedBar1->AddSectionByCaption("Untitled (0)");

    // One position counter shared by all sections, so the visible items of "other" follow those of
    // "files". For example, spScan is the sixth visible item, takes slot 5, and sits at kBarOffset
    // + 5 * kBarButtonWidth.
    int slot = 0;
    auto add = [&](int section, const std::string& name, const std::string& caption,
                   const std::string& hint, int image, bool visible) {
        auto* item = new TBvSpeedItem(this);
        item->SetName(name);
        BvSpeedBar1->AddItem(section, item);
        item->SetCaption(caption);
        item->SetBtnCaption(caption);
        item->SetHint(hint);
        item->SetImageIndex(image);
        item->SetTop(kBarOffset);
        // A hidden item takes no slot, so it leaves no gap between the visible ones.
        if (visible)
            item->SetLeft(kBarOffset + kBarButtonWidth * slot++);
        item->SetVisible(visible);
        return item;
    };
    spAddFiles =
        add(files, "spAddFiles", "Add file(s)...", "Add files to the tracklist", picAddFiles, true);
    spAddDirectory = add(files, "spAddDirectory", "Add Directory...",
                         "Add a folder of music to the tracklist", picAddFolder, true);
    spRemove = add(files, "spRemove", "Remove", "Remove the selected tracks", picRemove, true);
    spMoveUp = add(files, "spMoveUp", "Move Up", "Move the selected tracks up", picUp, true);
    spMoveDown =
        add(files, "spMoveDown", "Move Down", "Move the selected tracks down", picDown, true);
    spScan = add(other, "spScan", "Scan", "Read the phone's tracks", picScan, true);
    spUpdate = add(other, "spUpdate", "Update", "Copy files to mobile and generate iTunesDB",
                   picUpdate, true);
    BvSpeedItem1 = add(files, "BvSpeedItem1", "About", "", picAbout, false);
    spOptions = add(files, "spOptions", "Options", "", picOptions, false);
    spReadDB = add(files, "spReadDB", "Read iTunesDB", "", picReadDB, false);
    spOpenPlaylist = add(playlist, "spOpenPlaylist", "Open playlist", "", picOpen, false);
    spSavePlaylist = add(playlist, "spSavePlaylist", "Save playlist", "", picSave, false);
    BvSpeedItem2 = add(playlist, "BvSpeedItem2", "Clear playlist", "", picClear, false);

    // Plain buttons parked near the bar's right end and never shown.
    auto hiddenButton = [this](const std::string& name, const std::string& caption) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(BvSpeedBar1);
        b->SetCaption(caption);
        b->SetBounds(kWindowWidth - 80, 4, 60, 24);
        b->SetVisible(false);
        return b;
    };
    Button2 = hiddenButton("Button2", "save");
    Button3 = hiddenButton("Button3", "load");
    // Tall enough for one row of buttons with the offset above and below and two more pixels.
    BvSpeedBar1->SetHeight(kBarButtonHeight + 2 * kBarOffset + 2);
}

// Creates the scroll box at the window's left and fills it with the group boxes. They stack in the
// order they are made: tags, actions, log, playlists, media database, statistics, deleted. The
// width fits run once, after every box's controls are registered.
void TForm1::CreateColumn() {
    ScrollBox1 = new TScrollBox(this);
    ScrollBox1->SetName("ScrollBox1");
    ScrollBox1->SetParent(this);
    ScrollBox1->SetBounds(0, 0, kColumnWidth + 2, 100);
    ScrollBox1->SetAlign(TAlign::alLeft);
    ScrollBox1->BorderStyle = TBorderStyle::bsNone;

    CreateTagsBox();
    CreateActionsBox();
    CreateLogBox();
    CreatePlaylistsBox();
    CreateMediaDBBox();
    CreateStatisticsBox();
    CreateDeletedBox();
    FitColumn();

    // At start only "Actions" is open; the group is set last so the collapsing of the others
    // does not open or close anything else on the way.
    for (TBvgGroupBox* box : {bvGroupBoxTags, bvGroupLog, bvGroupPlaylists, BvGroupMediaDB,
                              BvGroupStat, BvGroupDeleted})
        box->SetCollapsed(true);
    // The actions box is left out of the collapse loop above but joins the group, so it is the one
    // box open at start.
    for (TBvgGroupBox* box : {bvGroupBoxTags, bvGroupActions, bvGroupLog, bvGroupPlaylists,
                              BvGroupMediaDB, BvGroupStat, BvGroupDeleted})
        box->SetGroupIndex(kColumnGroup);
}

// Five image buttons one step apart, then a drive row at the sixth step. The box's height of six
// steps plus padding and 4 covers them all.
void TForm1::CreateActionsBox() {
    const int top = kGroupCaptionRoom;
    const int step = kImageButtonHeight + kImageButtonGap;
    bvGroupActions = MakeGroupBox("bvGroupActions", "&Actions", top + 6 * step + kBoxPadding + 4);
    btnUpdateMobile =
        MakeImageButton(bvGroupActions, "btnUpdateMobile", "Update mobile...", picUpdate, top);
    btnUpdateMobile->SetHint("Copy files to mobile and generate iTunesDB");
    btnResetProg =
        MakeImageButton(bvGroupActions, "btnResetProg", "Reset program", picReset, top + step);
    btnResetProg->SetHint("Clears all playlists, tracklist and setting all variables to their "
                          "default values, as if you have just started Brisvane");
    btnScan = MakeImageButton(bvGroupActions, "btnScan", "Scan mobile...", picScan, top + 2 * step);
    btnScan->SetHint("Try to read iTunesDB and search for files");
    btnReadDB =
        MakeImageButton(bvGroupActions, "btnReadDB", "Read iTunesDB", picReadDB, top + 3 * step);
    btnScanMobile = MakeImageButton(bvGroupActions, "btnScanMobile", "Scan mobile for files",
                                    picFind, top + 4 * step);
    // Only these three get hints shown; btnReadDB and btnScanMobile have no hint set.
    for (TBvImgBtn* b : {btnUpdateMobile, btnResetProg, btnScan})
        b->SetShowHint(true);

    // The drive selector and, beside it, the small button that also starts the update.
    const int driveTop = top + 5 * step + 4;
    BvDriveCombo1 = new TBvDriveCombo(this);
    BvDriveCombo1->SetName("BvDriveCombo1");
    BvDriveCombo1->SetParent(bvGroupActions);
    // The selector's width leaves room for the small button and a padding gap on each side of it.
    BvDriveCombo1->SetBounds(kBoxPadding, driveTop, kColumnWidth - 3 * kBoxPadding - kSmallButton,
                             kImageButtonHeight);
    // The margin equals the room left at creation: the selector ends 2 * kBoxPadding +
    // kSmallButton from the box's right edge. With btnUpdate2 pinned at kBoxPadding from that
    // edge, one padding gap stays between them at any width.
    StretchInBox(BvDriveCombo1, 2 * kBoxPadding + kSmallButton);
    // Only removable drives are offered as the phone drive.
    BvDriveCombo1->SetDriveTypes(DriveTypeSet(TBvDriveType::dtRemovable));
    BvDriveCombo1->SetHint("Choose your mobile phone drive");
    BvDriveCombo1->SetShowHint(true);
    btnUpdate2 = new TBvImgBtn(this);
    btnUpdate2->SetName("btnUpdate2");
    btnUpdate2->SetParent(bvGroupActions);
    btnUpdate2->SetBounds(kColumnWidth - kBoxPadding - kSmallButton, driveTop, kSmallButton,
                          kImageButtonHeight);
    UseWindowFont(btnUpdate2->Font());
    btnUpdate2->Font()->SetStyle(fsBold);
    btnUpdate2->SetCaption("!");
    PinRightInBox(btnUpdate2);
    btnUpdate2->SetImageVisible(false);
    btnUpdate2->SetHint("Update mobile");
    btnUpdate2->SetShowHint(true);

    // Invisible drive selectors on the form itself, not in a box. BvDriveAll lists removable,
    // fixed, network, CD-ROM and RAM drives, and BvDriveRemov only removable ones.
    auto hiddenDrives = [this](const std::string& name, TBvDriveTypes types) {
        auto* d = new TBvDriveCombo(this);
        d->SetName(name);
        d->SetParent(this);
        d->SetBounds(0, 0, 120, 22);
        d->SetDriveTypes(types);
        d->SetVisible(false);
        return d;
    };
    BvDriveAll =
        hiddenDrives("BvDriveAll", DriveTypeSet(TBvDriveType::dtRemovable, TBvDriveType::dtFixed,
                                                TBvDriveType::dtRemote, TBvDriveType::dtCDROM,
                                                TBvDriveType::dtRamDisk));
    BvDriveRemov = hiddenDrives("BvDriveRemov", DriveTypeSet(TBvDriveType::dtRemovable));
}

// The one font of the window's controls. A negative height sets the character height in pixels, 12
// here, and style 0 clears bold, italic and the rest.
void UseWindowFont(TFont* font) {
    font->SetName("DejaVu Sans");
    font->SetHeight(-12);
    font->SetStyle(0);
    font->SetColor(clWindowText);
}

// Gives a group box the column's look: the window font in bold, a gradient caption, white text and
// arrow pictures for open and closed.
void UseGroupBoxLook(TBvgGroupBox* box) {
    UseWindowFont(box->Font());
    box->Font()->SetStyle(fsBold);
    // A blue bar fading to the right, white text, and an arrow that shows whether it is open.
    box->SetOptions(box->Options() & ~fgoFilledCaption);
    box->SetCaptionAlignment(TCaptionAlignment::fcaWidth);
    box->CaptionGradient()->SetFromColor(RGB(62, 100, 170));
    box->CaptionGradient()->SetToColor(RGB(150, 182, 230));
    box->CaptionGradient()->SetActive(true);
    box->Colors()->SetText(clWhite);
    box->Colors()->SetTextActive(clWhite);
    box->Colors()->SetDelineate(RGB(30, 50, 90));
    box->Colors()->SetDelineateActive(RGB(30, 50, 90));
    TBitmap collapsed, expanded;
    DrawGroupArrow(collapsed, false);
    DrawGroupArrow(expanded, true);
    box->SetGlyphCollapsed(&collapsed);
    box->SetGlyphExpanded(&expanded);
}

// Draws a 14×14 arrow: the key colour fills the whole square, then a white triangle is drawn on
// it.
void DrawGroupArrow(TBitmap& picture, bool open) {
    constexpr int kSize = 14;
    // The bottom-left pixel's colour is the one left out when the arrow is drawn.
    constexpr TColor kKey = 0xFF00FF;
    picture.SetSize(kSize, kSize);
    TCanvas* c = picture.Canvas();
    c->Brush()->SetColor(kKey);
    c->FillRect(Rect(0, 0, kSize, kSize));
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(clWhite);
    // Open points the triangle down, from (3,5) to (11,5) and down to (7,9); closed points it
    // right, from (5,3) out to (9,7) and back to (5,11).
    if (open)
        c->Polygon({{3, 5}, {11, 5}, {7, 9}});
    else
        c->Polygon({{5, 3}, {9, 7}, {5, 11}});
}
