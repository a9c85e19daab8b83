/*
 * Implements the ID3v2 component's property groups by looking up frames in the owner's frame list
 * by identifier and class. Getters read the first matching frame, or the selected one for user
 * texts and links, and fall back to an empty string, zero or a zero date. Setters go through
 * FirstOrNew, CurrentOrNew or FrameOrNew, so they do nothing while the component is inactive and
 * create the frame when it is missing; those that assign frame fields directly then call
 * UpdateFrameSize. Encoded texts are stored as a single-byte/UTF-16 pair built from UTF-8, and
 * read back in the form the frame's encoding selects. Pictures are mirrored lazily: an open or
 * close marks them stale, the next Pictures call reloads them from the frames, and a picture the
 * caller changes is written back through PictureChanged.
 */
#include "BvID3v2.h"

#include "BvID3DoubleListFrame.h"
#include "BvID3NumberFrame.h"
#include "BvID3OwnershipFrame.h"
#include "BvID3PlayCounterFrame.h"
#include "BvID3PopularimeterFrame.h"
#include "BvID3SimpleListFrame.h"
#include "BvID3Tables.h"
#include "BvID3TextFrame.h"
#include "BvID3TimestampFrame.h"
#include "BvID3URLFrame.h"
#include "BvID3URLUserFrame.h"
#include "BvID3UserFrame.h"
#include "TextCodec.h"

#include <algorithm>

namespace {

// Picks the stored form that the frame's encoding names: the single-byte Ansi string as is for
// ISO-8859-1, and for any other encoding the UTF-16 form converted to UTF-8.
std::string Text(const TBvID3StringPair& p, TBvID3Encoding e) {
    return e == ienISO_8859_1 ? p.Ansi : Utf16ToUtf8(p.Wide);
}

// Builds both forms from one UTF-8 value, so the frame holds matching text whichever of the two
// forms its encoding later selects.
TBvID3StringPair Pair(const std::string& s) {
    return {s, Utf8ToUtf16(s)};
}

} // namespace

TBvID3v2::TBvID3v2() {
    // The controller calls this with the new active state; it only marks the pictures stale, so
    // frames are copied into picture objects on the next Pictures call rather than on every open.
    RegisterClient(this, [this](void*, TBvID3Controller&, bool active) { images_.Reload(active); });
    SetWriteEncodingChoice(ecISO_8859_1);
    SetReadEncodingChoice(ecISO_8859_1);
    Options = 3;
}

TBvID3v2::~TBvID3v2() {
    // Removed under the same key it was registered with, so the controller stops calling into
    // images_ once the component is destroyed.
    UnregisterClient(this);
}

std::string TBvID3v2::FrameIDToStringVisible(TBvID3FrameID id) {
    // A zero first character means the identifier has no four-character form, and the
    // three-character name is used for the error text instead.
    std::string s = FrameIDToString(id, 4);
    return s[0] ? s : FrameIDToString(id, 3);
}

uint32_t TBvID3v2::PlayCounter() const {
    auto* f = First<TBvID3PlayCounterFrame>(fiPlayCounter);
    return f ? f->Counter : 0;
}

void TBvID3v2::SetPlayCounter(uint32_t value) {
    // FirstOrNew returns null only while inactive, so setting the counter of a closed tag is
    // dropped.
    if (auto* f = FirstOrNew<TBvID3PlayCounterFrame>(fiPlayCounter))
        f->Counter = value;
}

std::string TBvID3Text::GetText(TBvID3FrameID id) const {
    auto* f = owner_.First<TBvID3TextFrame>(id);
    return f ? f->Text() : std::string();
}

void TBvID3Text::SetText(TBvID3FrameID id, const std::string& value) {
    if (auto* f = owner_.FirstOrNew<TBvID3TextFrame>(id))
        f->SetText(value);
}

TStrings& TBvID3Text::GetList(TBvID3FrameID id) {
    // There is no frame to hand out while inactive: the member list is cleared on each call and
    // returned, so anything a caller adds to it is lost at the next call.
    if (!owner_.Active()) {
        inactiveList_.Clear();
        return inactiveList_;
    }
    // Dereferenced without a check because FirstOrNew returns null only while inactive; a frame
    // class mismatch throws instead.
    return owner_.FirstOrNew<TBvID3SimpleListFrame>(id)->List();
}

void TBvID3Text::SetList(TBvID3FrameID id, const TStrings& value) {
    if (auto* f = owner_.FirstOrNew<TBvID3SimpleListFrame>(id))
        f->List().Assign(value);
}

uint32_t TBvID3Text::GetNumber(TBvID3FrameID id) const {
    auto* f = owner_.First<TBvID3NumberFrame>(id);
    return f ? f->Value() : 0;
}

