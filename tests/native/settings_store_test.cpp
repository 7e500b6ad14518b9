// The INI file form, the store's read and write rules and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "app/settings/ini_file.h"
#include "app/settings/pref_store.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

// Converts between text and the raw byte vectors that IniDocument::parse and serialize work on.
// Characters are copied one to one, so embedded zero bytes and bytes above 0x7F arrive exactly as
// written.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string textOf(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(IniDocument, ReadsSectionsKeysAndValuesLikeTheProfileReader) {
    // The input mixes CRLF and bare LF line ends, a comment line, blanks around names and values,
    // double and single quotes, a line without '=', a second header that differs only in case, and
    // a value that itself holds '='.
    IniDocument doc = IniDocument::parse(bytesOf(
        "; comment\r\n[View]\r\n  list = 1 \r\ncalendar_view=3\r\nquoted=\" padded \"\r\n"
        "single='x'\r\nnoequals\r\n[view]\r\nlist=99\r\n[other]\nkey=a=b\n"));
    // The later "[view]" block's list=99 does not win: get returns the first match.
    EXPECT_EQ(doc.get("view", "LIST"), "1");            // names match without case
    EXPECT_EQ(doc.get("VIEW", "calendar_view"), "3");
    EXPECT_EQ(doc.get("view", "quoted"), " padded ");   // quotes keep the blanks
    EXPECT_EQ(doc.get("view", "single"), "x");
    // A line without '=' gives no key at all, not a key with an empty value.
    EXPECT_FALSE(doc.get("view", "noequals"));
    // Only the first '=' splits the line, so "a=b" stays whole as the value.
    EXPECT_EQ(doc.get("other", "key"), "a=b");
    EXPECT_FALSE(doc.get("missing", "key"));
    // The header repeated in another case adds no section. The list keeps the first spelling and
    // the file's order.
    EXPECT_EQ(doc.sections(), (std::vector<std::string>{"View", "other"}));
}

TEST(IniDocument, SetReplacesInPlaceAndAppendsNewKeysToTheirSection) {
    IniDocument doc = IniDocument::parse(bytesOf("; keep me\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n"));
    ASSERT_TRUE(doc.set("A", "X", "10"));
    ASSERT_TRUE(doc.set("a", "z", "3"));
    ASSERT_TRUE(doc.set("c", "w", " blank ends "));
    // Setting an existing key, matched without case, rewrites that line in place under the stored
    // names ("x=10" below "[a]"). A new key goes after its section's last key and before the blank
    // line. A new section is appended after a blank line. A value with leading or trailing blanks
    // is written in double quotes.
    EXPECT_EQ(textOf(doc.serialize()),
              "; keep me\r\n[a]\r\nx=10\r\nz=3\r\n\r\n[b]\r\ny=2\r\n\r\n[c]\r\nw=\" blank ends \"\r\n");
    // Parsing the serialized text again strips those quotes, so the blanks come back exactly.
    IniDocument again = IniDocument::parse(doc.serialize());
    EXPECT_EQ(again.get("c", "w"), " blank ends ");
    EXPECT_TRUE(again.removeSection("B"));
    EXPECT_FALSE(again.get("b", "y"));
    // Names that would break the line form are refused: ']' in a section name, '=' in a key, and
    // an empty key.
    EXPECT_FALSE(doc.set("bad]name", "k", "v"));
    EXPECT_FALSE(doc.set("s", "k=v", "v"));
    EXPECT_FALSE(doc.set("s", "", "v"));
}

TEST(IniDocument, ValuesThatLookQuotedOrHoldLineBreaksStayOnOneLine) {
    IniDocument doc;
    doc.set("s", "q", "\"quoted\"");
    doc.set("s", "nl", "one\r\ntwo");
    IniDocument again = IniDocument::parse(doc.serialize());
    // A value that already starts and ends with '"' comes back with its quotes, rather than having
    // them stripped as a quoted value would on parse.
    EXPECT_EQ(again.get("s", "q"), "\"quoted\"");
    // Each of CR and LF becomes one blank, so "one\r\ntwo" reads back as "one  two" with two
    // blanks and never splits into a second line.
    EXPECT_EQ(again.get("s", "nl"), "one  two");
}

