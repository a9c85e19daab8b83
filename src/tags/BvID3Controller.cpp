/*
 * Holds one ID3v2 tag in memory: it reads the tag from a stream into a frame list, renders the
 * list back to bytes, and tracks version and encoding choices, the modified flag and registered
 * clients. Opening goes through SetActive or OpenStream, then ReadTag with updates batched, then
 * FinishOpen, which drops frames the chosen read version lacks and tells the clients. ReadTag and
 * RenderTag refuse to nest, because both use tagStream_ and tempStream_ and clear them on leaving.
 * Frame names are claimed cheaply as frames are made and spelled out later in one pass.
 */
#include "BvID3Controller.h"

#include "BvID3Tables.h"
#include "ScopeExit.h"

#include <algorithm>
#include <unordered_map>

// Example: Name "Tag1" and "Tag is too big" give "Tag1: Tag is too big".
std::string ID3ErrorText(const TBvID3Controller* controller, const std::string& text) {
    if (controller && !controller->Name.empty())
        return controller->Name + ": " + text;
    return text;
}

TBvID3Controller::TBvID3Controller() = default;

TBvID3Controller::~TBvID3Controller() {
    clients_.clear();
    frames_.Clear();
    ClearFrameNames();
}

void TBvID3Controller::SetActive(bool value) {
    if (value == active_)
        return;
    // Closing drops the frames, their names and the file info, clears modified_ and tells the
    // clients with active false.
    if (!value) {
        frames_.Clear();
        ClearFrameNames();
        fileInfo_.ResetFileInfo();
        modified_ = false;
        active_ = false;
        NotifyClients();
        return;
    }
    // Opening reads fileName_ through OpenStream, which sets active_ only after the read has
    // returned.
    auto stream = OpenTagFile(fileName_);
    OpenStream(*stream);
}

void TBvID3Controller::OpenStream(TBvReadStream& stream) {
    // An open controller is closed first, so the clients are told once with active false before
    // the new tag is read.
    if (active_)
        SetActive(false);
    ReadTag(stream);
    active_ = true;
    FinishOpen();
}

void TBvID3Controller::FinishOpen() {
    // With a fixed read version, frames that version lacks are dropped even when the file held
    // them.
    if (ReadVersionChoice != vcAuto) {
        const TBvID3Version v = TBvID3Version(ReadVersionChoice); // vc2_2 -> ive2_2 ...
        frames_.RemoveUnsupported(v);
    }
    NotifyClients();
}

void TBvID3Controller::SetFileName(const std::string& value) {
    if (value == fileName_)
        return;
    // An open controller reopens on the new file; a closed one only takes the name.
    const bool wasActive = active_;
    SetActive(false);
    fileName_ = value;
    if (wasActive)
        SetActive(true);
}

TBvID3Version TBvID3Controller::ReadVersion() const {
    return readVersion_;
}

TBvID3Version TBvID3Controller::WriteVersion() const {
    switch (WriteVersionChoice) {
    case vcAuto: {
        // Auto keeps the tag's own version when it is 2.2, 2.3 or 2.4, and writes 2.4 for any
        // other.
        const TBvID3Version v = header_.Version();
        return v == ive2_2 || v == ive2_3 || v == ive2_4 ? v : ive2_4;
    }
    case vc2_2:
        return ive2_2;
    case vc2_3:
        return ive2_3;
    case vc2_4:
        return ive2_4;
    }
    throw EBvID3Error(ID3ErrorText(this, "Unknown version"));
}

uint8_t TBvID3Controller::AllowedEncodings(TBvID3Version v, TBvID3EncodingChoice c) const {
    if (c != ecAuto) {
        // Each forced choice maps to the encoding numbered one below it; 2.2 and 2.3 know only
        // ISO-8859-1 and UTF-16, so a forced UTF-16BE or UTF-8 becomes UTF-16 there.
        TBvID3Encoding forced = TBvID3Encoding(c - 1);
        if ((v == ive2_2 || v == ive2_3) && (forced == ienUTF_16BE || forced == ienUTF_8))
            forced = ienUTF_16;
        // The result is a mask with bit n set for each allowed encoding n.
        return uint8_t(1u << forced);
    }
    if (v == ive2_2 || v == ive2_3)
        return (1u << ienISO_8859_1) | (1u << ienUTF_16);
    if (v == ive2_4)
        return 0x0F;
    throw EBvID3Error(ID3ErrorText(this, "Unknown version"));
}