void TBvID3Text::SetNumber(TBvID3FrameID id, uint32_t value) {
    if (auto* f = owner_.FirstOrNew<TBvID3NumberFrame>(id))
        f->SetValue(value);
}

TDateTime TBvID3Text::GetTimestamp(TBvID3FrameID id) const {
    auto* f = owner_.First<TBvID3TimestampFrame>(id);
    return f ? f->Value() : 0;
}

void TBvID3Text::SetTimestamp(TBvID3FrameID id, TDateTime value) {
    if (auto* f = owner_.FirstOrNew<TBvID3TimestampFrame>(id))
        f->SetValue(value);
}

std::string TBvID3Web::GetURL(TBvID3FrameID id) const {
    auto* f = owner_.First<TBvID3URLFrame>(id);
    return f ? f->URL : std::string();
}

void TBvID3Web::SetURL(TBvID3FrameID id, const std::string& value) {
    if (auto* f = owner_.FirstOrNew<TBvID3URLFrame>(id)) {
        f->URL = value;
        f->UpdateFrameSize();
    }
}

int TBvID3IndexedGroup::ItemCount() const {
    return owner_.FrameCountOfID(id_);
}

int TBvID3IndexedGroup::ItemIndex() const {
    if (!owner_.Active())
        return -1;
    // The stored index is clamped on read, not on write. With three frames, an index of 5 reads as
    // 2. With no frames the upper bound ItemCount()-1 is -1, so the result is -1 and nothing is
    // selected.
    return std::clamp(itemIndex_, -1, ItemCount() - 1);
}

void TBvID3IndexedGroup::SetItemIndex(int index) {
    // Only the lower bound is enforced here; the upper one depends on how many frames exist when
    // the index is read.
    itemIndex_ = std::max(-1, index);
}

TBvID3Frame* TBvID3IndexedGroup::Current() const {
    const int index = ItemIndex();
    if (index < 0)
        return nullptr;
    TBvID3Frame* f = nullptr;
    // f starts null and is handed to every FindFrame call. Index 2 makes three calls, and the
    // frame the third call leaves in f is returned. Any failing call gives null.
    for (int i = 0; i <= index; ++i)
        if (!owner_.FindFrame(id_, f))
            return nullptr;
    return f;
}

TBvID3Frame* TBvID3IndexedGroup::CurrentOrNew() {
    if (!owner_.Active())
        return nullptr;
    if (TBvID3Frame* f = Current())
        return f;
    // Nothing is selected, or the selected frame is missing. A new frame of the group's identifier
    // is added and the selection moves to the last index, so the following getters read it back.
    TBvID3Frame* f = owner_.AddFrame(id_);
    itemIndex_ = ItemCount() - 1;
    return f;
}

std::string TBvID3UDText::Description() const {
    // The cast also yields null when the selected frame is of another class, and the getter then
    // reads as empty.
    auto* f = dynamic_cast<TBvID3UserFrame*>(Current());
    return f ? Text(f->Description, f->Encoding()) : std::string();
}

std::string TBvID3UDText::Value() const {
    auto* f = dynamic_cast<TBvID3UserFrame*>(Current());
    return f ? Text(f->Value, f->Encoding()) : std::string();
}

void TBvID3UDText::SetDescription(const std::string& v) {
    if (auto* f = dynamic_cast<TBvID3UserFrame*>(CurrentOrNew())) {
        // Both forms are replaced together, then the frame's size is recomputed to cover the new
        // text.
        f->Description = Pair(v);
        f->UpdateFrameSize();
    }
}

void TBvID3UDText::SetValue(const std::string& v) {
    if (auto* f = dynamic_cast<TBvID3UserFrame*>(CurrentOrNew())) {
        f->Value = Pair(v);
        f->UpdateFrameSize();
    }
}

std::string TBvID3UDUrl::Description() const {
    auto* f = dynamic_cast<TBvID3URLUserFrame*>(Current());
    return f ? Text(f->Description, f->Encoding()) : std::string();
}

std::string TBvID3UDUrl::URL() const {
    auto* f = dynamic_cast<TBvID3URLUserFrame*>(Current());
    // The URL is kept as a plain string, not an encoded pair, so it is returned unchanged.
    return f ? f->URL : std::string();
}

void TBvID3UDUrl::SetDescription(const std::string& v) {
    if (auto* f = dynamic_cast<TBvID3URLUserFrame*>(CurrentOrNew())) {
        f->Description = Pair(v);
        f->UpdateFrameSize();
    }
}

void TBvID3UDUrl::SetURL(const std::string& v) {
    if (auto* f = dynamic_cast<TBvID3URLUserFrame*>(CurrentOrNew())) {
        f->URL = v;
        f->UpdateFrameSize();
    }
}