TEST(IniBlock, EncodesHexWithByteSumChecksum) {
    const uint8_t data[] = {0x01, 0xFF, 0x10};
    EXPECT_EQ(encodeIniBlock(data, 3), "01FF1010");   // 0x110 & 0xFF = 0x10
    // An empty block is only its checksum byte, the sum of no bytes.
    EXPECT_EQ(encodeIniBlock(nullptr, 0), "00");
    std::vector<uint8_t> out;
    // Lowercase hex is accepted on decode. The last argument is the largest byte count the caller
    // takes.
    ASSERT_TRUE(decodeIniBlock("01ff1010", out, 16));
    EXPECT_EQ(out, std::vector<uint8_t>(data, data + 3));
}

TEST(IniBlock, RejectsDamagedBlocks) {
    struct Case { const char* text; size_t max; };
    const Case cases[] = {
        {"01FF1011", 16},   // wrong checksum
        {"01FF101", 16},    // odd length: truncated
        {"0", 16},
        {"", 16},
        {"01FG1010", 16},   // not hex
        {"01FF1010", 2},    // larger than the caller takes
    };
    for (const Case& c : cases) {
        // out starts as the single byte 7, so each case can show that a refused block leaves the
        // caller's vector untouched rather than cleared or half filled.
        std::vector<uint8_t> out{7};
        EXPECT_FALSE(decodeIniBlock(c.text, out, c.max)) << c.text;
        EXPECT_EQ(out, std::vector<uint8_t>{7}) << c.text;
    }
}

// The cases show the rules. Leading blanks are skipped, one '+' or '-' is taken, and digits are
// read up to the first non-digit, so "0x10" gives 0 because reading stops at 'x'. Values past the
// int32_t range fail rather than wrap, while both limits themselves pass. A lone sign or no digit
// fails.
TEST(ParseLeadingInt, TakesALeadingDecimalInteger) {
    struct Case { const char* text; bool ok; int32_t value; };
    const Case cases[] = {
        {"42", true, 42}, {"-7", true, -7}, {" 12abc", true, 12}, {"+5", true, 5},
        {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0}, {"99999999999999999999", false, 0},
        {"abc", false, 0}, {"", false, 0}, {"-", false, 0}, {"0x10", true, 0},
    };
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(parseLeadingInt(c.text, v), c.ok) << c.text;
        // The value is compared only on success; what v holds after a failed parse is not part of
        // the rule.
        if (c.ok) EXPECT_EQ(v, c.value) << c.text;
    }
}

class StoreFixture : public ::testing::Test {
protected:
    test::TestEnv env_;
    test::TempDir dir_;
    std::string iniPath_ = dir_.file("tvprefs.txt");
    // Members initialise in declaration order, so dir_ exists before iniPath_ names a file inside
    // it, and iniPath_ is set before store_ builds its INI back end from it. setPortableMode later
    // picks which of the two back ends the store's calls reach.
    PrefStore store_{std::make_unique<MemoryPrefBackend>(), std::make_unique<IniPrefBackend>(iniPath_)};

    // Runs one body twice with the same expectations: first with portable mode off, the memory
    // back end, traced as "registry"; then with it on, the INI file.
    void forEachBackEnd(const std::function<void(const char*)>& body) {
        store_.setPortableMode(false);
        body("registry");
        store_.setPortableMode(true);
        body("ini");
    }
};

