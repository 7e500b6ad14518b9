// Categories: the display filter, the check lists of the category dialogs,
// new, changed, renamed and deleted categories.
#include <gtest/gtest.h>

#include "app/categories/categories.h"
#include "app/categories/category_check_list.h"
#include "app/categories/category_filter.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::categories;

namespace {

// A table with the categories Business, Personal, Travel (filter flags given)
// and one event per category text.
EventTable tableWith(const std::vector<std::string>& texts, std::vector<int> flags = {1, 1, 1}) {
    EventTable t;
    const char* names[] = {"Business", "Personal", "Travel"};
    for (size_t i = 0; i < 3; ++i) {
        Category c{};
        setField(c.name, names[i]);
        c.filterSelected = flags[i];
        t.categories.push_back(c);
    }
    for (const std::string& text : texts) {
        StoredEvent s;
        newEvent(s, 1, 1, 2024, -1);
        setField(s.ev.name, "e" + std::to_string(t.count()));
        setField(s.ev.categories, text);
        addEvent(t, s.ev, s.comment, s.exceptions);
    }
    return t;
}

std::string text(const EventTable& t, int i) { return fieldText(t.events[size_t(i)].ev.categories); }

}  // namespace

// Each case: filter type, "<All Others>" selected, the categories' flags, and
// which of the events pass. The events are, in order: no categories; Business;
// "golf" (not in the list); "personal, golf"; "Business, Travel"; "business,
// personal, travel"; ", golf" (an empty piece and golf).
TEST(CategoryFilter, TableOfCases) {
    const std::vector<std::string> texts = {"",           "Business",           "golf",  "personal, golf",
                                            "Business, Travel", "business, personal, travel", ", golf"};
    struct Case {
        const char* what;
        int32_t type, allOthers;
        std::vector<int> flags;
        std::string expected;   // one '1' or '0' per event
    };
    const Case cases[] = {
        {"any: everything selected", 0, 1, {1, 1, 1}, "1111111"},
        {"any: only all others", 0, 1, {0, 0, 0}, "1011001"},
        {"any: nothing selected shows none", 0, 0, {0, 0, 0}, "0000000"},
        {"any: Business only", 0, 0, {1, 0, 0}, "0100110"},
        {"any: Personal and Travel", 0, 0, {0, 1, 1}, "0001110"},
        {"none: nothing selected shows all", 1, 0, {0, 0, 0}, "1111111"},
        {"none: Business", 1, 0, {1, 0, 0}, "1011001"},
        {"none: all others", 1, 1, {0, 0, 0}, "0100110"},
        {"all: nothing selected shows all", 2, 0, {0, 0, 0}, "1111111"},
        {"all: all others only hides events fully in the list", 2, 1, {0, 0, 0}, "1011001"},
        {"all: Business and Travel", 2, 0, {1, 0, 1}, "0000110"},
        {"all: Business, Travel and others", 2, 1, {1, 0, 1}, "0000000"},
        {"all: Personal and others", 2, 1, {0, 1, 0}, "0001000"},
        {"unknown type passes everything", 7, 0, {0, 0, 0}, "1111111"},
        {"negative type passes everything", -1, 1, {1, 1, 1}, "1111111"},
    };
    for (const Case& c : cases) {
        EventTable t = tableWith(texts, c.flags);
        CategoryFilter filter(t, {c.type, c.allOthers});
        std::string got, uncached;
        for (const StoredEvent& s : t.events) {
            got += filter.passes(s.ev) ? '1' : '0';
            uncached += passesCategoryFilter(t, s.ev, {c.type, c.allOthers}) ? '1' : '0';
        }
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(uncached, c.expected) << c.what;
        // Asked again, the kept outcomes give the same answers.
        std::string again;
        for (const StoredEvent& s : t.events) again += filter.passes(s.ev) ? '1' : '0';
        EXPECT_EQ(again, c.expected) << c.what;
    }
}

TEST(CategoryFilter, FlagOtherThanOneIsNotSelectedAndDuplicateNamesBothCount) {
    EventTable t = tableWith({"Business"}, {2, 0, 0});
    EXPECT_FALSE(passesCategoryFilter(t, t.events[0].ev, {0, 0}));
    // The list holds "business" twice; selecting the second copy is enough.
    Category dup{};
    setField(dup.name, "business");
    dup.filterSelected = 1;
    t.categories.push_back(dup);
    EXPECT_TRUE(passesCategoryFilter(t, t.events[0].ev, {0, 0}));
    // Type 2: the selected copy is the only selected entry, and the event has it.
    EXPECT_TRUE(passesCategoryFilter(t, t.events[0].ev, {2, 0}));
}

