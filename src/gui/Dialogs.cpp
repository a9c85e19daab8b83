/*
 * Routes the dialogs here (message boxes, text input, folder picking and file open/save) through
 * one request/answer pair. Each public function fills a TDialogRequest, and Ask hands it to the
 * installed responder if one is set, otherwise to the Qt dialogs. Paths go out converted from
 * program form to local form and come back converted the other way; a path that fails conversion
 * is cleared or dropped rather than passed on. TOpenDialog keeps its file list, history and
 * natural size across calls, and Execute asks for a save dialog when Saving() is true.
 * MessageBoxShownText and PlaceInWorkArea are pure helpers that show no dialog.
 */
#include "Dialogs.h"

#include "TextCodec.h"

#include "Forms.h"
#include "ShellAPI.h"
#include "qt/WidgetBinding.h"

namespace {

// A function-local static, so SetDialogResponder and Ask share one responder that exists before
// the first call.
TDialogResponder& Responder() {
    static TDialogResponder responder;
    return responder;
}

TDialogAnswer Ask(const TDialogRequest& request) {
    // Runs before either branch, so it happens whether a responder or Qt answers.
    PointerLeftEveryWindow();
    // An empty responder falls back to the Qt dialogs.
    if (Responder())
        return Responder()(request);
    return BvQt::AskQt(request);
}

} // namespace

// Passing an empty responder restores the Qt dialogs.
void SetDialogResponder(TDialogResponder responder) {
    Responder() = std::move(responder);
}

int ShowMessageBox(const std::string& text, const std::string& caption, int flags) {
    TDialogRequest r;
    r.Kind = TDialogRequest::dkMessage;
    r.Caption = caption;
    r.Text = text;
    r.Flags = flags;
    return Ask(r).Button;
}

std::string MessageBoxShownText(const std::string& text) {
    // Longer runs lose their middle; the two ends (a path's drive and its file name) stay.
    constexpr size_t kLongestRun = 1000;
    // Example: a 1500-code-point run shows its first 480 and last 480 with one ellipsis between
    // them.
    constexpr size_t kKeptEachEnd = 480;
    constexpr size_t kWrapEvery = 48;
    const std::string zeroWidthSpace = "\xE2\x80\x8B";
    // Split into code points, lines unified to "\n".
    std::vector<std::string> chars;
    chars.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\r') {
            chars.emplace_back("\n");
            // "\r\n" consumes two bytes and a lone "\r" one, and both become a single "\n".
            i += i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        size_t next = i;
        // Relies on DecodeUtf8 moving next past the code point at i; the substring keeps that code
        // point's raw bytes.
        DecodeUtf8(text, next);
        chars.emplace_back(text.substr(i, next - i));
        i = next;
    }
    auto isBreak = [](const std::string& c) { return c == " " || c == "\n" || c == "\t"; };
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t i = 0;
    while (i < chars.size()) {
        if (isBreak(chars[i])) {
            out += chars[i++];
            continue;
        }
        size_t end = i;
        while (end < chars.size() && !isBreak(chars[end]))
            ++end;
        // Lengths here count code points, not bytes.
        const bool cut = end - i > kLongestRun;
        size_t sinceBreak = 0;
        for (size_t k = i; k < end; ++k) {
            if (cut && k == i + kKeptEachEnd) {
                out += "\xE2\x80\xA6" + zeroWidthSpace; // an ellipsis where the middle was
                // After the loop's ++k this resumes at end - 480. Example: i = 0 and end = 1500
                // sets k to 1019, so 1020 to 1499 are copied.
                k = end - kKeptEachEnd - 1;
                sinceBreak = 0;
                continue;
            }
            out += chars[k];
            const bool separator = chars[k] == "\\" || chars[k] == "/";
            // A zero-width space follows each slash or backslash and every 48th code point since
            // the last break, giving wrap points, but never after a run's last character.
            if (k + 1 < end && (separator || ++sinceBreak >= kWrapEvery)) {
                out += zeroWidthSpace;
                sinceBreak = 0;
            }
        }
        i = end;
    }
    return out;
}

