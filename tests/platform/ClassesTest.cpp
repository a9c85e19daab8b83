/*
 * Checks the string lists: editing, search that ignores case, sorting in locale order, name=value
 * pairs and the change notices. OnChange comes once for each operation, and OnItemChange names the
 * kind of each change, the entry it touched and, for exchange and move, the other index. The bulk
 * paths (MoveStringsFrom, AppendMoved, AppendText, DeleteFlagged, MoveFlaggedTo) must leave the
 * same texts, objects and notices that the one-by-one way leaves. A list can hold its texts as a
 * shared block (AppendText, KeepTextBlock, SharedText), and copies of the block must change apart.
 * An index out of range throws EListError.
 */
#include "Classes.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

TEST(TStrings, TextJoinsWithCrLfAndSplitsAtAnyLineBreak) {
    TStringList l;
    // A lone LF and a lone CR each end a line, just as CR LF does, so "d\r\n\r\ne" gives "d", ""
    // and "e": six entries in all.
    l.SetText("a\r\nb\nc\rd\r\n\r\ne");
    ASSERT_EQ(6, l.Count());
    EXPECT_EQ("d", l[3]);
    EXPECT_EQ("", l[4]);
    // Text joins the entries with CR LF and puts one more after the last entry, so a round trip
    // does not keep the original kinds of line break.
    EXPECT_EQ("a\r\nb\r\nc\r\nd\r\n\r\ne\r\n", l.Text());
    // A final break adds no empty entry, and an empty text gives an empty list.
    l.SetText("x\r\n");
    EXPECT_EQ(1, l.Count());
    l.SetText("");
    EXPECT_EQ(0, l.Count());
}

TEST(TStrings, EditingOperations) {
    TStringList l{"a", "b", "c"};
    // {a,b,c} becomes a,x,b,c, then x,b,c after the delete, then c,b,x after the exchange.
    l.Insert(1, "x");
    l.Delete(0);
    l.Exchange(0, 2);
    EXPECT_EQ((std::vector<std::string>{"c", "b", "x"}), l.Items());
    // Move takes the entry out and puts it back at the new index: c,b,x becomes b,x,c.
    l.Move(0, 2);
    EXPECT_EQ((std::vector<std::string>{"b", "x", "c"}), l.Items());
    // With three entries, index 3 is out of range for Get, and -1 is out of range for Delete.
    EXPECT_THROW(l.Get(3), EListError);
    EXPECT_THROW(l.Delete(-1), EListError);
    // Insert accepts Count as its index and appends there.
    l.Insert(3, "end");
    EXPECT_EQ("end", l[3]);
    TStringList copy;
    copy.Assign(l);
    EXPECT_EQ(l.Items(), copy.Items());
}

// The case folding covers Cyrillic too, but nothing is trimmed, so " Artist" is not found.
TEST(TStrings, IndexOfIgnoresCase) {
    TStringList l{"Artist", "Кино", "BitRate"};
    EXPECT_EQ(2, l.IndexOf("bitrate"));
    EXPECT_EQ(1, l.IndexOf("КИНО"));
    EXPECT_EQ(-1, l.IndexOf(" Artist"));
}

TEST(TStringList, SortsAndFindsInLocaleOrder) {
    TStringList l{"жук", "ёж", "еда", "Б", "а"};
    // In locale order, case is ignored and "ё" falls between "е" and "ж".
    l.Sort();
    EXPECT_EQ((std::vector<std::string>{"а", "Б", "еда", "ёж", "жук"}), l.Items());
    // Once the list is sorted, Add puts "в" at its place in the order, and IndexOf still ignores
    // case.
    l.SetSorted(true);
    l.Add("в");
    EXPECT_EQ("в", l[2]);
    EXPECT_EQ(4, l.IndexOf("ЁЖ"));
    // A sorted list refuses Insert at a chosen index, because that could break the order.
    EXPECT_THROW(l.Insert(0, "z"), EListError);
}

TEST(TStrings, NameValuePairs) {
    TStringList l{"A=1", "b=two"};
    EXPECT_EQ("two", l.Values("B"));
    // SetValue appends "c=3" when the name is absent, and the name lookup in Values ignores case.
    l.SetValue("c", "3");
    EXPECT_EQ("c=3", l[2]);
    // An empty value removes the pair, so "A=1" goes and two entries remain.
    l.SetValue("A", "");
    EXPECT_EQ(2, l.Count());
}

TEST(TStringList, CustomSortSurvivesAnInconsistentComparison) {
    TStringList l;
    for (int i = 0; i < 200; ++i)
        l.Add(std::to_string(i % 17));
    // Claims "less" both ways, as a sloppy column comparison might.
    l.CustomSort([](const TStringList&, int, int) { return -1; });
    // The comparison above claims "less" both ways. The sort must still end and keep all 200
    // entries, each value 0 to 16 repeated.
    EXPECT_EQ(200, l.Count());
    // The comparison is numeric because the order of the texts would put "10" before "9".
    l.CustomSort([](const TStringList& s, int a, int b) {
        return StrToInt(s[a]) < StrToInt(s[b]) ? -1 : StrToInt(s[a]) > StrToInt(s[b]) ? 1 : 0;
    });
    for (int i = 1; i < l.Count(); ++i)
        ASSERT_LE(StrToInt(l[i - 1]), StrToInt(l[i]));
}

