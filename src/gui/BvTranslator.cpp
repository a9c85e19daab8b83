/*
 * Applies a language file to the running program's components. An XML document is loaded and
 * walked from the application object; a child element names a component the current one owns, or
 * else one of its published properties, and text, number, enumeration and set properties are set
 * from attributes or element text. TBvTranslatorStrings lets code register string variables by
 * name so the same file can set them. An ignore list keeps certain classes and properties, such as
 * names and user settings, untouched. Overlong texts are cut at a character boundary, and refusals
 * and cuts become one warning, each reported once per file across calls.
 */
#include "BvTranslator.h"

#include "BvSimpleXml.h"
#include "Classes.h"
#include "Collections.h"
#include "ComCtrls.h"
#include "Files.h"
#include "Forms.h"
#include "Menus.h"
#include "RtRTTI.h"
#include "RtStrings.h"
#include "ScopeExit.h"
#include "StdCtrls.h"

#include <algorithm>
#include <climits>

namespace {

// "\n" (backslash, n) is a line break; properties take only the first.
std::string LineBreaks(std::string text, bool all) {
    size_t pos = 0;
    // Each "\n" pair becomes CR LF and the search goes on after it: with all false, "a\nb\nc"
    // becomes "a", a line break, then "b\nc" unchanged.
    while ((pos = text.find("\\n", pos)) != std::string::npos) {
        text.replace(pos, 2, "\r\n");
        pos += 2;
        if (!all)
            break;
    }
    return text;
}

std::string Attribute(TBvSimpleXMLElem* element, std::string_view name) {
    // An element with no attributes gives an empty text without Properties being touched.
    return element->PropertyCount() ? element->Properties().Value(name, "") : std::string();
}

int64_t IntAttribute(TBvSimpleXMLElem* element, std::string_view name, int64_t fallback) {
    // An element with no attributes gives the fallback.
    return element->PropertyCount() ? element->Properties().IntValue(name, fallback) : fallback;
}

// Containers are known by class name, walking the parents, as the framework's are.
bool IsA(const TPersistent* object, std::string_view className) {
    // A null object is never a match.
    return object && object->ClassInfo().InheritsFrom(className);
}

} // namespace

// ---------------------------------------------------------------- TBvTranslatorStrings

const TClassInfo& TBvTranslatorStrings::StaticClassInfo() {
    static const TClassInfo info("TBvTranslatorStrings", &TComponent::StaticClassInfo(), {},
                                 "BvTranslator");
    return info;
}

TBvTranslatorStrings::TBvTranslatorStrings(TComponent* owner) : TComponent(owner) {}
TBvTranslatorStrings::~TBvTranslatorStrings() {
    Destroying();
}

void TBvTranslatorStrings::Add(const std::string& name, std::string& value) {
    // Only a pointer to the caller's string is kept, so the string must outlive this entry;
    // SetValue writes through it.
    entries_.push_back({name, &value});
}

int TBvTranslatorStrings::IndexOf(const std::string& name) const {
    // Names match case-insensitively, and the first match wins, so a later entry of the same name
    // is never set; -1 means none.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (AnsiSameText(entries_[i].first, name))
            return static_cast<int>(i);
    return -1;
}

void TBvTranslatorStrings::SetValue(int index, const std::string& text) {
    // An index out of range throws EListError instead of writing anywhere.
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    *entries_[static_cast<size_t>(index)].second = text;
}

// ---------------------------------------------------------------- TBvTranslator

const TClassInfo& TBvTranslator::StaticClassInfo() {
    static const TClassInfo info("TBvTranslator", &TComponent::StaticClassInfo(), {},
                                 "BvTranslator");
    return info;
}

TBvTranslator::TBvTranslator(TComponent* owner)
    : TComponent(owner), xml_(std::make_unique<TBvSimpleXML>()) {
    // No component's Name is ever translated, which keeps owned components findable by name.
    IgnoreProperty(TComponent::StaticClassInfo(), "Name");
    // The values of settings: what the user typed or chose stays what it is, whatever
    // language is chosen (the encoder's path and arguments, every option).
    for (const char* prop : {"Checked", "ItemIndex", "State"})
        IgnoreProperty(TPersistent::StaticClassInfo(), prop);
    // Edit fields and combo boxes keep what the user typed.
    for (const char* prop : {"Text", "Caption", "Lines", "EditMask"})
        IgnoreProperty(TCustomEdit::StaticClassInfo(), prop);
    for (const char* prop : {"Text", "Caption"})
        IgnoreProperty(TCustomComboBox::StaticClassInfo(), prop);
}