TEST(CategoryNames, JoinLeavesOutWhatWouldPassTheLimit) {
    std::string a(200, 'a'), b(60, 'b'), c(30, 'c');
    EXPECT_EQ(joinCategoryNames({"x", "y"}), "x, y");
    EXPECT_EQ(joinCategoryNames({a, b, c}), a + ", " + c);
    EXPECT_EQ(joinCategoryNames({a, std::string(53, 'd')}).size(), 255u);
    EXPECT_EQ(joinCategoryNames({a, std::string(54, 'd')}), a);
}

TEST(CategoryNames, ChecksOfATypedName) {
    EventTable t = tableWith({});
    struct Case { std::string name; int32_t edited; NameCheck expected; };
    const Case cases[] = {
        {"Golf", -1, NameCheck::Ok},
        {"", -1, NameCheck::Empty},
        {"   ", 0, NameCheck::Empty},
        {"Golf, Tennis", -1, NameCheck::Comma},
        {"personal", -1, NameCheck::Duplicate},
        {"PERSONAL", 0, NameCheck::Duplicate},
        {"BUSINESS", 0, NameCheck::Ok},   // the edited category may change its case
    };
    for (const Case& c : cases) EXPECT_EQ(checkCategoryName(t, c.name, c.edited), c.expected) << c.name;
    EXPECT_STREQ(nameCheckMessage(NameCheck::Comma), "Category names can not have a comma in them.");
    EXPECT_STREQ(nameCheckMessage(NameCheck::Duplicate),
                 "This category name already exists.\nPlease enter a unique name.");
}

TEST(CategoryEdit, RenameRewritesWholeNamesInEveryEventAndTheRecord) {
    EventTable t = tableWith({"business, Personal", "Businessman, golf", "Travel", "BUSINESS"});
    std::string record = "golf, business";
    bool renamed = false;
    CategoryValues v = categoryValues(t.categories[0]);
    v.name = "Work";
    ASSERT_TRUE(changeCategory(t, 0, v, &record, &renamed));
    EXPECT_EQ(text(t, 0), "Work, Personal");
    EXPECT_EQ(text(t, 1), "Businessman, golf");   // a longer name is another name
    EXPECT_EQ(text(t, 2), "Travel");
    EXPECT_EQ(text(t, 3), "Work");
    EXPECT_EQ(record, "golf, Work");
    EXPECT_TRUE(renamed);
    EXPECT_EQ(fieldText(t.categories[0].name), "Work");

    // Only the case changes: still a rename of every text.
    v.name = "WORK";
    renamed = false;
    std::string other = "Travel";
    ASSERT_TRUE(changeCategory(t, 0, v, &other, &renamed));
    EXPECT_EQ(text(t, 0), "WORK, Personal");
    EXPECT_FALSE(renamed);
    EXPECT_EQ(other, "Travel");

    // Nothing changed: nothing touched.
    EXPECT_FALSE(changeCategory(t, 0, v));
    EXPECT_FALSE(changeCategory(t, 9, v));
    // Colours and border only: the texts stay.
    v.foreground = "FF0000";
    v.border = true;
    ASSERT_TRUE(changeCategory(t, 0, v));
    EXPECT_EQ(fieldText(t.categories[0].textColor), "FF0000");
    EXPECT_EQ(t.categories[0].border, 1);
    EXPECT_EQ(text(t, 0), "WORK, Personal");
}

TEST(CategoryEdit, AddAndDelete) {
    EventTable t = tableWith({"Travel, golf"}, {0, 0, 0});
    CategoryValues v;
    v.name = "Golf";
    v.background = "00FF00";
    int32_t i = addCategory(t, v);
    ASSERT_EQ(i, 3);
    EXPECT_EQ(t.categories[3].filterSelected, 1);
    EXPECT_EQ(fieldText(t.categories[3].backgroundColor), "00FF00");
    EXPECT_EQ(findCategory(t, "GOLF"), 3);
    ASSERT_TRUE(deleteCategory(t, 2));
    EXPECT_EQ(text(t, 0), "Travel, golf");   // texts keep the name
    EXPECT_EQ(findCategory(t, "Travel"), -1);
    EXPECT_FALSE(deleteCategory(t, 7));
    // The deleted name now shows as not in the list.
    std::vector<CheckRow> rows = recordRows(t, text(t, 0));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(checkRowText(rows[0]), "Travel (Not in Category List)");
    std::vector<int32_t> byName = categoriesByName(t);
    EXPECT_EQ(byName, (std::vector<int32_t>{0, 2, 1}));   // Business, Golf, Personal
}