TEST(TStringList, SortIsStable) {
    TStringList l{"b", "A", "a", "B", "a"};
    // The object is put on the "a" at index 2, so the test can follow that entry through the sort.
    l.PutObject(2, reinterpret_cast<TObject*>(&l));
    l.Sort();
    // Entries that are equal apart from case keep their input order, so "A" (index 1) precedes
    // both "a"s and "b" precedes "B". The marked "a" ends at index 1, ahead of the later "a".
    EXPECT_EQ((std::vector<std::string>{"A", "a", "a", "b", "B"}), l.Items());
    EXPECT_EQ(reinterpret_cast<TObject*>(&l), l.GetObject(1));
}

// A view that follows a list entry by entry must be told which entry each change touched,
// also while the list is inside BeginUpdate/EndUpdate.
TEST(TStrings, ItemChangesNameTheEntriesTheyTouch) {
    using K = TStringsChangeKind;
    // Each case runs on a fresh {a,b,c}. Expected lists the notices as kind, index and other
    // index, where other is -1 for kinds that touch a single entry.
    struct Case {
        const char* Name;
        std::function<void(TStringList&)> Op;
        std::vector<TStringsChange> Expected;
        std::vector<std::string> After;
    };
    // Clear and SetText touch every entry, so each reports one Reset and no per-entry notices.
    const std::vector<Case> cases = {
        {"add", [](TStringList& l) { l.Add("d"); }, {{K::Inserted, 3, -1}}, {"a", "b", "c", "d"}},
        {"insert",
         [](TStringList& l) { l.Insert(1, "x"); },
         {{K::Inserted, 1, -1}},
         {"a", "x", "b", "c"}},
        {"delete", [](TStringList& l) { l.Delete(0); }, {{K::Deleted, 0, -1}}, {"b", "c"}},
        {"put", [](TStringList& l) { l.Put(2, "z"); }, {{K::Replaced, 2, -1}}, {"a", "b", "z"}},
        {"exchange",
         [](TStringList& l) { l.Exchange(0, 2); },
         {{K::Exchanged, 0, 2}},
         {"c", "b", "a"}},
        {"move", [](TStringList& l) { l.Move(0, 2); }, {{K::Moved, 0, 2}}, {"b", "c", "a"}},
        {"clear", [](TStringList& l) { l.Clear(); }, {{K::Reset, -1, -1}}, {}},
        {"set text", [](TStringList& l) { l.SetText("q\r\nr"); }, {{K::Reset, -1, -1}}, {"q", "r"}},
        {"sorted add lands in order",
         [](TStringList& l) {
             // Turning sorting on reports a Reset before the Add, whose Inserted notice then names
             // the sorted place 2 and not the end.
             l.SetSorted(true);
             l.Add("bb");
         },
         {{K::Reset, -1, -1}, {K::Inserted, 2, -1}},
         {"a", "b", "bb", "c"}},
        {"inside an update",
         [](TStringList& l) {
             // BeginUpdate does not hold back per-entry notices: each one comes at once, with the
             // index it had at that moment.
             l.BeginUpdate();
             l.Add("d");
             l.Delete(0);
             l.EndUpdate();
         },
         {{K::Inserted, 3, -1}, {K::Deleted, 0, -1}},
         {"b", "c", "d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStringList list{"a", "b", "c"};
        std::vector<TStringsChange> seen;
        // The handler also checks that the list passes itself as the sender.
        list.OnItemChange = [&](TStrings& l, const TStringsChange& change) {
            EXPECT_EQ(&l, &list);
            seen.push_back(change);
        };
        c.Op(list);
        ASSERT_EQ(seen.size(), c.Expected.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].Kind, c.Expected[i].Kind) << i;
            EXPECT_EQ(seen[i].Index, c.Expected[i].Index) << i;
            EXPECT_EQ(seen[i].Other, c.Expected[i].Other) << i;
        }
        EXPECT_EQ(list.Items(), c.After);
    }
}