TBvTranslator::~TBvTranslator() {
    Destroying();
}

void TBvTranslator::IgnoreClass(const TClassInfo& info) {
    // An existing entry for the class becomes a whole-class ignore by dropping its property list.
    for (auto& e : ignores_)
        if (e.Class == &info) {
            e.Props.clear();
            return;
        }
    ignores_.push_back({&info, {}});
}

void TBvTranslator::IgnoreProperty(const TClassInfo& info, const std::string& propName) {
    for (auto& e : ignores_)
        if (e.Class == &info) {
            // An entry with no properties already ignores the whole class, so a property added to
            // it is not stored and the entry stays whole.
            if (!e.Props.empty())
                e.Props.push_back(propName);
            return;
        }
    ignores_.push_back({&info, {propName}});
}

bool TBvTranslator::IsIgnored(const TClassInfo& info, const std::string& propName) {
    for (size_t i = 0; i < ignores_.size(); ++i) {
        const TIgnore& e = ignores_[i];
        // Matching is by inheritance, so an entry for a base class also covers all its
        // descendants. An empty propName asks only about whole-class ignores.
        if (!info.InheritsFrom(*e.Class))
            continue;
        if (e.Props.empty()) {
            // A whole-class hit moves to the front; it is asked for most.
            if (i > 0) {
                TIgnore hit = e;
                // The loop returns right after reordering, so no further index is read from the
                // changed vector.
                ignores_.erase(ignores_.begin() + static_cast<long>(i));
                ignores_.insert(ignores_.begin(), hit);
            }
            return true;
        }
        if (!propName.empty())
            for (const auto& p : e.Props)
                if (SameText(p, propName))
                    return true;
    }
    return false;
}

void TBvTranslator::Translate(const std::string& fileName) {
    // Each call starts with no warning; only this file's refusal or cut texts can set one.
    warning_.clear();
    try {
        // Read whole and bounded first: a named pipe is never waited on, and a file far
        // larger than any language file is refused before the parser spends time on it.
        const std::string bytes = RegularFileToString(fileName, MaxFileBytes);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        xml_->LoadFromStream(stream);
    } catch (const EFileRefused& e) {
        // A refusal carries its own message; other failures are prefixed with the file name.
        NotApplied(fileName, e.Message());
        return;
    } catch (const Exception& e) {
        NotApplied(fileName,
                   "\"" + fileName + "\" is no language file that can be read: " + e.Message());
        return;
    } catch (const std::exception& e) {
        NotApplied(fileName, "\"" + fileName + "\" could not be read: " + e.what());
        return;
    }
    try {
        // Only the file's bare name is passed on, for use in warnings.
        ApplyRoot(ExtractFileName(fileName));
    } catch (...) {
        // What was applied stays; each component's own failures are already contained.
    }
}

void TBvTranslator::NotApplied(const std::string& fileName, const std::string& why) {
    // Told once for each file and reason, however often the file is chosen or applied.
    const std::string key = "file|" + fileName + "|" + why;
    // A repeated file and reason leaves warning_ as the caller cleared it, so no warning is given.
    if (std::find(reported_.begin(), reported_.end(), key) != reported_.end())
        return;
    reported_.push_back(key);
    warning_ = "A language file was not applied, and the windows keep their texts:\r\n" + why;
    if (!warning_.ends_with("."))
        warning_ += ".";
}

void TBvTranslator::TranslateText(const std::string& xml) {
    // A text that loads and applies can still set warning_ by way of ApplyRoot's cut texts.
    warning_.clear();
    try {
        // The file's bytes, read in the encoding its declaration names, as from the file.
        TMemoryStream stream;
        stream.WriteBuffer(xml.data(), static_cast<int64_t>(xml.size()));
        stream.SetPosition(0);
        xml_->LoadFromStream(stream);
        ApplyRoot("the language text");
    } catch (...) {
        // A broken language text changes nothing and shows nothing, as a broken file does.
    }
}