void TBvID3Controller::SetReadEncodingChoice(TBvID3EncodingChoice c) {
    // Only the fixed choices 2.2 and 2.3 reject UTF-16BE and UTF-8 here; under auto,
    // AllowedEncodings narrows them for each tag.
    if ((c == ecUTF_16BE || c == ecUTF_8) &&
        (ReadVersionChoice == vc2_2 || ReadVersionChoice == vc2_3))
        throw EBvID3Error(ID3ErrorText(this, "Encoding not supported in this version"));
    readEncodingChoice_ = c;
}

void TBvID3Controller::SetWriteEncodingChoice(TBvID3EncodingChoice c) {
    if ((c == ecUTF_16BE || c == ecUTF_8) &&
        (WriteVersionChoice == vc2_2 || WriteVersionChoice == vc2_3))
        throw EBvID3Error(ID3ErrorText(this, "Encoding not supported in this version"));
    writeEncodingChoice_ = c;
}

void TBvID3Controller::ReadTag(TBvReadStream& f) {
    // Reading and rendering share tagStream_ and tempStream_, so neither may start inside the
    // other.
    if (reading_ || writing_)
        throw EBvID3Error(ID3ErrorText(this, "Already reading or writing"));
    reading_ = true;
    tagStream_.Clear();
    BeginUpdate();
    // The guard runs on every exit, also when the read throws: the streams are emptied and
    // EndUpdate closes the batch with change event 1.
    TScopeExit endReading([this] {
        reading_ = false;
        tagStream_.Clear();
        tempStream_.Clear();
        EndUpdate();
    });

    header_.Reset();
    extendedHeader_.Reset();
    frames_.Clear();
    ClearFrameNames();
    skippedFrames_ = 0;
    // wholeFramesEnd_ is the file position just past the last frame read whole; it starts right
    // after the header.
    wholeFramesEnd_ = TBvID3Header::HeaderSize;
    bool unsynchronised = false;

    // A file shorter than the header has no tag; its file info is still read below, from position
    // 0.
    if (f.Size() >= TBvID3Header::HeaderSize) {
        std::string head(TBvID3Header::HeaderSize, '\0');
        f.Seek(0);
        head.resize(size_t(f.Read(head.data(), TBvID3Header::HeaderSize)));
        tagStream_.Assign(std::move(head));
        header_.Read(tagStream_);
        const TBvID3Version v = header_.Version();
        // Only 2.2, 2.3 and 2.4 are parsed, but any version with a tag still moves the audio start
        // below.
        if (header_.HasTag() && (v == ive2_2 || v == ive2_3 || v == ive2_4)) {
            try {
                switch (ReadVersionChoice) {
                case vcAuto:
                    readVersion_ = v;
                    break;
                default:
                    readVersion_ = TBvID3Version(ReadVersionChoice);
                }
                tagStream_.SetAllowedEncodings(AllowedEncodings(readVersion_, readEncodingChoice_));
                // A tag longer than the file (a cut-off download) gives what is there.
                const int64_t available = std::max<int64_t>(0, f.Size() - TBvID3Header::HeaderSize);
                // Example: a header size of 5000 in a file of HeaderSize + 3000 bytes gives wanted
                // 3000.
                const int64_t wanted = std::min<int64_t>(header_.Size(), available);
                // The frames are read where the file stream holds them; a stream that
                // cannot lend its bytes gives a copy.
                std::string copy;
                std::string_view body = f.View(TBvID3Header::HeaderSize, wanted);
                // A shorter view means the stream cannot lend these bytes, so they are read into
                // copy, which may itself come back short.
                if (int64_t(body.size()) != wanted) {
                    copy.resize(size_t(wanted));
                    f.Seek(TBvID3Header::HeaderSize);
                    copy.resize(size_t(f.Read(copy.data(), wanted)));
                    body = copy;
                }
                if (header_.Flags() & hfUnsynchronisation) {
                    bool previousFF = false;
                    // previousFF starts false, as no byte comes before the body.
                    tagStream_.Assign(UnsyncDecode(body, previousFF));
                    unsynchronised = true;
                } else if (copy.empty()) {
                    // The lent view keeps the stream's owner alive, so large frame values can stay
                    // views into the file's head.
                    tagStream_.AssignView(body, f.ViewOwner());
                } else {
                    tagStream_.Assign(std::move(copy));
                }
                if (header_.Flags() & hfExtendedHeader) {
                    extendedHeader_.Read(tagStream_);
                    // Positions in tagStream_ count from the body's start, so adding HeaderSize
                    // makes them file positions.
                    wholeFramesEnd_ = TBvID3Header::HeaderSize + tagStream_.Position();
                }
                ReadFrames(tagStream_, readVersion_);
            } catch (const Exception&) {
                // A damaged tag keeps the frames read before the damage.
            }
        }
    }
    int64_t audioStart = 0;
    if (header_.HasTag()) {
        // Example: a header size of 1000 puts the audio at HeaderSize + 1000.
        audioStart = int64_t(header_.Size()) + TBvID3Header::HeaderSize;
        // A tag that says it is longer than the file (a size field gone wrong, or a
        // copy cut short) would hide all the audio. The audio then begins after the
        // last frame that was there whole; positions in an unsynchronised body are
        // not file positions, so such a tag is searched from its header on.
        if (audioStart > f.Size())
            audioStart = unsynchronised ? TBvID3Header::HeaderSize : wholeFramesEnd_;
    }
    fileInfo_.ReadFileInfo(f, audioStart);
}