// Handing a reader's thousands of texts to a track list copied each one. The entries now
// change hands, and what the receiving list promises (its order when sorted, its notices)
// still holds; the giving list is left empty and says so.
TEST(TStrings, MoveStringsFromHandsTheEntriesOver) {
    TObject marker;
    struct Case {
        const char* Name;
        std::vector<std::string> Before;
        bool Sorted;
        std::vector<std::string> After;
    };
    const std::vector<Case> cases = {
        {"into an empty list", {}, false, {"c", "a", "b"}},
        {"after entries already there", {"x", "y"}, false, {"x", "y", "c", "a", "b"}},
        {"into a sorted list", {"bb"}, true, {"a", "b", "bb", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TStringList to;
        for (const std::string& s : c.Before)
            to.Add(s);
        to.SetSorted(c.Sorted);
        TStringList from;
        from.Add("c");
        from.AddObject("a", &marker);
        from.Add("b");
        int toChanges = 0, fromChanges = 0;
        to.OnChange = [&](TStrings&) { ++toChanges; };
        from.OnChange = [&](TStrings&) { ++fromChanges; };
        // The entries go after any already there, or into order when the target is sorted. The
        // object travels with "a", the source is left empty, and each list gets one OnChange.
        to.MoveStringsFrom(from);
        EXPECT_EQ(c.After, to.Items());
        EXPECT_EQ(&marker, to.GetObject(to.IndexOf("a"))) << "an entry keeps its object";
        EXPECT_EQ(0, from.Count());
        EXPECT_EQ(1, toChanges);
        EXPECT_EQ(1, fromChanges);
        // A move onto itself must not empty the list.
        to.MoveStringsFrom(to); // onto itself: nothing happens
        EXPECT_EQ(c.After, to.Items());
    }
}

// The database reader collects its rows in plain vectors and hands each column over whole.
// The list takes the texts as they come (in order when sorted), with no objects, and tells
// of the change once; the vector is left empty.
TEST(TStrings, AppendMovedTakesTheTexts) {
    TObject marker;
    struct Case {
        const char* Name;
        std::vector<std::string> Before;
        bool Sorted;
        std::vector<std::string> Texts;
        std::vector<std::string> After;
        int Changes;
    };
    // Entries already in the list keep their objects, and the texts added have none. An empty
    // vector leaves the list unchanged and raises no OnChange.
    const std::vector<Case> cases = {
        {"into an empty list", {}, false, {"c", "a", "b"}, {"c", "a", "b"}, 1},
        {"after entries already there", {"x"}, false, {"c", "a"}, {"x", "c", "a"}, 1},
        {"into a sorted list", {"bb"}, true, {"c", "a", "b"}, {"a", "b", "bb", "c"}, 1},
        {"nothing into an empty list", {}, false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TStringList to;
        for (const std::string& s : c.Before)
            to.AddObject(s, &marker);
        to.SetSorted(c.Sorted);
        int changes = 0;
        to.OnChange = [&](TStrings&) { ++changes; };
        std::vector<std::string> texts = c.Texts;
        // The vector is left empty afterwards.
        to.AppendMoved(texts);
        EXPECT_EQ(c.After, to.Items());
        EXPECT_TRUE(texts.empty());
        EXPECT_EQ(c.Changes, changes);
        for (int i = 0; i < to.Count(); ++i) {
            const bool before =
                std::find(c.Before.begin(), c.Before.end(), to[i]) != c.Before.end();
            // An entry is told apart by its text, which is enough here because no text appears
            // both before and among those added.
            EXPECT_EQ(before ? &marker : nullptr, to.GetObject(i)) << to[i];
        }
    }
}

namespace {

// Builds a text block by adding each text in turn, as the card read's columns are handed over.
TTextColumn ColumnOf(const std::vector<std::string>& texts) {
    TTextColumn column;
    for (const std::string& t : texts)
        column.Add(t);
    return column;
}

} // namespace

// The card read hands each column over as one block of text. An empty plain list keeps it
// whole and tells of the change once; any other list takes the texts one by one, a sorted
// one in order, a control's kind of list telling of each.
TEST(TStrings, AppendTextTakesTheColumn) {
    // A derived class counts as another kind of list, so AppendText must take its texts one by
    // one, with a notice for each.
    struct TOtherList : TStringList {};
    struct Case {
        const char* Name;
        std::vector<std::string> Before;
        bool Sorted;
        bool Other;
        std::vector<std::string> Texts;
        std::vector<std::string> After;
        int Changes;
        int ItemChanges;
    };
    // ItemChanges shows which path was taken: an empty plain list gets one notice for the whole
    // column, any other list one notice per text. OnChange comes once in every case except an
    // empty column, which gets none.
    const std::vector<Case> cases = {
        {"into an empty list", {}, false, false, {"c", "", "b"}, {"c", "", "b"}, 1, 1},
        {"after entries already there", {"x"}, false, false, {"c", "a"}, {"x", "c", "a"}, 1, 2},
        {"into a sorted list", {"bb"}, true, false, {"c", "a", "b"}, {"a", "b", "bb", "c"}, 1, 3},
        {"into another kind of list", {}, false, true, {"c", "a"}, {"c", "a"}, 1, 2},
        {"nothing into an empty list", {}, false, false, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TOtherList other;
        TStringList plain;
        // Both lists are built in each round, and only the one the case names is filled and
        // checked.
        TStringList& to = c.Other ? other : plain;
        for (const std::string& s : c.Before)
            to.Add(s);
        to.SetSorted(c.Sorted);
        int changes = 0, itemChanges = 0;
        to.OnChange = [&](TStrings&) { ++changes; };
        to.OnItemChange = [&](TStrings&, const TStringsChange&) { ++itemChanges; };
        to.AppendText(ColumnOf(c.Texts));
        ASSERT_EQ(static_cast<int>(c.After.size()), to.Count());
        for (int i = 0; i < to.Count(); ++i)
            EXPECT_EQ(c.After[static_cast<size_t>(i)], to.View(i));
        EXPECT_EQ(c.After, to.Items());
        EXPECT_EQ(c.Changes, changes);
        EXPECT_EQ(c.ItemChanges, itemChanges);
        // Texts from a block carry no object.
        EXPECT_EQ(nullptr, c.After.empty() ? nullptr : to.GetObject(0));
    }
}

// A list that keeps its entries as a block of text answers and changes exactly as one that
// holds them as strings: every operation is run on both and everything seen must agree.
TEST(TStrings, AListKeepingABlockOfTextBehavesAsOneOfStrings) {
    // The texts include an empty one, a non-ASCII letter for case folding, a name=value pair, "b"
    // beside "B", and a backslash.
    const std::vector<std::string> texts = {"b", "", "Äpfel", "a=1", "B", "c\\d", "a"};
    TObject marker;
    struct Case {
        const char* Name;
        std::function<std::string(TStringList&)> Run; // what the operation answers
    };
    // Each case returns whatever its operation reads or answers, so that the three lists can be
    // compared on their answers as well as on their contents.
    const std::vector<Case> cases = {
        {"reads", [](TStringList& l) {
             // "äPFEL" must find "Äpfel" at 2 in a block too, Values("a") reads "1" from "a=1",
             // and Names(3) gives "a".
             return l.Get(2) + l[0] + std::to_string(l.Count()) + l.Text() +
                    std::to_string(l.IndexOf("äPFEL")) + std::to_string(l.IndexOf("none")) +
                    l.Values("a") + l.Names(3) + std::string(l.View(5));
         }},
        {"case-sensitive search", [](TStringList& l) {
             // With CaseSensitive on, "b" is found at 0 and "B" at 4, not both at 0.
             l.CaseSensitive = true;
             return std::to_string(l.IndexOf("b")) + std::to_string(l.IndexOf("B"));
         }},
        {"put", [](TStringList& l) { l.Put(1, "new"); return std::string(); }},
        {"add and insert", [](TStringList& l) {
             l.Insert(0, "first");
             return std::to_string(l.Add("last"));
         }},
        {"delete", [](TStringList& l) { l.Delete(2); return std::string(); }},
        {"delete flagged", [](TStringList& l) {
             std::vector<std::string> removed;
             // Flags at 0, 2, 3 and 6 remove "b", "Äpfel", "a=1" and "a", in list order, so the
             // answer is "b" followed by "a".
             l.DeleteFlagged({true, false, true, true, false, false, true}, &removed);
             return removed.front() + removed.back();
         }},
        {"exchange and move", [](TStringList& l) {
             l.Exchange(0, 6);
             l.Move(1, 4);
             return std::string();
         }},
        {"sort", [](TStringList& l) { l.Sort(); return std::string(); }},
        {"sorted, then an add", [](TStringList& l) {
             l.SetSorted(true);
             return std::to_string(l.Add("ab"));
         }},
        {"custom sort", [](TStringList& l) {
             // The comparison orders by length, and entries of equal length must keep the same
             // order in every kind of list.
             l.CustomSort([](const TStringList& list, int a, int b) {
                 return static_cast<int>(list[a].size()) - static_cast<int>(list[b].size());
             });
             return std::string();
         }},
        {"clear, then an add", [](TStringList& l) {
             l.Clear();
             l.Add("x");
             return std::string();
         }},
        {"an object", [&marker](TStringList& l) {
             l.PutObject(3, &marker);
             return std::to_string(l.IndexOfObject(&marker));
         }},
        {"set text", [](TStringList& l) { l.SetText("p\r\nq"); return std::string(); }},
        {"a value set", [](TStringList& l) { l.SetValue("a", "2"); return std::string(); }},
        {"room, then an add", [](TStringList& l) {
             // Reserve only makes room: the Add after it must act as on any list.
             l.Reserve(100);
             l.Add("y");
             return std::string();
         }},
        {"its entries moved to an empty list", [](TStringList& l) {
             // The entries move out to an empty list and back again. The answer records what each
             // list held at each step.
             TStringList to;
             to.MoveStringsFrom(l);
             std::string seen = to.Text() + std::to_string(l.Count());
             l.MoveStringsFrom(to);
             return seen + std::to_string(to.Count());
         }},
        {"its entries moved after others", [](TStringList& l) {
             TStringList to;
             to.Add("0");
             to.MoveStringsFrom(l);
             return to.Text() + std::to_string(l.Count());
         }},
        {"entries moved in after its own", [](TStringList& l) {
             TStringList from;
             from.Add("z");
             l.MoveStringsFrom(from);
             return std::string();
         }},
        {"copied, the copy changed", [](TStringList& l) {
             // Copy construction and Assign must each give a list that changes apart from its
             // source.
             TStringList copy(l);
             copy.Put(0, "changed");
             TStringList assigned;
             assigned.Assign(l);
             assigned.Delete(0);
             return copy.Text() + assigned.Text();
         }},
        {"added to another list", [](TStringList& l) {
             TStringList to;
             to.AddStrings(l);
             return to.Text();
         }},
        {"flagged entries moved to another list", [](TStringList& l) {
             TStringList to;
             to.Add("kept");
             // Rows 1, 3 and 6 are flagged and the rows to move are {6,1}, so the flagged row 3 is
             // dropped. The answer records whether the move applied.
             const bool applied =
                 l.MoveFlaggedTo({false, true, false, true, false, false, true}, {6, 1}, to);
             return std::to_string(applied) + to.Text();
         }},
        {"flagged entries deleted, none handed out", [](TStringList& l) {
             l.DeleteFlagged({false, true, true, false, false, false, true});
             l.DeleteFlagged({false, false});
             return std::string(l.View(1));
         }},
        {"texts appended", [](TStringList& l) {
             std::vector<std::string> more = {"u", "", "v"};
             l.AppendMoved(more);
             return std::to_string(more.size()) + l.Get(l.Count() - 1);
         }},
        {"flagged entries moved to a list that keeps a block", [](TStringList& l) {
             TStringList to;
             to.KeepTextBlock();
             to.Add("kept");
             const bool applied =
                 l.MoveFlaggedTo({false, true, false, true, false, false, true}, {6, 1}, to);
             // The second move flags the first four entries that remain and moves them in the
             // order 3, 0, 2, 1, onto a target that already holds a block.
             const bool again = l.MoveFlaggedTo({true, true, true, true}, {3, 0, 2, 1}, to);
             return std::to_string(applied) + std::to_string(again) + to.Text();
         }},
        {"flagged entries of another list moved in", [](TStringList& l) {
             TStringList from;
             for (const char* t : {"m", "n", "o", "p"})
                 from.Add(t);
             // Here the list under test is the target of the move.
             const bool applied = from.MoveFlaggedTo({true, false, true, false}, {2, 0}, l);
             return std::to_string(applied) + from.Text();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A list of strings; one handed a block; one that keeps a block as entries are added.
        TStringList strings, block, kept;
        // KeepTextBlock makes the list store its texts in a block from the start, while block is
        // filled by AppendText below.
        kept.KeepTextBlock();
        for (const std::string& t : texts) {
            strings.Add(t);
            kept.Add(t);
        }
        block.AppendText(ColumnOf(texts));
        // Each notice is stored as three ints (kind, index, other), so the sequences can be
        // compared as plain vectors.
        std::vector<int> seen[3];
        std::vector<int> changes(3, 0);
        TStringList* lists[] = {&strings, &block, &kept};
        for (int k = 0; k < 3; ++k) {
            lists[k]->OnChange = [&changes, k](TStrings&) { ++changes[static_cast<size_t>(k)]; };
            lists[k]->OnItemChange = [&seen, k](TStrings&, const TStringsChange& change) {
                seen[k].insert(seen[k].end(), {static_cast<int>(change.Kind), change.Index,
                                               change.Other});
            };
        }
        // The plain list gives the answer to match, and both lists that hold a block must return
        // the same.
        const std::string answer = c.Run(strings);
        EXPECT_EQ(answer, c.Run(block));
        EXPECT_EQ(answer, c.Run(kept));
        for (int k = 1; k < 3; ++k) {
            SCOPED_TRACE(k == 1 ? "handed a block" : "keeping a block");
            EXPECT_EQ(strings.Text(), lists[k]->Text());
            EXPECT_EQ(strings.Items(), lists[k]->Items());
            EXPECT_EQ(seen[0], seen[k]);
            EXPECT_EQ(changes[0], changes[k]);
            // Objects must match entry for entry as well as the texts and notices.
            for (int i = 0; i < strings.Count(); ++i)
                EXPECT_EQ(strings.GetObject(i), lists[k]->GetObject(i));
        }
    }
}

// Copies share the block; a change to one leaves the other as it was, and an index out of
// range is refused as for any list.
TEST(TStrings, CopiesOfABlockOfTextChangeApart) {
    TStringList list;
    list.AppendText(ColumnOf({"a", "b", "c"}));
    // The copy and the assigned list start from the same block. Put, Delete and Add on each one
    // must leave the other two as they were.
    TStringList copy(list);
    TStringList assigned;
    assigned.Assign(list);
    copy.Put(1, "x");
    assigned.Delete(0);
    list.Add("d");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), list.Items());
    EXPECT_EQ((std::vector<std::string>{"a", "x", "c"}), copy.Items());
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), assigned.Items());
    TStringList untouched;
    untouched.AppendText(ColumnOf({"a"}));
    // With one entry, index 1 and index -1 are both refused, as for a list of strings.
    EXPECT_THROW(untouched.View(1), EListError);
    EXPECT_THROW(untouched.Get(-1), EListError);
    EXPECT_EQ("a", untouched.View(0));
}

// The block a list hands out stays as it was while the list goes on changing, whether the
// list kept its entries as a block or as strings.
TEST(TStrings, ASharedBlockStaysAsItWas) {
    TStringList kept;
    kept.KeepTextBlock();
    TStringList strings;
    for (const char* t : {"a", "bb", "ccc"}) {
        kept.Add(t);
        strings.Add(t);
    }
    for (TStringList* list : {&kept, &strings}) {
        // SharedText gives a read-only block at this point in time.
        const std::shared_ptr<const TTextColumn> shared = list->SharedText();
        // After the Add, DeleteFlagged and Put the list reads x and dddd, yet the block taken
        // earlier still holds a, bb and ccc.
        list->Add("dddd");
        list->DeleteFlagged({true, false, true});
        list->Put(0, "x");
        EXPECT_EQ((std::vector<std::string>{"a", "bb", "ccc"}), shared->Items());
        EXPECT_EQ((std::vector<std::string>{"x", "dddd"}), list->Items());
    }
    // Taken twice without a change between, it is the same block.
    TStringList again;
    again.KeepTextBlock();
    again.Add("e");
    // With no change between the two calls, both hand out the same block.
    EXPECT_EQ(again.SharedText().get(), again.SharedText().get());
}

// Deleting the flagged entries at once leaves what deleting them one by one from the last up
// leaves, hands out the deleted texts in order, keeps each object with its entry, and tells of
// the change once; a list of another class still deletes them one by one.
TEST(TStrings, DeleteFlaggedLeavesWhatDeletingOneByOneLeaves) {
    // The derived class makes each case also run on a list that must take the general path.
    struct TOtherList : TStringList {};
    static int markTarget = 0;
    // The pointer is only a distinct value that is not null; nothing reads through it.
    TObject* const mark = reinterpret_cast<TObject*>(&markTarget);
    struct Case {
        const char* Name;
        std::vector<bool> Remove;
        bool Collect;
        bool Objects;
    };
    // The flags may be shorter than the list (the rest stay) or longer (the extra flags are
    // ignored), and objects sit on entries 0, 3 and 6 when a case asks for them.
    const std::vector<Case> cases = {
        {"most go, handed out", {true, false, true, true, true, false, true}, true, false},
        {"most go, with objects", {true, false, true, true, true, false, true}, true, true},
        {"a few go, handed out", {false, true, false, false, false, true}, true, true},
        {"a few go", {false, true, false, false, false, true}, false, false},
        {"all go", {true, true, true, true, true, true, true, true}, true, true},
        {"flags shorter than the list", {true, true, true}, true, false},
        {"flags longer than the list",
         {false, false, true, true, true, true, true, true, true, true},
         true,
         false},
        {"none goes", {false, false}, true, true},
    };
    for (const Case& c : cases) {
        for (const bool plain : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (plain ? "" : ", another class"));
            TOtherList other;
            TStringList mine;
            TStringList& list = plain ? mine : other;
            TStringList expected;
            for (int i = 0; i < 8; ++i) {
                // Long texts live outside the string, short ones inside: both must move whole.
                std::string text =
                    i % 2 ? "entry " + std::to_string(i) + std::string(40, 'x') : std::to_string(i);
                TObject* object = c.Objects && i % 3 == 0 ? mark : nullptr;
                list.AddObject(text, object);
                expected.AddObject(text, object);
            }
            std::vector<std::string> expectedRemoved;
            // The expected result comes from deleting from the last flag down, starting at the
            // smaller of the flag count and 8. The last-first order keeps the indexes of rows not
            // yet handled valid.
            for (size_t i = std::min(c.Remove.size(), size_t(8)); i-- > 0;) {
                if (c.Remove[i]) {
                    // Putting each text at the front keeps the removed texts in list order even
                    // though the loop runs backwards.
                    expectedRemoved.insert(expectedRemoved.begin(), expected[int(i)]);
                    expected.Delete(int(i));
                }
            }
            int changes = 0;
            list.OnChange = [&](TStrings&) { ++changes; };
            std::vector<std::string> removed;
            // A null vector means the removed texts are not wanted, so removed must stay empty.
            list.DeleteFlagged(c.Remove, c.Collect ? &removed : nullptr);
            EXPECT_EQ(expected.Items(), list.Items());
            for (int i = 0; i < list.Count(); ++i)
                EXPECT_EQ(expected.GetObject(i), list.GetObject(i)) << i;
            EXPECT_EQ(c.Collect ? expectedRemoved : std::vector<std::string>{}, removed);
            // One OnChange when anything went, none when nothing did.
            EXPECT_EQ(expectedRemoved.empty() ? 0 : 1, changes);
        }
    }
}

// Moving the flagged entries to another list leaves both lists as DeleteFlagged and AppendMoved
// of the texts in the rows' order leave them, tells each list once; it declines, changing
// nothing, where it does not apply, and refuses a row that is not flagged.
TEST(TStrings, MoveFlaggedToLeavesWhatDeletingAndAppendingLeave) {
    // The derived class is used below to check that a list of another class is declined.
    struct TOtherList : TStringList {};
    struct Case {
        const char* Name;
        std::vector<bool> Remove;
        std::vector<int> Rows;
        int Before;   // entries `to` holds before
        bool Applies; // false: declined
    };
    // Rows is the order in which the flagged entries reach the target, and Before is how many
    // entries the target already holds. For lists of strings, the test expects every case that
    // moves all entries into an empty target to be declined.
    const std::vector<Case> cases = {
        {"a few go, in reverse",
         {false, true, false, false, true, false, true},
         {6, 4, 1},
         0,
         true},
        {"every other goes to a list with entries",
         {true, false, true, false, true, false, true, false},
         {6, 0, 4, 2},
         3,
         true},
        {"flagged ones not moved are dropped", {true, true, false, true}, {3}, 2, true},
        {"flags shorter than the list", {false, true}, {1}, 0, true},
        {"none goes", {}, {}, 1, true},
        {"all go to an empty list",
         {true, true, true, true, true, true, true, true},
         {7, 6, 5, 4, 3, 2, 1, 0},
         0,
         false},
        {"most go, in their order, to an empty list",
         {true, true, false, true, true, true, false, true},
         {0, 1, 3, 4, 5, 7},
         0,
         true},
        {"all go, in their order, to an empty list",
         {true, true, true, true, true, true, true, true},
         {0, 1, 2, 3, 4, 5, 6, 7},
         0,
         false},
        {"all go to a list with entries",
         {true, true, true, true, true, true, true, true},
         {0, 1, 2, 3, 4, 5, 6, 7},
         1,
         true},
    };
    // Lists of strings, and lists that keep a block each (which take every move: a block
    // moves its texts as cheaply into an empty list as into any).
    for (const bool keep : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (keep ? ", keeping blocks" : ""));
        // Lists that keep a block take every case, so for them applies is always true.
        const bool applies = keep || c.Applies;
        TStringList list, to, expected, expectedTo;
        if (keep) {
            list.KeepTextBlock();
            to.KeepTextBlock();
        }
        for (int i = 0; i < 8; ++i) {
            // Long texts live outside the string, short ones inside: both must move whole.
            const std::string text =
                i % 2 ? "entry " + std::to_string(i) + std::string(40, 'x') : std::to_string(i);
            list.Add(text);
            expected.Add(text);
        }
        for (int i = 0; i < c.Before; ++i) {
            to.Add("before " + std::to_string(i));
            expectedTo.Add("before " + std::to_string(i));
        }
        std::vector<std::string> moved;
        // The texts to move are read before expected is changed, while the row numbers still point
        // at the original entries.
        for (int row : c.Rows)
            moved.push_back(expected[row]);
        std::vector<std::string> removed;
        // The expected result is DeleteFlagged on the source and then AppendMoved of the texts, in
        // the order Rows gives, on the target.
        expected.DeleteFlagged(c.Remove, &removed);
        expectedTo.AppendMoved(moved);
        int changes = 0, toChanges = 0, inserted = 0;
        list.OnChange = [&](TStrings&) { ++changes; };
        to.OnChange = [&](TStrings&) { ++toChanges; };
        to.OnItemChange = [&](TStrings&, const TStringsChange& change) {
            inserted += change.Kind == TStringsChangeKind::Inserted ? 1 : 0;
        };
        // Read entry by entry: Items would make a block strings.
        const auto texts = [](const TStringList& l) {
            std::vector<std::string> all;
            for (int i = 0; i < l.Count(); ++i)
                all.emplace_back(l.View(i));
            return all;
        };
        const std::vector<std::string> listBefore = texts(list), toBefore = texts(to);
        // A declined move must return false and leave both lists exactly as they were.
        ASSERT_EQ(applies, list.MoveFlaggedTo(c.Remove, c.Rows, to));
        if (!applies) {
            EXPECT_EQ(listBefore, list.Items());
            EXPECT_EQ(toBefore, to.Items());
            continue;
        }
        EXPECT_EQ(expected.Items(), list.Items());
        EXPECT_EQ(expectedTo.Items(), to.Items());
        // Each list gets one OnChange when it changed and none otherwise.
        EXPECT_EQ(removed.empty() ? 0 : 1, changes);
        EXPECT_EQ(c.Rows.empty() ? 0 : 1, toChanges);
        // Per-entry Inserted notices come only when the target already had entries. For an empty
        // target the test expects none.
        EXPECT_EQ(c.Before > 0 ? static_cast<int>(c.Rows.size()) : 0, inserted);
    }
    TStringList list, to;
    TOtherList other;
    for (const char* text : {"a", "b", "c", "d"}) {
        list.Add(text);
        other.Add(text);
    }
    // Another class of list is left to the general way.
    EXPECT_FALSE(other.MoveFlaggedTo({false, true}, {1}, to));
    EXPECT_FALSE(list.MoveFlaggedTo({false, true}, {1}, other));
    EXPECT_FALSE(list.MoveFlaggedTo({false, true}, {1}, list));
    // A row that is not flagged, or past the flags, changes nothing.
    TStringList block, blockTo;
    block.KeepTextBlock();
    blockTo.KeepTextBlock();
    for (const char* text : {"a", "b", "c", "d"})
        block.Add(text);
    // Row 0 is not flagged, row 3 lies past the two flags, and -1 is out of range. Each must throw
    // before either list is touched, for lists of strings and for blocks alike.
    for (const int row : {0, 3, -1}) {
        EXPECT_THROW(list.MoveFlaggedTo({false, true}, {1, row}, to), EListError) << row;
        EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), list.Items());
        EXPECT_TRUE(to.Empty());
        EXPECT_THROW(block.MoveFlaggedTo({false, true}, {1, row}, blockTo), EListError) << row;
        EXPECT_EQ("a\r\nb\r\nc\r\nd\r\n", block.Text());
        EXPECT_TRUE(blockTo.Empty());
    }
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), other.Items());
}