TEST_F(StoreFixture, ReadPrefStringFollowsTheBufferSize) {
    forEachBackEnd([&](const char* name) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(store_.WritePrefString("s", "k", "hello"));
        std::string buf = "untouched";
        // The size counts a terminating zero as in a C buffer: "hello" needs 6, so 6 fits and the
        // result is 1.
        EXPECT_EQ(store_.ReadPrefString("s", "k", buf, "def", 6), 1);
        EXPECT_EQ(buf, "hello");
        // Too long for the buffer: the default instead.
        EXPECT_EQ(store_.ReadPrefString("s", "k", buf, "def", 5), 1);
        EXPECT_EQ(buf, "def");
        // ... unless the default does not fit either.
        buf = "untouched";
        // Neither the value nor the 7-character default fits in 5, so the result is 0 and buf
        // keeps its old text.
        EXPECT_EQ(store_.ReadPrefString("s", "k", buf, "default", 5), 0);
        EXPECT_EQ(buf, "untouched");
        EXPECT_EQ(store_.ReadPrefString("s", "missing", buf, "def", 10), 1);
        EXPECT_EQ(buf, "def");
    });
}

TEST_F(StoreFixture, ReadPrefIntParsesTheStoredText) {
    forEachBackEnd([&](const char* name) {
        SCOPED_TRACE(name);
        store_.WritePrefInt("s", "n", -42);
        EXPECT_EQ(store_.ReadPrefInt("s", "n", 7), -42);
        store_.WritePrefString("s", "t", "15 minutes");
        // Only the number at the start of the stored text counts, as with parseLeadingInt.
        EXPECT_EQ(store_.ReadPrefInt("s", "t", 7), 15);
        store_.WritePrefString("s", "bad", "minutes");
        // Stored text with no leading digits gives the default.
        EXPECT_EQ(store_.ReadPrefInt("s", "bad", 7), 7);
        store_.WritePrefString("s", "long", std::string(60, '1'));   // over 49 characters
        EXPECT_EQ(store_.ReadPrefInt("s", "long", 7), 7);
        EXPECT_EQ(store_.ReadPrefInt("nosection", "n", 7), 7);
    });
}

TEST_F(StoreFixture, ReadPrefBinaryResultCodes) {
    forEachBackEnd([&](const char* name) {
        SCOPED_TRACE(name);
        const uint8_t block[4] = {1, 2, 3, 4};
        ASSERT_TRUE(store_.WritePrefBinary("s", "b", block, 4));
        uint8_t buf[4] = {};
        // Result 1 means a stored block of exactly the asked size was copied.
        EXPECT_EQ(store_.ReadPrefBinary("s", "b", buf, nullptr, 4, 0), 1);
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), std::vector<uint8_t>(block, block + 4));

        // Missing: the default's first bytes, or zeros without a default.
        const uint8_t def[2] = {9, 9};
        uint8_t buf2[4] = {5, 5, 5, 5};
        // Result 2 means the default was used. Only its 2 bytes are copied, and the last two bytes
        // of buf2 keep their 5s.
        EXPECT_EQ(store_.ReadPrefBinary("s", "none", buf2, def, 4, 2), 2);
        EXPECT_EQ(std::vector<uint8_t>(buf2, buf2 + 4), (std::vector<uint8_t>{9, 9, 5, 5}));
        // With no default, all 4 bytes are zeroed.
        EXPECT_EQ(store_.ReadPrefBinary("s", "none", buf2, nullptr, 4, 0), 2);
        EXPECT_EQ(std::vector<uint8_t>(buf2, buf2 + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
        // The buffer as its own default stays as it is.
        uint8_t same[2] = {3, 4};
        // The buffer and the default are the same memory; the result is still 2 and the bytes stay
        // as they were.
        EXPECT_EQ(store_.ReadPrefBinary("s", "none", same, same, 2, 2), 2);
        EXPECT_EQ(same[0], 3);

        // A block of another size is not taken.
        uint8_t big[8] = {};
        // The stored block holds 4 bytes. Neither a larger nor a smaller request takes it, and
        // both give result 2.
        EXPECT_EQ(store_.ReadPrefBinary("s", "b", big, nullptr, 8, 0), 2);
        uint8_t small[2] = {};
        EXPECT_EQ(store_.ReadPrefBinary("s", "b", small, nullptr, 2, 0), 2);
        // A text is not a block.
        store_.WritePrefString("s", "t", "0102030406");
        EXPECT_EQ(store_.ReadPrefBinary("s", "t", buf, nullptr, 4, 0), 2);
    });
}