int TBvID3Ipl::ItemCount() const {
    // The group counts pairs inside the first involved-people frame, not frames of that
    // identifier.
    auto* f = owner_.First<TBvID3DoubleListFrame>(fiInvolvedPeople);
    return f ? f->Count() : 0;
}

int TBvID3Ipl::ItemIndex() const {
    if (!owner_.Active())
        return -1;
    return std::clamp(itemIndex_, -1, ItemCount() - 1);
}

void TBvID3Ipl::SetItemIndex(int index) {
    itemIndex_ = std::max(-1, index);
}

std::string TBvID3Ipl::Job() const {
    auto* f = owner_.First<TBvID3DoubleListFrame>(fiInvolvedPeople);
    const int i = ItemIndex();
    return f && i >= 0 ? f->Job(i) : std::string();
}

std::string TBvID3Ipl::Person() const {
    auto* f = owner_.First<TBvID3DoubleListFrame>(fiInvolvedPeople);
    const int i = ItemIndex();
    return f && i >= 0 ? f->Person(i) : std::string();
}

void TBvID3Ipl::SetJob(const std::string& value) {
    auto* f = owner_.FirstOrNew<TBvID3DoubleListFrame>(fiInvolvedPeople);
    if (!f)
        return;
    // The frame is found or created before the index is read, so ItemIndex clamps against that
    // frame's pair count. In a new, empty frame the default index 0 clamps to -1, and a pair is
    // added.
    const int i = ItemIndex();
    if (i < 0)
        itemIndex_ = f->AddItem(value, "");
    else
        f->SetJob(i, value);
}

void TBvID3Ipl::SetPerson(const std::string& value) {
    auto* f = owner_.FirstOrNew<TBvID3DoubleListFrame>(fiInvolvedPeople);
    if (!f)
        return;
    const int i = ItemIndex();
    if (i < 0)
        itemIndex_ = f->AddItem("", value);
    else
        f->SetPerson(i, value);
}

std::string TBvID3Owner::Price() const {
    auto* f = owner_.First<TBvID3OwnershipFrame>(fiOwnership);
    return f ? f->PricePayed : std::string();
}

TDateTime TBvID3Owner::DatePurchased() const {
    auto* f = owner_.First<TBvID3OwnershipFrame>(fiOwnership);
    // A missing frame reads as the zero TDateTime.
    return f ? f->DateOfPurch : 0;
}

std::string TBvID3Owner::Seller() const {
    auto* f = owner_.First<TBvID3OwnershipFrame>(fiOwnership);
    return f ? Text(f->Seller, f->Encoding()) : std::string();
}

void TBvID3Owner::SetPrice(const std::string& value) {
    if (auto* f = owner_.FirstOrNew<TBvID3OwnershipFrame>(fiOwnership)) {
        f->PricePayed = value;
        f->UpdateFrameSize();
    }
}

void TBvID3Owner::SetDatePurchased(TDateTime value) {
    if (auto* f = owner_.FirstOrNew<TBvID3OwnershipFrame>(fiOwnership)) {
        f->DateOfPurch = value;
        f->UpdateFrameSize();
    }
}

void TBvID3Owner::SetSeller(const std::string& value) {
    if (auto* f = owner_.FirstOrNew<TBvID3OwnershipFrame>(fiOwnership)) {
        f->Seller = Pair(value);
        f->UpdateFrameSize();
    }
}

std::string TBvID3Popularimeter::EMailAddress() const {
    auto* f = owner_.First<TBvID3PopularimeterFrame>(fiPopularimeter);
    return f ? f->EMailAddress : std::string();
}

uint8_t TBvID3Popularimeter::Rating() const {
    auto* f = owner_.First<TBvID3PopularimeterFrame>(fiPopularimeter);
    return f ? f->Rating : 0;
}

uint32_t TBvID3Popularimeter::Counter() const {
    auto* f = owner_.First<TBvID3PopularimeterFrame>(fiPopularimeter);
    return f ? f->Counter : 0;
}

void TBvID3Popularimeter::SetEMailAddress(const std::string& value) {
    if (auto* f = owner_.FirstOrNew<TBvID3PopularimeterFrame>(fiPopularimeter)) {
        f->EMailAddress = value;
        f->UpdateFrameSize();
    }
}

void TBvID3Popularimeter::SetRating(uint8_t value) {
    if (auto* f = owner_.FirstOrNew<TBvID3PopularimeterFrame>(fiPopularimeter)) {
        f->Rating = value;
        f->UpdateFrameSize();
    }
}

void TBvID3Popularimeter::SetCounter(uint32_t value) {
    if (auto* f = owner_.FirstOrNew<TBvID3PopularimeterFrame>(fiPopularimeter)) {
        f->Counter = value;
        f->UpdateFrameSize();
    }
}