void TBvID3Controller::ReadFrames(TBvID3Stream& s, TBvID3Version v) {
    // A 2.2 frame has a 3-byte ID and a 6-byte header, a later one a 4-byte ID and a 10-byte
    // header; fewer bytes left than one header end the loop.
    const int idLength = v == ive2_2 ? 3 : 4;
    const int headerSize = v == ive2_2 ? 6 : 10;
    // A tag holds a dozen frames or so; the list is not grown a frame at a time.
    frames_.Reserve(16);
    while (s.BytesLeft() >= headerSize) {
        std::string id(size_t(idLength), '\0');
        if (s.Read(id.data(), idLength) < idLength)
            break;
        const TBvID3FrameID fid = StringToFrameID(id);
        // An ID mapped to fiErrorFrame or fiPaddingFrame ends the frame list.
        if (fid == fiErrorFrame || fid == fiPaddingFrame)
            break;
        // The frame joins the list before it is read, which is why a failed read must remove it;
        // only unknown IDs pass their raw text.
        TBvID3Frame* frame = frames_.Add(CreateFrame(this, fid, fid == fiUnknownFrame ? id : ""));
        try {
            // wholeFramesEnd_ advances only when Read returns true.
            if (frame->Read(s, v))
                wholeFramesEnd_ = TBvID3Header::HeaderSize + s.Position();
        } catch (const Exception&) {
            // The frame's bytes are skipped; the frames after it are still read.
            wholeFramesEnd_ = TBvID3Header::HeaderSize + s.Position();
            // Its name leaves the used-name set before the frame is removed, so a later frame can
            // take it.
            ReleaseFrameName(*frame);
            frames_.Remove(frame);
            ++skippedFrames_;
        }
    }
}

TBvID3Frame* TBvID3Controller::AddFrame(TBvID3FrameID id) {
    // Adding is allowed on an open controller and during a read.
    if (!active_ && !reading_)
        throw EBvID3Error(ID3ErrorText(this, "Controller is not active"));
    return frames_.Add(CreateFrame(this, id));
}