TEST_F(StoreFixture, IniFileLooksLikeTheProfileForm) {
    store_.setPortableMode(true);
    const uint8_t block[2] = {0xAB, 0x01};
    store_.WritePrefInt("newevent", "alarmdays", 3);
    store_.WritePrefString("mapi", "def_subj0", "Birthday: <Name>");
    store_.WritePrefBinary("alarmlist", "colmord", block, 2);
    // Sections appear in the order first written, separated by blank lines, with CRLF line ends.
    // The int is written as decimal text, and the block as hex followed by its checksum AC = 0xAB
    // + 0x01.
    EXPECT_EQ(textOf(test::readFileBytes(iniPath_)),
              "[newevent]\r\nalarmdays=3\r\n\r\n[mapi]\r\ndef_subj0=Birthday: <Name>\r\n\r\n"
              "[alarmlist]\r\ncolmord=AB01AC\r\n");
}

TEST_F(StoreFixture, DamagedFileGivesDefaultsForDamagedKeysOnly) {
    // The tail holds two zero bytes and the bytes 0xFF 0xFE on a line of their own, followed by a
    // valid section. The "sizeof tail - 1" length drops only the literal's own terminator, keeping
    // the embedded zeros that a plain C-string constructor would cut off.
    static const char tail[] = "\r\n\0\0garbage\xff\xfe\r\n[t]\r\nx=1\r\n";
    test::writeFileBytes(iniPath_, bytesOf("[s]\r\ngood=5\r\nbad=notanumber\r\nblock=0102\r\n"
                                           "trunc=010\r\nhuge=" + std::string(100000, '7') +
                                           std::string(tail, sizeof tail - 1)));
    store_.setPortableMode(true);
    EXPECT_EQ(store_.ReadPrefInt("s", "good", 0), 5);
    EXPECT_EQ(store_.ReadPrefInt("s", "bad", 9), 9);
    // 100000 digits exceed the int32_t range, so the default is returned.
    EXPECT_EQ(store_.ReadPrefInt("s", "huge", 9), 9);
    // The section after the garbage line is still read.
    EXPECT_EQ(store_.ReadPrefInt("t", "x", 0), 1);
    uint8_t b[1] = {0};
    EXPECT_EQ(store_.ReadPrefBinary("s", "block", b, nullptr, 1, 0), 2);   // checksum 02 != 01
    // Three hex digits are an odd count, so the block is refused.
    EXPECT_EQ(store_.ReadPrefBinary("s", "trunc", b, nullptr, 1, 0), 2);
}

TEST_F(StoreFixture, UnreadableOrOversizedFileGivesDefaults) {
    store_.setPortableMode(true);
    EXPECT_EQ(store_.ReadPrefInt("s", "k", 4), 4);   // no file at all
    std::vector<uint8_t> big = bytesOf("[s]\r\nk=1\r\n");
    // One byte over kMaxIniFileBytes: the whole file is refused, even though its key sits at the
    // start.
    big.resize(kMaxIniFileBytes + 1, ' ');
    test::writeFileBytes(iniPath_, big);
    EXPECT_EQ(store_.ReadPrefInt("s", "k", 4), 4);
}

TEST_F(StoreFixture, FailedFileWriteIsReportedAndLeavesTheFile) {
    store_.setPortableMode(true);
    ASSERT_TRUE(store_.WritePrefInt("s", "k", 1));
    env_.fs.failAtCall = 2;   // the read succeeds, the write fails
    // Resetting the counter makes failAtCall count from this write's own file calls.
    env_.fs.calls = 0;
    EXPECT_FALSE(store_.WritePrefInt("s", "k", 2));
    env_.fs.failAtCall = 0;
    // The failed write left the earlier value 1 in the file.
    EXPECT_EQ(store_.ReadPrefInt("s", "k", 0), 1);
}