TEST(CheckList, OneRecordRowsAndTheirText) {
    EventTable t = tableWith({}, {1, 1, 1});
    std::vector<CheckRow> rows = recordRows(t, "Business, Golf, golf");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(checkRowText(rows[0]), "Golf (Not in Category List)");
    EXPECT_EQ(rows[0].state, CheckState::Checked);
    EXPECT_EQ(rows[1].name, "Business");
    EXPECT_EQ(rows[1].state, CheckState::Checked);
    EXPECT_EQ(rows[2].state, CheckState::Unchecked);
    EXPECT_FALSE(rowsChanged(rows));
    toggleCheckRow(rows[0], 1);   // unchecking Golf removes it
    toggleCheckRow(rows[3], 1);   // checking Travel adds it
    EXPECT_TRUE(rowsChanged(rows));
    EXPECT_EQ(recordTextFromRows(rows), "Business, Travel");
    toggleCheckRow(rows[3], 1);
    EXPECT_EQ(rows[3].state, CheckState::Unchecked);
}

TEST(CheckList, SeveralEventsPartlyCheckedRows) {
    EventTable t = tableWith({"Personal, golf", "Business", "Business, Personal"});
    std::vector<int32_t> both = {0, 1};
    std::vector<CheckRow> rows = eventRows(t, both);
    ASSERT_EQ(rows.size(), 4u);   // three categories, then golf
    EXPECT_EQ(rows[0].state, CheckState::Partial);   // Business: only event 1
    EXPECT_EQ(rows[1].state, CheckState::Partial);   // Personal: only event 0
    EXPECT_EQ(rows[2].state, CheckState::Unchecked);
    EXPECT_EQ(checkRowText(rows[3]), "golf (Not in Category List)");
    EXPECT_EQ(rows[3].state, CheckState::Partial);

    // OK without touching a row keeps every text.
    EXPECT_FALSE(applyEventRows(t, both, rows));
    EXPECT_EQ(text(t, 0), "Personal, golf");

    // One click unchecks Personal, which then leaves both events.
    toggleCheckRow(rows[1], 2);
    EXPECT_EQ(rows[1].state, CheckState::Unchecked);
    toggleCheckRow(rows[2], 2);   // Travel: carried by none, a plain toggle
    EXPECT_EQ(rows[2].state, CheckState::Checked);
    ASSERT_TRUE(applyEventRows(t, both, rows));
    EXPECT_EQ(text(t, 0), "Travel, golf");
    EXPECT_EQ(text(t, 1), "Business, Travel");
    EXPECT_EQ(text(t, 2), "Business, Personal");   // not selected

    // The cycle of a mixed row: partial -> unchecked -> checked -> partial.
    CheckRow r;
    r.carriedBy = 1;
    r.state = CheckState::Partial;
    toggleCheckRow(r, 2);
    EXPECT_EQ(r.state, CheckState::Unchecked);
    toggleCheckRow(r, 2);
    EXPECT_EQ(r.state, CheckState::Checked);
    toggleCheckRow(r, 2);
    EXPECT_EQ(r.state, CheckState::Partial);
}

TEST(CheckList, AnIndexOutsideTheTableStopsTheRewrite) {
    EventTable t = tableWith({"", "", ""});
    std::vector<int32_t> indexes = {0, 9, 2};
    std::vector<CheckRow> rows = eventRows(t, indexes);
    setAllRows(rows, CheckState::Checked);
    ASSERT_TRUE(applyEventRows(t, indexes, rows));
    EXPECT_EQ(text(t, 0), "Business, Personal, Travel");
    EXPECT_EQ(text(t, 2), "");
}

TEST(CheckList, FilterRowsStoreFlagsAndSettings) {
    EventTable t = tableWith({}, {1, 0, 1});
    std::vector<CheckRow> rows = filterRows(t, true);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(checkRowText(rows[0]), "<All Others>");
    EXPECT_EQ(rows[2].state, CheckState::Unchecked);
    int32_t type = 0, allOthers = 1;
    EXPECT_FALSE(applyFilterRows(t, rows, 0, type, allOthers));
    EXPECT_TRUE(applyFilterRows(t, rows, 2, type, allOthers));
    EXPECT_EQ(type, 2);
    setAllRows(rows, CheckState::Unchecked);
    EXPECT_TRUE(applyFilterRows(t, rows, 2, type, allOthers));
    EXPECT_EQ(allOthers, 0);
    for (const Category& c : t.categories) EXPECT_EQ(c.filterSelected, 0);
}