bool TBvID3Controller::FindFrame(TBvID3FrameID id, TBvID3Frame*& frame) const {
    int start = 0;
    // The search starts after a given frame; one not in the list (IndexOf -1, start 0) fails
    // rather than restarting from the top.
    if (frame) {
        start = frames_.IndexOf(frame) + 1;
        if (start == 0)
            return false;
    }
    for (int i = start; i < frames_.Count(); ++i)
        if (frames_.Items(i)->FrameID() == id) {
            // frame is set to the match, so a call with it finds the next frame of that ID.
            frame = frames_.Items(i);
            return true;
        }
    return false;
}

int TBvID3Controller::FrameCountOfID(TBvID3FrameID id) const {
    int n = 0;
    for (int i = 0; i < frames_.Count(); ++i)
        n += frames_.Items(i)->FrameID() == id;
    return n;
}

void TBvID3Controller::RegisterClient(void* client, TClientCallback callback) {
    // Registering a client again replaces its callback, so it is told once per change.
    UnregisterClient(client);
    clients_.emplace_back(client, std::move(callback));
}

void TBvID3Controller::UnregisterClient(void* client) {
    std::erase_if(clients_, [client](const auto& c) { return c.first == client; });
}

void TBvID3Controller::NotifyClients() {
    // A client may come or go while it is told: the ones registered now are told, from a
    // copy. The usual single client is copied without a list of its own.
    if (clients_.size() == 1) {
        // only is a copy, so the client may unregister itself inside its callback.
        const auto only = clients_.front();
        if (only.second)
            only.second(only.first, *this, active_);
        return;
    }
    const auto clients = clients_;
    for (const auto& [client, callback] : clients)
        if (callback)
            callback(client, *this, active_);
}

void TBvID3Controller::Changed(int event, TBvID3Frame* frame) {
    // Events 0 and 2 mark the tag modified unless they come from reading or rendering.
    if ((event == 0 || event == 2) && !reading_ && !writing_)
        modified_ = true;
    // Inside an update batch OnChange is held back; the batch's end reports event 1 alone.
    if (updateCount_ == 0 && OnChange)
        OnChange(event, frame);
}

void TBvID3Controller::EndUpdate() {
    // An EndUpdate with the count at zero is ignored rather than taking it below zero.
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed(1, nullptr);
}

void TBvID3Controller::SetVersion(TBvID3Version v) {
    // Versions outside 2.2 to 2.4 are clamped before the comparison.
    if (v == iveLowerThan2_2)
        v = ive2_2;
    if (v == iveHigherThan2_4)
        v = ive2_4;
    if (v == Version())
        return;
    frames_.RemoveUnsupported(v);
    header_.ChangeToVersion(v);
    extendedHeader_.ChangeToVersion(v);
}

std::string TBvID3Controller::UniqueFrameName(const std::string& idString, const char* className) {
    // Pending claims are spelled first, so the new name cannot take one they would have got.
    SpellFrameNames();
    return ClaimName(Name, idString, className);
}

void TBvID3Controller::ClaimFrameName(TBvID3Frame& frame, const std::string& idString) {
    // A claim made under another controller name waits for no one.
    if (!nameClaims_.empty() && claimPrefix_ != Name)
        SpellFrameNames();
    if (nameClaims_.empty()) {
        claimPrefix_ = Name;
        // A tag holds a dozen frames or so: the list is not grown a claim at a time.
        if (nameClaims_.capacity() == 0)
            nameClaims_.reserve(16);
    }
    // The claim's index lets ForgetNameClaim blank the entry if the frame goes first.
    frame.nameClaim_ = int(nameClaims_.size());
    nameClaims_.push_back({&frame, frame.FrameID(), frame.FrameClass(), idString});
    ++liveClaims_;
}