// A write while the file cannot be read (a sharing violation, a read error,
// a file above the size limit) fails and leaves the file as it was: it never
// replaces the file with one holding only the written key.
TEST_F(StoreFixture, WriteAfterAFailedReadFailsAndNeverShrinksTheFile) {
    store_.setPortableMode(true);
    // Uses the INI back end directly, so deleteSection reaches the file without going through the
    // store.
    PrefBackend& ini = *store_.ini();
    struct Write { const char* what; std::function<bool()> run; };
    const Write writes[] = {
        {"single write", [&] { return store_.WritePrefInt("s", "new", 7); }},
        {"block write", [&] { uint8_t b[2] = {1, 2}; return store_.WritePrefBinary("s", "b", b, 2); }},
        {"section removal", [&] { return ini.deleteSection("keep"); }},
        {"batch", [&] {
             // Writes inside a Batch reach the file only at end(), so for this case the failure
             // shows up in end's result.
             PrefStore::Batch batch(store_);
             store_.WritePrefInt("s", "new", 7);
             store_.WritePrefString("t", "x", "y");
             return batch.end();
         }},
    };
    std::vector<uint8_t> small = bytesOf("[keep]\r\na=1\r\nb=two\r\n[s]\r\nold=3\r\n");
    std::vector<uint8_t> big = small;
    big.resize(kMaxIniFileBytes + 1, ' ');
    struct Failure { const char* what; const std::vector<uint8_t>* file; int failAtCall; };
    const Failure failures[] = {
        {"read error", &small, 1},
        {"oversized file", &big, 0},
    };
    for (const Failure& f : failures) {
        for (const Write& w : writes) {
            SCOPED_TRACE(std::string(f.what) + ", " + w.what);
            // Each round rewrites the starting file, so one attempt cannot affect the next.
            test::writeFileBytes(iniPath_, *f.file);
            env_.fs.calls = 0;
            // failAtCall 1 fails the first file call, the read. The oversized file needs no
            // injected failure, since its size alone makes the read fail.
            env_.fs.failAtCall = f.failAtCall;
            EXPECT_FALSE(w.run());
            env_.fs.failAtCall = 0;
            // The file must be byte for byte as it was before the write.
            EXPECT_EQ(test::readFileBytes(iniPath_), *f.file);
        }
    }
    // A missing file is no failure: the first write creates it.
    std::remove(iniPath_.c_str());
    EXPECT_TRUE(store_.WritePrefInt("s", "new", 7));
    EXPECT_EQ(store_.ReadPrefInt("s", "new", 0), 7);
}

TEST_F(StoreFixture, BatchWritesTheFileOnce) {
    store_.setPortableMode(true);
    {
        PrefStore::Batch batch(store_);
        for (int i = 0; i < 50; ++i) store_.WritePrefInt("s", "k" + std::to_string(i), i);
        EXPECT_EQ(store_.ReadPrefInt("s", "k49", -1), 49);   // visible inside the batch
        // Inside the batch nothing has reached the file yet, although reads already see the new
        // values.
        EXPECT_FALSE(test::readFileBytes(iniPath_).size() > 0);
        // end() writes the collected values in one go and reports whether that write succeeded.
        EXPECT_TRUE(batch.end());
    }
    EXPECT_EQ(store_.ReadPrefInt("s", "k49", -1), 49);
}

TEST(MemoryBackEnd, KindsAreKeptApart) {
    MemoryPrefBackend m;
    const uint8_t b[1] = {1};
    m.writeBinary("S", "Bin", b, 1);
    m.writeText("s", "txt", "x");
    std::string t;
    // Names compare without case ("S" and "s", "Bin" and "bin"), but a binary value cannot be read
    // as text, nor a text as binary.
    EXPECT_FALSE(m.readText("s", "bin", t, 10));
    std::vector<uint8_t> out;
    EXPECT_EQ(m.readBinary("s", "TXT", out, 10), BinaryReadResult::NotFound);
    // The section list keeps the first spelling written, "S".
    EXPECT_EQ(m.sections(), std::vector<std::string>{"S"});
    // values lists both kinds under the section, so there are 2.
    EXPECT_EQ(m.values("s").size(), 2u);
    m.deleteSection("s");
    EXPECT_TRUE(m.sections().empty());
}

}  // namespace
}  // namespace tavrin
