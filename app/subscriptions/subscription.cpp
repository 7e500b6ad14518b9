/*
 * Manages calendar subscriptions: each is a fixed-size Subscription record kept in the settings as
 * a little-endian binary block plus a count, and each is tied to a category of the same name in
 * the event table. decodeSubscriptions and encodeSubscriptions convert between block and records,
 * writeSubscriptionKeys stores block and count in the preference store, and the form functions
 * check and apply an added or edited subscription, creating or renaming its category. Events
 * belong to a subscription through their category list.
 */
#include "app/subscriptions/subscription.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/settings/app_settings.h"
#include "app/settings/pref_store.h"
#include "common/env.h"

namespace tavrin {

namespace {

// Assembles the value byte by byte, so the block reads the same on any host byte order.
int32_t readLE32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void writeLE32(uint8_t* p, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

// Yearly types outside Birthday..Holiday are replaced by Scheduled wherever a type is read or set.
bool validYearlyType(int32_t t) { return t >= Birthday && t <= Holiday; }

// Returns the index of the first category whose name matches under sameCategoryName, or -1.
int32_t findCategory(const EventTable& table, const std::string& name) {
    for (size_t i = 0; i < table.categories.size(); ++i)
        if (sameCategoryName(fieldText(table.categories[i].name), name)) return int32_t(i);
    return -1;
}

}  // namespace

Subscription makeSubscription(const std::string& name, const std::string& url, int32_t yearlyType) {
    Subscription s{};
    setField(s.name, name);
    setField(s.url, url);
    s.yearlyType = validYearlyType(yearlyType) ? yearlyType : Scheduled;
    // -1 in the last date and in eventCount marks a subscription never downloaded; eventCountText
    // shows kNeverDownloaded for it.
    s.lastMonth = s.lastDay = s.lastYear = -1;
    s.eventCount = -1;
    return s;
}

std::string subscriptionName(const Subscription& s) { return fieldText(s.name); }
std::string subscriptionUrl(const Subscription& s) { return fieldText(s.url); }

std::vector<Subscription> decodeSubscriptions(const uint8_t* data, size_t size, int32_t count) {
    std::vector<Subscription> list;
    if (!data || count <= 0) return list;
    // Only whole records covered by both the block and the count are decoded; e.g. a block of 2.5
    // records with count 5 yields 2, and the partial record is dropped.
    size_t whole = std::min(size / sizeof(Subscription), size_t(count));
    list.reserve(whole);
    for (size_t i = 0; i < whole; ++i) {
        const uint8_t* p = data + i * sizeof(Subscription);
        Subscription s{};
        std::memcpy(s.name, p, sizeof s.name);
        // The last byte is forced to 0 so the field always ends in a terminator, whatever the
        // block held.
        s.name[sizeof s.name - 1] = 0;
        s.yearlyType = readLE32(p + offsetof(Subscription, yearlyType));
        if (!validYearlyType(s.yearlyType)) s.yearlyType = Scheduled;
        std::memcpy(s.url, p + offsetof(Subscription, url), sizeof s.url);
        s.url[sizeof s.url - 1] = 0;
        s.lastMonth = readLE32(p + offsetof(Subscription, lastMonth));
        s.lastDay = readLE32(p + offsetof(Subscription, lastDay));
        s.lastYear = readLE32(p + offsetof(Subscription, lastYear));
        s.eventCount = readLE32(p + offsetof(Subscription, eventCount));
        list.push_back(s);
    }
    return list;
}

std::vector<uint8_t> encodeSubscriptions(const std::vector<Subscription>& list) {
    // The zero-filled buffer leaves every byte not written below, including the rest of each field
    // and any padding, at 0.
    std::vector<uint8_t> out(list.size() * sizeof(Subscription), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        const Subscription& s = list[i];
        uint8_t* p = out.data() + i * sizeof(Subscription);
        std::string name = fieldText(s.name), url = fieldText(s.url);
        std::memcpy(p, name.data(), name.size());
        writeLE32(p + offsetof(Subscription, yearlyType), s.yearlyType);
        std::memcpy(p + offsetof(Subscription, url), url.data(), url.size());
        writeLE32(p + offsetof(Subscription, lastMonth), s.lastMonth);
        writeLE32(p + offsetof(Subscription, lastDay), s.lastDay);
        writeLE32(p + offsetof(Subscription, lastYear), s.lastYear);
        writeLE32(p + offsetof(Subscription, eventCount), s.eventCount);
    }
    return out;
}

std::vector<Subscription> subscriptionsFromSettings(const AppSettings& settings) {
    const auto& sub = settings.subscriptions;
    return decodeSubscriptions(sub.data.data(), sub.data.size(), sub.count);
}

void storeSubscriptions(AppSettings& settings, const std::vector<Subscription>& list) {
    settings.subscriptions.data = encodeSubscriptions(list);
    settings.subscriptions.count = int32_t(list.size());
}

bool writeSubscriptionKeys(PrefStore& store, const AppSettings& settings) {
    const auto& sub = settings.subscriptions;
    PrefStore::Batch batch(store);
    bool ok = true;
    // The block goes before its count, so that a count never promises more
    // records than the block holds.
    if (sub.count > 0) {
        // The block is padded with zero records or cut to exactly count records, so its size
        // matches the count written next.
        std::vector<uint8_t> block = sub.data;
        block.resize(size_t(sub.count) * sizeof(Subscription), 0);
        // Each write runs even after an earlier one failed, because the call comes before && ok;
        // the result is false if any write or batch.end() fails.
        ok = store.WritePrefBinary("subscriptions", "v1Data", block.data(), block.size()) && ok;
    }
    // A zero or negative count is stored as 0, and then no block is written.
    ok = store.WritePrefInt("subscriptions", "nCount", sub.count > 0 ? sub.count : 0) && ok;
    ok = store.WritePrefInt("subscriptions", "lastmonth", sub.lastmonth) && ok;
    ok = store.WritePrefInt("subscriptions", "lastday", sub.lastday) && ok;
    ok = store.WritePrefInt("subscriptions", "lastyear", sub.lastyear) && ok;
    return batch.end() && ok;
}

std::vector<int32_t> alphabeticalOrder(const std::vector<Subscription>& list) {
    std::vector<int32_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // stable_sort keeps equal names in list order; e.g. names beta, Alpha, alpha give the order 1,
    // 2, 0. Each comparison lowercases copies of both names.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return lower(subscriptionName(list[size_t(a)])) < lower(subscriptionName(list[size_t(b)]));
    });
    return order;
}