std::string TBvID3PicturesDesc::Info(TBvID3PictureType type) const {
    return images_.Info(type);
}

void TBvID3PicturesDesc::SetInfo(TBvID3PictureType type, const std::string& value) {
    images_.SetInfo(type, value);
}

TBvID3Images::TBvID3Images(TBvID3v2& owner) : TBvID3Persistent(owner) {}

void TBvID3Images::Wire() {
    // wired_ is set first. Each callback captures its type's index, so a change to any picture
    // object reaches PictureChanged with its own type.
    wired_ = true;
    for (int t = 0; t < PictureTypeCount; ++t)
        pictures_.Picture(TBvID3PictureType(t)).OnChange = [this, t](TBvID3Picture&) {
            PictureChanged(TBvID3PictureType(t));
        };
}

void TBvID3Images::Load() {
    // Cleared before the pass; from here on, SetPicture also copies its bytes into the picture
    // object.
    stale_ = false;
    // The first frame of each type holds its picture, as Picture finds it.
    bool found[PictureTypeCount] = {};
    // While inactive no frame is read, and the second loop clears every picture.
    if (owner_.Active())
        for (int i = 0; i < owner_.Frames().Count(); ++i)
            if (auto* p = dynamic_cast<const TBvID3PictureFrame*>(owner_.Frames().Items(i))) {
                const int t = int(p->PictureType);
                // Types outside the array are skipped. Later frames of an already seen type are
                // ignored, so the loaded picture comes from the same frame that Picture(type)
                // returns.
                if (t >= 0 && t < PictureTypeCount && !found[t]) {
                    found[t] = true;
                    pictures_.Picture(TBvID3PictureType(t)).SetStored(p->DataView());
                }
            }
    // Types with no frame are cleared, so a picture from a previous tag does not survive a reload.
    for (int t = 0; t < PictureTypeCount; ++t)
        if (!found[t])
            pictures_.Picture(TBvID3PictureType(t)).SetStored({});
}

void TBvID3Images::PictureChanged(TBvID3PictureType type) {
    // A change made while inactive stays in the picture object and reaches no frame.
    if (!owner_.Active())
        return;
    const TBvID3Picture& picture = pictures_.Picture(type);
    if (picture.Empty()) {
        // An emptied picture takes its frame with it rather than leaving an
        // empty picture frame in the tag.
        if (auto* frame = const_cast<TBvID3PictureFrame*>(Picture(type)))
            owner_.Frames().Remove(frame);
        return;
    }
    TBvID3PictureFrame* frame = FrameOrNew(type);
    // The MIME type follows the picture's graphic class and the URL is cleared, so the frame holds
    // the picture's bytes rather than a link.
    frame->MIMEType = PictureMIMEType(picture.GraphicClassName());
    frame->URL.clear();
    frame->LoadFromBytes(picture.Data());
}

TBvID3PictureFrame* TBvID3Images::FrameOrNew(TBvID3PictureType type) {
    // Reuses the first frame of the type, the one Picture(type) and Load read, so readers and
    // writers agree on which frame holds a type.
    if (auto* p = const_cast<TBvID3PictureFrame*>(Picture(type)))
        return p;
    auto* p = dynamic_cast<TBvID3PictureFrame*>(owner_.AddFrame(fiPicture));
    // Only the type is set on a new frame; the caller fills in the rest.
    p->PictureType = type;
    return p;
}

const TBvID3PictureFrame* TBvID3Images::Picture(TBvID3PictureType type) const {
    for (int i = 0; i < owner_.Frames().Count(); ++i)
        if (auto* p = dynamic_cast<const TBvID3PictureFrame*>(owner_.Frames().Items(i)))
            if (p->PictureType == type)
                return p;
    return nullptr;
}

std::string TBvID3Images::Info(TBvID3PictureType type) const {
    const TBvID3PictureFrame* p = Picture(type);
    return p ? Text(p->Description, p->Encoding()) : std::string();
}

void TBvID3Images::SetInfo(TBvID3PictureType type, const std::string& value) {
    if (!owner_.Active())
        return;
    TBvID3PictureFrame* p = FrameOrNew(type);
    p->Description = Pair(value);
    p->UpdateFrameSize();
}

void TBvID3Images::SetPicture(TBvID3PictureType type, const std::string& mimeType,
                              std::string_view data) {
    if (!owner_.Active())
        return;
    TBvID3PictureFrame* p = FrameOrNew(type);
    p->MIMEType = mimeType;
    p->LoadFromBytes(data);
    // While stale, the next Pictures call reloads everything from the frames anyway, so only an
    // up-to-date set needs the bytes copied in.
    if (!stale_)
        pictures_.Picture(type).SetStored(data);
}