void TBvTranslator::ApplyRoot(const std::string& source) {
    // The cut list and the name path start empty for each application; without an Application
    // object nothing is applied.
    source_ = source;
    cut_.clear();
    path_.clear();
    if (Application)
        TranslateComponent(Application, &xml_->Root());
    path_.clear();
    if (cut_.empty())
        return;
    // One message for the file, each text named once; a long list ends with a count.
    constexpr size_t kListed = 12;
    // With 15 cut texts, 12 are listed and the message ends with "... and 3 more."
    warning_ = Format("The language file %s has texts longer than %d characters; only their "
                      "first %d characters are used:",
                      {source_, static_cast<int>(MaxTextLength), static_cast<int>(MaxTextLength)});
    for (size_t i = 0; i < cut_.size() && i < kListed; ++i)
        warning_ += "\r\n" + cut_[i];
    if (cut_.size() > kListed)
        warning_ += Format("\r\n... and %d more.", {static_cast<int>(cut_.size() - kListed)});
}

std::string TBvTranslator::Bounded(const std::string& text, const std::string& property) {
    // Characters, not bytes: the cut never splits one.
    size_t chars = 0, at = 0;
    // Each step skips the character's continuation bytes, so `at` always ends on a character
    // start. Were the limit 3, "aébc" would keep "aéb", which is 4 bytes.
    while (at < text.size() && chars < MaxTextLength) {
        ++chars;
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    // Reaching the end means the text is within the limit and is returned whole.
    if (at >= text.size())
        return text;
    // The name joins the walk's path with dots: path {Form1, ListBox1, Items} with "[3]" gives
    // "Form1.ListBox1.Items[3]".
    std::string name;
    for (const std::string& part : path_)
        name += part + ".";
    // A list entry's index follows its list's name: "Items[3]".
    if (!name.empty() && !property.empty() && property[0] == '[')
        name.pop_back();
    name += property;
    // The key holds the source and the full name, so applying the same file again cuts the text
    // but lists it no more.
    const std::string key = source_ + "|" + name;
    if (std::find(reported_.begin(), reported_.end(), key) == reported_.end()) {
        reported_.push_back(key);
        cut_.push_back(name);
    }
    return text.substr(0, at);
}

TBvSimpleXMLElem* TBvTranslator::ElementForName(TBvSimpleXMLElem* element, const std::string& name,
                                                bool recurse) {
    // A null element means the document root. The element itself is checked first; with recurse
    // the search goes depth-first through all descendants, otherwise only through direct children.
    if (!element)
        element = &xml_->Root();
    if (AnsiSameText(element->Name(), name))
        return element;
    if (recurse) {
        for (int i = 0; i < element->ItemCount(); ++i)
            if (TBvSimpleXMLElem* found = ElementForName(element->Items().Item(i), name, true))
                return found;
        return nullptr;
    }
    return element->ItemCount() ? element->Items().ItemNamed(name) : nullptr;
}

void TBvTranslator::TranslateComponent(TComponent* component, TBvSimpleXMLElem* element) {
    if (!component || !element)
        return;
    // The application object is the walk's root and takes no part in a name.
    const bool named = component != Application;
    // An unnamed component is named in messages by its element's name.
    if (named)
        path_.push_back(component->Name().empty() ? element->Name() : component->Name());
    TScopeExit leave([this, named] {
        if (named && !path_.empty())
            path_.pop_back();
    });
    if (component->ClassInfo().InheritsFrom("TBvTranslatorStrings")) {
        // A strings component takes one child per entry, with Name and Value attributes; unknown
        // names are skipped, and every "\n" in its values becomes a line break.
        auto* strings = static_cast<TBvTranslatorStrings*>(component);
        for (int i = 0; i < element->ItemCount(); ++i) {
            TBvSimpleXMLElem* child = element->Items().Item(i);
            if (!child->PropertyCount())
                continue;
            const std::string name = child->Properties().Value("Name");
            int index = strings->IndexOf(name);
            if (index >= 0)
                strings->SetValue(
                    index, LineBreaks(Bounded(child->Properties().Value("Value"), name), true));
        }
        return;
    }
    try {
        // A whole-class ignore skips only this component's own attributes; its children are still
        // walked.
        if (!IsIgnored(component->ClassInfo(), ""))
            ApplyProperties(component, element);
        for (int i = 0; i < element->ItemCount(); ++i) {
            TBvSimpleXMLElem* child = element->Items().Item(i);
            // Only element children are considered; any other kind of child is passed over.
            if (!dynamic_cast<TBvSimpleXMLElemClassic*>(child))
                continue;
            // An owned component named like the element takes precedence over a property of the
            // same name.
            if (TComponent* owned = component->FindComponent(child->Name())) {
                TranslateComponent(owned, child);
                continue;
            }
            const TPropInfo* prop = component->ClassInfo().FindProp(child->Name());
            if (!Settable(*component, prop))
                continue;
            path_.push_back(child->Name());
            TScopeExit leaveProperty([this] { path_.pop_back(); });
            // A property that offers a string list is filled by ApplyList and nothing else.
            if (prop->GetStrings) {
                if (TStrings* list = prop->GetStrings(*component))
                    ApplyList(*list, child);
                continue;
            }
            // A property that holds no object (a text, a number) names no object here.
            TPersistent* object = prop->GetObj ? prop->GetObj(*component) : nullptr;
            // The class name is checked first, then the cast gives the typed pointer.
            auto* nodes = IsA(object, "TTreeNodes") ? dynamic_cast<TTreeNodes*>(object) : nullptr;
            auto* items = IsA(object, "TListItems") ? dynamic_cast<TListItems*>(object) : nullptr;
            if (nodes) {
                ApplyTree(*nodes, child);
            } else if (items) {
                ApplyListItems(*items, child);
            } else {
                // For a property that holds no object, both calls return at once on the null
                // pointer.
                ApplyProperties(object, child);
                ApplyObject(object, child);
            }
        }
    } catch (...) {
        // The rest of this component is abandoned; its siblings still get their texts.
    }
}

bool TBvTranslator::Settable(const TPersistent& object, const TPropInfo* prop) {
    // A missing, read-only or ignored property is never set.
    return prop && prop->Writable() && !IsIgnored(object.ClassInfo(), prop->Name);
}

bool TBvTranslator::SetPropertyText(TPersistent& object, const TPropInfo& prop,
                                    const std::string& text, bool shortCutRule) {
    switch (prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
        if (!prop.SetOrd)
            return false;
        // A "ShortCut" integer is read as a key name and kept to its low 16 bits; any other
        // integer reads as a number, with surrounding blanks dropped, and a text that is no number
        // sets -1: "  12 " gives 12, "abc" gives -1.
        if (shortCutRule && SameText(prop.Name, "ShortCut"))
            prop.SetOrd(object, TextToShortCut(text) & 0xFFFF);
        else
            prop.SetOrd(object, StrToInt64Def(Trim(text), -1));
        return true;
    case TTypeKind::tkEnumeration: {
        if (!prop.SetOrd)
            return false;
        // A number stands for itself; else the member of that name (-1 for none).
        int64_t number = StrToInt64Def(Trim(text), 0);
        if (number != 0 || text == "0")
            prop.SetOrd(object, number);
        else
            prop.SetOrd(object, prop.Type ? GetEnumValue(prop.Type, text) : 0);
        return true;
    }
    case TTypeKind::tkSet: {
        if (!prop.SetOrd || !prop.Type)
            return false;
        // The set starts empty, so the text replaces every earlier member instead of adding to
        // them.
        TSetValue value = 0;
        TextToSet(prop.Type, value, text);
        prop.SetOrd(object, static_cast<int64_t>(value));
        return true;
    }
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
        if (!prop.SetStr)
            return false;
        // The text is cut before line breaks are made, so each "\n" counts as two characters
        // against the limit; only the first "\n" becomes a break.
        prop.SetStr(object, LineBreaks(Bounded(text, prop.Name), false));
        return true;
    default:
        return false;
    }
}

void TBvTranslator::ApplyProperties(TPersistent* object, TBvSimpleXMLElem* element) {
    if (!object)
        return;
    // Each attribute names a property of the object; a failure in one still lets the next be
    // tried.
    for (int i = 0; i < element->PropertyCount(); ++i) {
        try {
            TBvSimpleXMLProp* attr = element->Properties().Item(i);
            const TPropInfo* prop = object->ClassInfo().FindProp(attr->Name());
            if (Settable(*object, prop))
                SetPropertyText(*object, *prop, attr->Value(), true);
        } catch (...) {
            // One failing attribute is skipped.
        }
    }
}

void TBvTranslator::ApplyObject(TPersistent* object, TBvSimpleXMLElem* element) {
    if (!object)
        return;
    // A collection's child elements address its items through an Index attribute instead of naming
    // properties.
    auto* collection = IsA(object, "TCollection") ? dynamic_cast<TCollection*>(object) : nullptr;
    for (int i = 0; i < element->ItemCount(); ++i) {
        TBvSimpleXMLElem* child = element->Items().Item(i);
        if (!dynamic_cast<TBvSimpleXMLElemClassic*>(child))
            continue;
        try {
            if (collection) {
                int64_t index =
                    child->PropertyCount() ? child->Properties().IntValue("Index", -1) : -1;
                // A missing Index reads as -1, and such children are skipped, as are indices past
                // the end.
                if (index == -1 || index >= collection->Count())
                    continue;
                TCollectionItem* item = collection->Items(static_cast<int>(index));
                // The path entry reads as, for example, "Columns[2]", so a cut text inside the
                // item is named by its position.
                path_.push_back(Format("%s[%d]", {child->Name(), static_cast<int>(index)}));
                TScopeExit leave([this] { path_.pop_back(); });
                ApplyProperties(item, child);
                ApplyObject(item, child);
                continue;
            }
            const TPropInfo* prop = object->ClassInfo().FindProp(child->Name());
            if (!Settable(*object, prop))
                continue;
            // An object property is entered: its attributes and nested elements apply to the inner
            // object.
            if (prop->Kind == TTypeKind::tkClass) {
                TPersistent* inner = prop->GetObj ? prop->GetObj(*object) : nullptr;
                path_.push_back(child->Name());
                TScopeExit leave([this] { path_.pop_back(); });
                ApplyProperties(inner, child);
                ApplyObject(inner, child);
            } else {
                // A property element carries its value as its text; no "ShortCut" rule here.
                SetPropertyText(*object, *prop, child->Value(), false);
            }
        } catch (...) {
            // One failing property element is skipped.
        }
    }
}

void TBvTranslator::ApplyList(TStrings& list, TBvSimpleXMLElem* element) {
    // A CDATA first child carries the whole list as text and replaces every line; line i is
    // reported as "[i]" if cut.
    if (element->ItemCount() > 0 &&
        dynamic_cast<TBvSimpleXMLElemCData*>(element->Items().Item(0))) {
        // The whole list's text: each of its lines is bounded as one entry is.
        TStringList lines;
        lines.SetText(element->Items().Item(0)->Value());
        for (int i = 0; i < lines.Count(); ++i)
            lines.Put(i, Bounded(lines[i], Format("[%d]", {i})));
        list.SetText(lines.Text());
        return;
    }
    for (int i = 0; i < element->ItemCount(); ++i) {
        TBvSimpleXMLElem* child = element->Items().Item(i);
        if (!dynamic_cast<TBvSimpleXMLElemClassic*>(child))
            continue;
        // A child without an Index reads as INT_MAX, which is never below the count, so it is
        // skipped.
        int64_t index = IntAttribute(child, "Index", INT_MAX);
        // A non-numeric index reads as -1, which the list refuses and so ends this component.
        if (index < list.Count())
            list.Put(static_cast<int>(index),
                     Bounded(Attribute(child, "Value"), Format("[%d]", {static_cast<int>(index)})));
    }
}

void TBvTranslator::ApplyTree(TTreeNodes& nodes, TBvSimpleXMLElem* element) {
    for (int i = 0; i < element->ItemCount(); ++i) {
        TBvSimpleXMLElem* child = element->Items().Item(i);
        if (!dynamic_cast<TBvSimpleXMLElemClassic*>(child))
            continue;
        int64_t index = IntAttribute(child, "Index", INT_MAX);
        // Sets the node's Text; a missing Index reads as INT_MAX and skips the child.
        if (index < nodes.Count())
            nodes.Item(static_cast<int>(index))->Text =
                Bounded(Attribute(child, "Value"), Format("[%d]", {static_cast<int>(index)}));
    }
}

void TBvTranslator::ApplyListItems(TListItems& items, TBvSimpleXMLElem* element) {
    for (int i = 0; i < element->ItemCount(); ++i) {
        TBvSimpleXMLElem* child = element->Items().Item(i);
        if (!dynamic_cast<TBvSimpleXMLElemClassic*>(child))
            continue;
        int64_t index = IntAttribute(child, "Index", INT_MAX);
        if (index >= items.Count())
            continue;
        TListItem* item = items.Item(static_cast<int>(index));
        // Column 0 sets the caption, and column n from 1 up sets sub-item n - 1, so Column 2 sets
        // SubItems[1]; a missing or out-of-range column changes nothing.
        int64_t column = IntAttribute(child, "Column", INT_MAX);
        const std::string value =
            Bounded(Attribute(child, "Value"), Format("[%d]", {static_cast<int>(index)}));
        if (column == 0)
            item->Caption = value;
        else if (column >= 1 && column <= item->SubItems()->Count())
            item->SubItems()->Put(static_cast<int>(column - 1), value);
    }
}