// A list keeps no objects while all are null, and an object set on one entry then stays with
// its entry through every change of the list.
TEST(TStrings, AnObjectStaysWithItsEntryWhetherOrNotOthersHaveOne) {
    // The object is only a marker that is not null and is compared by address. Each case runs
    // twice: with no objects at all, and with the marker on "b".
    static int markTarget = 0;
    TObject* const mark = reinterpret_cast<TObject*>(&markTarget);
    struct Case {
        const char* Name;
        std::function<void(TStringList&)> Op;
        std::vector<std::string> After;
        int MarkAt; // -1: no entry carries it
    };
    // MarkAt is where "b", and so its object, ends up after the operation. It is -1 when "b" is
    // deleted or its object is cleared.
    const std::vector<Case> cases = {
        {"add", [](TStringList& l) { l.Add("d"); }, {"a", "b", "c", "d"}, 1},
        {"add with an object",
         [&](TStringList& l) { l.AddObject("d", mark); },
         {"a", "b", "c", "d"},
         1},
        {"insert before it", [](TStringList& l) { l.Insert(0, "x"); }, {"x", "a", "b", "c"}, 2},
        {"delete before it", [](TStringList& l) { l.Delete(0); }, {"b", "c"}, 0},
        {"delete it", [](TStringList& l) { l.Delete(1); }, {"a", "c"}, -1},
        {"exchange", [](TStringList& l) { l.Exchange(1, 2); }, {"a", "c", "b"}, 2},
        {"move", [](TStringList& l) { l.Move(1, 0); }, {"b", "a", "c"}, 0},
        {"sort",
         [](TStringList& l) {
             // The comparison is reversed, giving c,b,a, so "b" stays at 1.
             l.CustomSort([](const TStringList& s, int a, int b) { return s[b].compare(s[a]); });
         },
         {"c", "b", "a"},
         1},
        {"assign to another",
         [](TStringList& l) {
             TStringList copy;
             copy.Assign(l);
             l.Clear();
             l.AddStrings(copy);
         },
         {"a", "b", "c"},
         1},
        {"put null", [](TStringList& l) { l.PutObject(1, nullptr); }, {"a", "b", "c"}, -1},
        {"load text", [](TStringList& l) { l.SetText("p\r\nq"); }, {"p", "q"}, -1},
    };
    // Running without any object first checks that a list with no objects ever set still reports
    // null for each entry.
    for (const bool withObject : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (withObject ? " (b has an object)" : ""));
            TStringList l{"a", "b", "c"};
            if (withObject)
                l.PutObject(1, mark);
            c.Op(l);
            EXPECT_EQ(c.After, l.Items());
            for (int i = 0; i < l.Count(); ++i) {
                const bool carries = withObject && i == c.MarkAt;
                // "add with an object" puts the marker on the new entry 3 as well, whether or not
                // "b" carries one.
                const bool added = std::string(c.Name) == "add with an object" && i == 3;
                EXPECT_EQ(carries || added ? mark : nullptr, l.GetObject(i)) << i;
            }
            // IndexOfObject finds the first entry with that object: 1 when "b" has it, else 3 for
            // the added entry.
            const int marked = l.IndexOfObject(mark);
            if (std::string(c.Name) == "add with an object")
                EXPECT_EQ(withObject ? 1 : 3, marked);
            else
                EXPECT_EQ(withObject ? c.MarkAt : -1, marked);
            // The first entry with a null object is entry 0, unless the marked entry moved to 0,
            // as after "move" or "delete before it", in which case it is entry 1.
            EXPECT_EQ(l.Count() == 0 ? -1 : (withObject && c.MarkAt == 0 ? 1 : 0),
                      l.IndexOfObject(nullptr));
        }
    }
}

// Lines of any break (CR LF, LF, CR), with or without a last break, load as before.
TEST(TStrings, SetTextSplitsEveryKindOfBreak) {
    // Each break is read on its own unless it is a CR LF pair, so "\n\r" is two breaks giving two
    // empty lines, and "a\r\rb" gives a, "" and b. A final break adds no entry.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc\r\n", {"a", "b", "c"}},
        {"\r\n\r\n", {"", ""}},
        {"\n\r", {"", ""}},
        {"a\r\rb", {"a", "", "b"}},
    };
    for (const auto& [text, lines] : cases) {
        TStringList l;
        l.SetText(text);
        EXPECT_EQ(lines, l.Items()) << text;
        // Lines loaded from text carry no object.
        EXPECT_EQ(nullptr, lines.empty() ? nullptr : l.GetObject(0));
    }
}