void TBvID3Controller::SpellFrameNames() {
    if (nameClaims_.empty())
        return;
    std::vector<TNameClaim> claims;
    // Naming runs on a local list; liveClaims_ resets because every claim is settled here.
    claims.swap(nameClaims_);
    liveClaims_ = 0;
    for (TNameClaim& c : claims) {
        // The 3-character form is used when the 4-character one is empty or begins with a NUL.
        std::string visible = c.Id == fiUnknownFrame ? c.IdString : FrameIDToString(c.Id, 4);
        if (visible[0] == '\0')
            visible = FrameIDToString(c.Id, 3);
        // A forgotten claim still takes its name in frameNames_, so later claims keep the numbers
        // they would have had.
        std::string name = ClaimName(claimPrefix_, visible, FrameClassName(c.Class));
        if (c.Frame) {
            c.Frame->name_ = std::move(name);
            c.Frame->nameClaim_ = -1;
        }
    }
    // The list keeps its room for the next claims.
    claims.clear();
    nameClaims_.swap(claims);
}

void TBvID3Controller::ForgetNameClaim(int claim) {
    // The entry stays in the list, blanked, so the indices other frames hold stay valid.
    nameClaims_[size_t(claim)].Frame = nullptr;
    --liveClaims_;
}

void TBvID3Controller::ReleaseFrameName(TBvID3Frame& frame) {
    frameNames_.erase(frame.Name());
}

void TBvID3Controller::ClearFrameNames() {
    // A frame that outlives the list still gets the name it claimed.
    if (liveClaims_ > 0)
        SpellFrameNames();
    nameClaims_.clear();
    frameNames_.clear();
}

std::string TBvID3Controller::ClaimName(const std::string& prefix, const std::string& idString,
                                        const char* className) {
    std::string name = prefix;
    // Example: prefix "Tag" and ID "TIT2" give "TagTIT2", a second one "TagTIT22"; an ID that is
    // empty or starts with a digit gets the class name, or "Frame", in front.
    if (idString.empty() || (idString[0] >= '0' && idString[0] <= '9'))
        name += className ? className : "Frame";
    name += idString;
    // The first of an identifier takes the plain name, the next ones a number from 2 on.
    const size_t base = name.size();
    // A failed insert means the name is taken; each try cuts back to base and appends the next
    // number.
    for (int n = 2; !frameNames_.insert(name).second; ++n) {
        name.resize(base);
        name += std::to_string(n);
    }
    return name;
}

std::string TBvID3Controller::RenderTag(uint32_t padding) {
    if (reading_ || writing_)
        throw EBvID3Error(ID3ErrorText(this, "Already reading or writing"));
    writing_ = true;
    TScopeExit endWriting([this] {
        writing_ = false;
        tagStream_.Clear();
        tempStream_.Clear();
    });
    const TBvID3Version v = WriteVersion();
    tagStream_.Clear();
    tagStream_.SetAllowedEncodings(AllowedEncodings(v, writeEncodingChoice_));
    for (int i = 0; i < frames_.Count(); ++i) {
        TBvID3Frame* frame = frames_.Items(i);
        // Frames the write version does not support are left out of the bytes but stay in the
        // list.
        if (frame->SupportsVersion(v))
            frame->Write(tagStream_, v);
    }
    std::string body = tagStream_.Bytes();
    tagStream_.Clear();
    // 2.2 gets no extended header even with the flag set; it is rendered after the frames and put
    // in front of them.
    if (header_.Flags() & hfExtendedHeader && v != ive2_2) {
        extendedHeader_.Write(tagStream_);
        body = tagStream_.Bytes() + body;
        tagStream_.Clear();
    }
    // Unsynchronisation covers the extended header and the frames, not the padding added next.
    if (header_.Flags() & hfUnsynchronisation)
        body = UnsyncEncode(body);
    body.append(padding, '\0');
    // The body's size, padding included, must fit within TBvID3Header::MaxSize.
    if (body.size() > TBvID3Header::MaxSize)
        throw EBvID3Error(ID3ErrorText(this, "Tag is too big"));
    // The header is written last, with the final size, and goes in front of the body.
    header_.SetSize(uint32_t(body.size()));
    header_.Write(tagStream_);
    return tagStream_.Bytes() + body;
}