std::string eventCountText(const Subscription& s) {
    return s.eventCount < 0 ? kNeverDownloaded : std::to_string(s.eventCount);
}

bool eventInSubscription(const Event& e, const std::string& name) {
    // An empty name matches no event, even one with an empty category entry.
    if (name.empty()) return false;
    for (const std::string& c : parseCategoryList(fieldText(e.categories)))
        if (sameCategoryName(c, name)) return true;
    return false;
}

// Indexes come out ascending, in table order.
std::vector<int32_t> subscriptionEventIndexes(const EventTable& table, const std::string& name) {
    std::vector<int32_t> found;
    for (size_t i = 0; i < table.events.size(); ++i)
        if (eventInSubscription(table.events[i].ev, name)) found.push_back(int32_t(i));
    return found;
}

bool deleteSubscriptionEvents(EventTable& table, const std::string& name) {
    std::vector<int32_t> doomed = subscriptionEventIndexes(table, name);
    // Returns false and leaves the table alone when no event carries the category.
    if (doomed.empty()) return false;
    deleteEvents(table, doomed, true);
    return true;
}

std::string subscriptionFormRefusal(const EventTable& table, const std::vector<Subscription>& list,
                                    int32_t editing, const SubscriptionForm& form) {
    // Checks run in the order comma, duplicate category, empty URL; the first failure's message is
    // returned, and an empty string means accepted.
    if (form.name.find(',') != std::string::npos)
        return "Category names can not have a comma in them.";
    // The category matching the edited entry's current name is its own, so keeping that name is
    // not a duplicate; for a new entry own stays -1.
    int32_t own = -1;
    if (editing >= 0 && size_t(editing) < list.size())
        own = findCategory(table, subscriptionName(list[size_t(editing)]));
    int32_t same = findCategory(table, form.name);
    if (same >= 0 && same != own)
        return "This category name already exists.\nPlease enter a unique name.";
    if (form.url.empty()) return "Calendar URL cannot be empty";
    return "";
}

// URLs are compared with sameCategoryName; the entry at editing is skipped, and editing -1
// compares against all.
bool sameUrlSubscribed(const std::vector<Subscription>& list, int32_t editing, const std::string& url) {
    for (size_t i = 0; i < list.size(); ++i)
        if (int32_t(i) != editing && sameCategoryName(subscriptionUrl(list[i]), url)) return true;
    return false;
}

SubscriptionEditResult applySubscriptionForm(EventTable& table, std::vector<Subscription>& list,
                                             int32_t editing, const SubscriptionForm& form) {
    SubscriptionEditResult r;
    // Name and URL are cut to their field maximums before they go into the record and the
    // category.
    std::string name = form.name.substr(0, kSubscriptionNameMax);
    std::string url = form.url.substr(0, kSubscriptionUrlMax);
    int32_t category = -1;
    // An out-of-range editing index, such as -1, adds a new record; category stays -1 for it, so a
    // new category is always appended below, and a clash with an existing name must already have
    // been refused by subscriptionFormRefusal.
    if (editing < 0 || size_t(editing) >= list.size()) {
        list.push_back(makeSubscription(name, url, form.yearlyType));
        r.index = int32_t(list.size() - 1);
        r.changed = true;
    } else {
        Subscription& s = list[size_t(editing)];
        r.index = editing;
        r.oldName = subscriptionName(s);
        category = findCategory(table, r.oldName);
        int32_t type = validYearlyType(form.yearlyType) ? form.yearlyType : Scheduled;
        if (r.oldName != name) {
            r.renamed = true;
            // A renamed subscription counts as never downloaded again.
            s.eventCount = -1;
        }
        if (r.oldName != name || subscriptionUrl(s) != url || s.yearlyType != type) r.changed = true;
        setField(s.name, name);
        setField(s.url, url);
        s.yearlyType = type;
    }
    // An edit whose old category is missing also gets a new category; saveCalendar is set only
    // when the table's categories change, while changed also covers edits to the record alone.
    if (category < 0) {
        Category c{};
        setField(c.name, name);
        c.border = 0;
        // A new category starts without a border and selected in the filter.
        c.filterSelected = 1;
        table.categories.push_back(c);
        r.changed = r.saveCalendar = true;
    } else if (fieldText(table.categories[size_t(category)].name) != name) {
        setField(table.categories[size_t(category)].name, name);
        r.changed = r.saveCalendar = true;
    }
    return r;
}

// Only the first matching category is removed.
bool removeCategoryNamed(EventTable& table, const std::string& name) {
    int32_t i = findCategory(table, name);
    if (i < 0) return false;
    table.categories.erase(table.categories.begin() + i);
    return true;
}

}  // namespace tavrin