void ShowMessage(const std::string& text) {
    // The caption is empty when there is no Application.
    ShowMessageBox(text, Application ? Application->Title() : std::string(), MB_OK);
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    int flags = MB_OK;
    // Example: mbYes|mbNo|mbCancel gives MB_YESNOCANCEL; a button set matching no branch keeps
    // MB_OK.
    if ((buttons & mbYes) && (buttons & mbNo))
        flags = (buttons & mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    else if ((buttons & mbOK) && (buttons & mbCancel))
        flags = MB_OKCANCEL;
    else if (buttons & mbAbort)
        flags = MB_ABORTRETRYIGNORE;
    else if ((buttons & mbRetry) && (buttons & mbCancel))
        flags = MB_RETRYCANCEL;
    switch (type) {
    case TMsgDlgType::mtWarning:
        flags |= MB_ICONWARNING;
        break;
    case TMsgDlgType::mtError:
        flags |= MB_ICONSTOP;
        break;
    case TMsgDlgType::mtInformation:
        flags |= MB_ICONINFORMATION;
        break;
    case TMsgDlgType::mtConfirmation:
        flags |= MB_ICONQUESTION;
        break;
    default:
        break;
    }
    static const char* kCaptions[] = {"Warning", "Error", "Information", "Confirm", ""};
    std::string caption = kCaptions[static_cast<int>(type)];
    // Only the last, empty entry falls back to the application title.
    if (caption.empty() && Application)
        caption = Application->Title();
    // Button IDs and modal results share their numbers.
    return ShowMessageBox(text, caption, flags);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    TDialogRequest r;
    r.Kind = TDialogRequest::dkInput;
    r.Caption = caption;
    r.Text = prompt;
    r.Value = value;
    TDialogAnswer a = Ask(r);
    // The value is overwritten only on acceptance, so a cancel keeps the caller's text.
    if (a.Accepted)
        value = a.Text;
    return a.Accepted;
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultValue) {
    std::string value = defaultValue;
    // On cancel the default value is returned unchanged.
    InputQuery(caption, prompt, value);
    return value;
}

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory,
                     bool allowCreate, int helpContext) {
    TDialogRequest r;
    r.Kind = TDialogRequest::dkSelectFolder;
    r.Caption = caption;
    r.AllowCreate = allowCreate;
    r.HelpContext = helpContext;
    // A non-empty directory is the start point; root is used only when it is empty.
    std::string start = directory.empty() ? root : directory;
    try {
        // If either conversion throws, both are cleared and the dialog opens with no start or
        // root.
        r.Value = start.empty() ? std::string() : ProgramPathToLocal(start);
        r.Root = root.empty() ? std::string() : ProgramPathToLocal(root);
    } catch (const Exception&) {
        r.Value.clear();
        r.Root.clear();
    }
    TDialogAnswer a = Ask(r);
    if (!a.Accepted || a.Paths.empty())
        return false;
    try {
        // Only the first chosen path is used; if it cannot be converted, directory stays
        // unchanged.
        directory = LocalPathToProgram(a.Paths.front());
    } catch (const Exception&) {
        return false;
    }
    return true;
}

TRect PlaceInWorkArea(const TRect& area, int width, int height, int naturalWidth,
                      int naturalHeight) {
    // At least the natural size, but never wider or taller than the area; a negative area size
    // counts as 0.
    const int w = std::min(std::max(width, naturalWidth), std::max(0, area.Width()));
    const int h = std::min(std::max(height, naturalHeight), std::max(0, area.Height()));
    const int left = area.Left + (area.Width() - w) / 2;
    // Centred horizontally, with a third of the spare height above. Example: area top 0, height
    // 900, h 300 gives top 200.
    const int top = area.Top + (area.Height() - h) / 3;
    return {left, top, left + w, top + h};
}

const TClassInfo& TOpenDialog::StaticClassInfo() {
    static const TClassInfo info("TOpenDialog", &TComponent::StaticClassInfo(), {}, "Dialogs");
    return info;
}
const TClassInfo& TSaveDialog::StaticClassInfo() {
    static const TClassInfo info("TSaveDialog", &TOpenDialog::StaticClassInfo(), {}, "Dialogs");
    return info;
}

TOpenDialog::TOpenDialog(TComponent* owner)
    : TComponent(owner), files_(std::make_unique<TStringList>()),
      historyList_(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() {
    Destroying();
}

void TOpenDialog::SetHistoryList(const TStrings* value) {
    if (value)
        historyList_->Assign(*value);
    else
        historyList_->Clear();
}

bool TOpenDialog::Execute() {
    TDialogRequest r;
    r.Kind = Saving() ? TDialogRequest::dkSaveFile : TDialogRequest::dkOpenFile;
    r.Caption = Title;
    r.Filter = Filter;
    r.MultiSelect = (Options & ofAllowMultiSelect) != 0;
    r.HelpContext = HelpContext;
    try {
        // FileName takes priority over InitialDir.
        if (!FileName.empty())
            r.Value = ProgramPathToLocal(FileName);
        else if (!InitialDir.empty())
            r.Value = ProgramPathToLocal(InitialDir);
    } catch (const Exception&) {
        r.Value.clear();
    }
    r.FileNameCombo = FileEditStyle == TFileEditStyle::fsComboBox;
    if (r.FileNameCombo)
        for (const std::string& name : historyList_->Items()) {
            try {
                r.History.push_back(ProgramPathToLocal(name));
            } catch (const Exception&) {
                r.History.push_back(name); // a bare name, or one of no drive: as it is
            }
        }
    PrepareRequest(r);
    // Cleared so that an error from an earlier call does not persist.
    lastError_ = 0;
    TDialogAnswer a;
    try {
        a = Ask(r);
    } catch (const std::exception&) {
        // The error is recorded and the exception rethrown, leaving files_ and the natural size as
        // they were.
        lastError_ = CDERR_DIALOGFAILURE;
        throw;
    }
    // Cleared and the natural size stored before the accept check, so a cancel leaves an empty
    // list.
    files_->Clear();
    naturalWidth_ = a.NaturalWidth;
    naturalHeight_ = a.NaturalHeight;
    if (!a.Accepted || a.Paths.empty())
        return false;
    for (const auto& p : a.Paths) {
        try {
            files_->Add(LocalPathToProgram(p));
        } catch (const Exception&) {
            // A file outside every drive cannot be named in the program's form.
        }
    }
    // Every chosen path failed conversion.
    if (files_->Count() == 0) {
        lastError_ = FNERR_INVALIDFILENAME;
        return false;
    }
    FileName = files_->Get(0);
    if (Saving() && !DefaultExt.empty()) {
        // npos + 1 wraps to 0, so a name with no backslash is taken whole. Example:
        // "C:\a.b\report" gives "report", which has no dot and gets DefaultExt appended.
        std::string base = FileName.substr(FileName.find_last_of('\\') + 1);
        if (base.find('.') == std::string::npos)
            FileName += "." + DefaultExt;
    }
    return true;
}
