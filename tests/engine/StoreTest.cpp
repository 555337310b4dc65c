/*
 * Exercises a key-value store both through its own calls and through the SQLite files it leaves on
 * disk. Most file cases write through one Store and then open a second Store on the same path,
 * because the first would only show its in-memory view. The log is part of what is checked: error
 * counts and message texts tell a clean open from one that skipped entries, restored a copy or
 * started empty. Damage is done with raw bytes, raw SQL, file permissions, a competing lock and a
 * killed child process. A TempDir is declared ahead of the stores that use it, so they are
 * destroyed before their folder is removed.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/store/Store.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Owns one uniquely named folder for the length of a scope and deletes it with everything in it,
// including side files such as "-wal" and ".bad" that a test never names.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "store-test-XXXXXX").string();
        // mkdtemp overwrites the six X characters in the buffer it is given, so the pattern must
        // be writable and path_ can only be taken from it afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing a filesystem error from the
        // destructor; a folder that cannot be removed is simply left behind.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A missing or unopenable file reads as an empty string, not as a failure. walCommits and the
// journal comparisons depend on that when there is no "-wal" file.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes are in the file when the function returns. The parent folder must already exist; a
    // failed open goes unreported.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

int errorCount(const Log& log) {
    int n = 0;
    // The comparison adds 0 or 1. Only error entries count, so the "opened" line of a clean open
    // leaves the result at 0.
    for (const LogEntry& e : log.entries()) n += e.level == LogLevel::Error;
    return n;
}

// Committed transactions in the file's write-ahead log: frames whose "database size after
// commit" field is set and whose salts match the log header (stale frames from before a reset
// carry old salts).
int walCommits(const fs::path& file) {
    const std::string wal = readBytes(file.string() + "-wal");
    // The log's header takes 32 bytes. Anything shorter, including a missing file, holds no
    // commit, and returning here also keeps the header reads below in range.
    if (wal.size() < 32) return 0;
    // The fields are big-endian, so 00 00 10 00 reads as 4096. The uint8_t casts stop bytes above
    // 0x7f from being sign-extended where char is signed.
    const auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(wal[at])) << 24 | uint32_t(uint8_t(wal[at + 1])) << 16 |
               uint32_t(uint8_t(wal[at + 2])) << 8 | uint32_t(uint8_t(wal[at + 3]));
    };
    const uint32_t pageSize = be32(8), salt1 = be32(16), salt2 = be32(20);
    int commits = 0;
    // A frame is a 24-byte header followed by one page: with 4096-byte pages frames start at 32,
    // 4152, 8272 and so on. The bound leaves out a last frame that was only partly written.
    for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize) {
        if (be32(at + 8) != salt1 || be32(at + 12) != salt2) break;
        // Only the last frame of a transaction has this field set, so a transaction that touches
        // three pages writes three frames but adds 1.
        commits += be32(at + 4) != 0;
    }
    return commits;
}

TEST(Store, TypedValuesSurviveReopen) {
    TempDir dir;
    const fs::path file = dir.path() / "saves" / "deep" / "progress.db";  // folders made on open
    const std::string nasty = "it's \"quoted\"; DROP TABLE entries; --";
    // The explicit length is needed: built from the bare literal, the string would stop at the NUL
    // and hold just "a".
    const std::string withNul("a\0b", 3);
    // Listed in byte order of the keys, capitals before lower case, because the check below
    // compares entries() with this list index by index. A new row has to go in its sorted place.
    const std::vector<std::pair<std::string, StoreValue>> expected = {
        {"", std::string("empty key")},
        {"Coins", INT_MAX},
        {"Debt", INT_MIN},
        {"Name", std::string("Søren ⚙")},
        {"Nul", withNul},
        {"Retyped", 2.5f},
        {"Sound", 0.35f},
        {"Tiny", std::numeric_limits<float>::denorm_min()},
        {"Top", std::numeric_limits<float>::infinity()},
        {"Zero", -0.0f},
        {nasty, nasty},
    };
    {
        Log log;
        Store s(file, log);
        EXPECT_TRUE(log.contains("store: opened " + file.string() + " (0 entries)"));
        // This string is committed before the loop stores a float under the same key, so the
        // reopened file shows whether a row already on disk changes its type as well as its value.
        s.setString("Retyped", "was a string");
        s.commitFrame();
        for (const auto& [key, v] : expected)
            std::visit(
                [&](const auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, int>)
                        s.setInt(key, x);
                    else if constexpr (std::is_same_v<T, float>)
                        s.setFloat(key, x);
                    else
                        s.setString(key, x);
                },
                v);
        s.save();
        s.setInt("Unsaved", 7);  // still queued: the destructor commits it
    }
    Log log;
    Store s(file, log);
    // Twelve is the eleven expected rows plus "Unsaved", which is taken out again below so that
    // the remaining entries line up with the list.
    EXPECT_TRUE(log.contains("store: opened " + file.string() + " (12 entries)"));
    EXPECT_EQ(errorCount(log), 0);
    EXPECT_EQ(s.value("Unsaved"), StoreValue(7));
    auto all = s.entries();
    std::erase_if(all, [](const auto& e) { return e.first == "Unsaved"; });
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(all[i].first, expected[i].first);
        // Stops the test when the types differ; otherwise std::get<float> below would throw on an
        // entry that came back as another type.
        ASSERT_EQ(all[i].second.index(), expected[i].second.index()) << expected[i].first;
        if (const float* f = std::get_if<float>(&expected[i].second))  // bitwise: keeps -0
            EXPECT_EQ(std::bit_cast<uint32_t>(std::get<float>(all[i].second)), std::bit_cast<uint32_t>(*f));
        else
            EXPECT_EQ(all[i].second, expected[i].second) << expected[i].first;
    }
}

// The fallbacks -99, -9.5 and "def" are values no entry holds, so seeing one in a column means the
// getter declined to convert. Ints and whole floats in int range convert to each other; strings
// convert to neither number type, not even "12".
TEST(Store, CrossTypeReads) {
    Store s;
    s.setInt("int", 7);
    s.setInt("negInt", -3);
    // The stored int is 16777217. A float has 24 bits of precision, so reading it as one gives
    // 16777216, while getInt must still return the exact number.
    s.setInt("bigInt", (1 << 24) + 1);  // past float precision: nearest float
    s.setFloat("whole", 3.0f);
    s.setFloat("negWhole", -2.0f);
    s.setFloat("frac", 0.35f);
    s.setFloat("huge", 3e9f);  // whole, but no int holds it
    s.setFloat("inf", std::numeric_limits<float>::infinity());
    s.setString("str", "12");
    s.setString("emptyStr", "");
    const struct {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    } cases[] = {
        {"int", 7, 7.0f, "def"},
        {"negInt", -3, -3.0f, "def"},
        {"bigInt", (1 << 24) + 1, 16777216.0f, "def"},
        {"whole", 3, 3.0f, "def"},
        {"negWhole", -2, -2.0f, "def"},
        {"frac", -99, 0.35f, "def"},
        {"huge", -99, 3e9f, "def"},
        {"inf", -99, std::numeric_limits<float>::infinity(), "def"},
        {"str", -99, -9.5f, "12"},
        {"emptyStr", -99, -9.5f, ""},
        {"absent", -99, -9.5f, "def"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.getInt(c.key, -99), c.asInt) << c.key;
        EXPECT_EQ(s.getFloat(c.key, -9.5f), c.asFloat) << c.key;
        EXPECT_EQ(s.getString(c.key, "def"), c.asString) << c.key;
        // hasKey ignores the type: it is true for "str" even though getInt falls back there, so
        // getting a fallback does not mean that the key is missing.
        EXPECT_EQ(s.hasKey(c.key), std::string(c.key) != "absent") << c.key;
    }
    // Without a fallback argument both number getters return zero for a missing key.
    EXPECT_EQ(s.getInt("absent"), 0);
    EXPECT_EQ(s.getFloat("absent"), 0.0f);

    // Rewriting under another type replaces the entry and its type.
    s.setString("int", "now text");
    EXPECT_EQ(s.getInt("int", -99), -99);
    EXPECT_EQ(s.value("int"), StoreValue(std::string("now text")));
    s.setFloat("int", 1.5f);
    EXPECT_EQ(s.value("int"), StoreValue(1.5f));
    EXPECT_EQ(s.value("absent"), std::nullopt);
}

// NaN is tried on a key that has a value and on a new one: the first must keep its 0.5, the second
// must not come into being. Committing and opening a second store then shows that nothing of the
// refused writes was queued for the file.
TEST(Store, NaNIsRefusedAndTheOldValueKept) {
    TempDir dir;
    Log log;
    Store s(dir.path() / "p.db", log);
    s.setFloat("Sound", 0.5f);
    s.setFloat("Sound", std::nanf(""));
    s.setFloat("Fresh", std::nanf(""));
    EXPECT_EQ(s.getFloat("Sound"), 0.5f);
    EXPECT_FALSE(s.hasKey("Fresh"));
    EXPECT_TRUE(log.contains("store: refused NaN for 'Sound'"));
    s.commitFrame();
    Log log2;
    Store again(dir.path() / "p.db", log2);
    EXPECT_EQ(again.getFloat("Sound"), 0.5f);
    EXPECT_EQ(errorCount(log2), 0);
}

// The writing store stays open throughout, so its destructor cannot have committed anything and
// the second stores see only what commitFrame wrote.
TEST(Store, WritesAreSeenAtOnceButReachTheDiskOnlyOnCommit) {
    TempDir dir;
    const fs::path file = dir.path() / "p.db";
    Log log;
    Store s(file, log);
    s.setInt("Coins", 40);
    s.setString("Bike", "Chopper");
    EXPECT_EQ(s.getInt("Coins"), 40);
    EXPECT_EQ(s.getString("Bike", ""), "Chopper");
    {
        Log other;
        const Store onDisk(file, other);
        EXPECT_FALSE(onDisk.hasKey("Coins"));
        EXPECT_TRUE(onDisk.entries().empty());
    }
    s.commitFrame();
    // Leaves memory at 41 and the file at 40, so the final reads also show that a fresh store does
    // not pick up another one's queue.
    s.setInt("Coins", 41);  // next frame, not committed yet
    Log other;
    const Store onDisk(file, other);
    EXPECT_EQ(onDisk.getInt("Coins"), 40);
    EXPECT_EQ(onDisk.getString("Bike", ""), "Chopper");
}

TEST(Store, EachCommitIsOneTransactionAndIdleFramesWriteNothing) {
    TempDir dir;
    const fs::path file = dir.path() / "p.db";
    Log log;
    Store s(file, log);
    // Opening a new file may itself commit transactions, so later counts are taken relative to
    // this one.
    const int base = walCommits(file);

    for (int frame = 1; frame <= 3; ++frame) {
        // Five set calls on four keys go into each frame, yet the log must grow by exactly one
        // commit per commitFrame.
        s.setInt("Coins", frame);
        s.setFloat("Speed", static_cast<float>(frame) * 1.5f);
        s.setString("Bike", std::string("b") + std::to_string(frame));
        s.setInt("Owned." + std::to_string(frame), 1);
        s.setInt("Coins", frame * 10);  // same key twice in a frame: still one row
        s.commitFrame();
        EXPECT_EQ(walCommits(file), base + frame);
    }
    // Commits append frames to the log, so an unchanged size below shows that none was written,
    // not even an empty transaction.
    const auto size = fs::file_size(file.string() + "-wal");
    s.commitFrame();        // nothing queued
    // The loop ended with frame 3, which left Coins at 3 * 10 = 30 and Speed at 3 * 1.5 = 4.5;
    // this line and the next write those same values again.
    s.setInt("Coins", 30);  // same value as stored
    s.setFloat("Speed", 4.5f);
    s.commitFrame();
    s.save();
    EXPECT_EQ(fs::file_size(file.string() + "-wal"), size);

    // A real change from 4.5, so save() adds one transaction: three from the loop and this one
    // make base + 4.
    s.setFloat("Speed", -0.0f);
    s.save();
    EXPECT_EQ(walCommits(file), base + 4);
    EXPECT_EQ(errorCount(log), 0);
}

// Each row spoils a file in its own way, then the same steps follow: record the bytes, open a
// store on the path, compare the moved file with the record, and open once more to see that the
// replacement is a sound store.
TEST(Store, BadFileIsMovedAsideAndTheStoreStartsEmpty) {
    // The store is destroyed on return, so the truncation or raw SQL that follows works on a file
    // no store has open. A hundred entries make about 20,000 bytes of values, enough for half the
    // file to hold real data.
    const auto storeWith = [](const fs::path& file, int entries) {
        Log log;
        Store s(file, log);
        for (int i = 0; i < entries; ++i) s.setString("key" + std::to_string(i), std::string(200, 'x'));
        s.save();
    };
    // A failed ASSERT leaves only this lambda; the test body carries on, although the test is
    // already marked as failed.
    const auto rawSql = [](const fs::path& file, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"garbage", [](const fs::path& f) { writeBytes(f, std::string(3000, '\x5a')); }, "not a database"},
        {"text file", [](const fs::path& f) { writeBytes(f, "Coins=40\n"); }, "not a database"},
        {"garbage beside a journal",  // the journal must go with it, not be replayed into the new file
         [&](const fs::path& f) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
             sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr,
                          nullptr);
             // The log has to be copied while the connection is open: closing the last connection
             // checkpoints the log and deletes it. It is written back next to the garbage after
             // the close.
             const std::string wal = readBytes(f.string() + "-wal");
             sqlite3_close(db);
             // More than the 32-byte header, so the log really carries frames.
             ASSERT_GT(wal.size(), 32u);
             writeBytes(f, std::string(5000, '\x01'));
             writeBytes(f.string() + "-wal", wal);
         },
         "another program"},  // the journal's first page makes it read as that database
        {"other program's database",
         [&](const fs::path& f) { rawSql(f, "CREATE TABLE scores(name TEXT, points INT)"); }, "another program"},
        {"newer store format",
         [&](const fs::path& f) {
             // The three entries themselves are valid; the version number set next is all that
             // makes the store refuse the file.
             storeWith(f, 3);
             rawSql(f, "PRAGMA user_version=2");
         },
         "store format 2"},
        {"truncated store",
         [&](const fs::path& f) {
             storeWith(f, 100);
             fs::resize_file(f, fs::file_size(f) / 2);
         },
         "malformed"},
        {"truncated header",
         [&](const fs::path& f) {
             storeWith(f, 2);
             // Sixty bytes end inside SQLite's 100-byte file header, whereas the half-size cut in
             // the row above leaves that header whole.
             fs::resize_file(f, 60);
         },
         "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "p.db";
        c.make(file);
        // Both records are taken before the store touches the path. With no "-wal" file the
        // journal is empty, and the later comparison then expects none beside the moved file
        // either.
        const std::string original = readBytes(file);
        const std::string journal = readBytes(file.string() + "-wal");
        writeBytes(file.string() + ".bad", "an older bad file");  // left alone: ours goes to .bad2
        const fs::path aside = file.string() + ".bad2";

        Log log;
        {
            Store s(file, log);
            // storeWith opens its file just once, before it has any entries, so there is no
            // earlier copy with entries to bring back and the store has to come up empty.
            EXPECT_TRUE(s.entries().empty());
            EXPECT_EQ(s.getInt("key0", -1), -1);
            s.setInt("Coins", 5);
            s.save();
        }
        ASSERT_EQ(errorCount(log), 1);
        // Taking the front entry also fixes the order: the error is the first thing logged, ahead
        // of anything the successful open adds.
        const std::string line = log.entries().front().text;
        EXPECT_NE(line.find(file.string() + " is not a valid store"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_NE(line.find("moved it to " + aside.string()), std::string::npos) << line;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary strings when they
        // differ.
        EXPECT_TRUE(readBytes(aside) == original) << "moved aside unchanged";
        EXPECT_TRUE(readBytes(aside.string() + "-wal") == journal);
        EXPECT_EQ(readBytes(file.string() + ".bad"), "an older bad file");

        Log again;
        // The second open must be free of errors and find only Coins, which shows that the
        // replacement was written as a valid store and nothing leaked in from the bad file or its
        // journal.
        Store s(file, again);
        EXPECT_EQ(errorCount(again), 0);
        EXPECT_EQ(s.entries(), (std::vector<std::pair<std::string, StoreValue>>{{"Coins", 5}}));
    }
}

TEST(Store, FailedCommitKeepsTheWritesAndRetries) {
    TempDir dir;
    const fs::path file = dir.path() / "p.db";
    Log log;
    Store s(file, log);
    s.setInt("Coins", 1);
    s.commitFrame();

    // Another connection holds the write lock, so our commits cannot go through.
    sqlite3* blocker = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &blocker), SQLITE_OK);
    // IMMEDIATE takes the write lock right away. A plain BEGIN would wait for its first write, and
    // the store's commits would still go through.
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Two commits fail in a row, each with a different key queued. Memory keeps serving the new
    // values meanwhile, and the second failure must add no further error line.
    s.setInt("Coins", 2);
    s.commitFrame();
    s.setString("Bike", "Moped");
    s.commitFrame();
    EXPECT_EQ(errorCount(log), 1) << "one line per failure streak, not one per frame";
    EXPECT_NE(log.entries().back().text.find("cannot save " + file.string()), std::string::npos);
    EXPECT_EQ(s.getInt("Coins"), 2);
    sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(blocker);

    // Nothing is set between the rollback and this commit, so what it writes is exactly what the
    // two failed commits kept: Coins 2 and Bike "Moped".
    s.commitFrame();
    EXPECT_TRUE(log.contains("store: saved " + file.string() + " again"));
    Log other;
    const Store onDisk(file, other);
    EXPECT_EQ(onDisk.getInt("Coins"), 2);
    EXPECT_EQ(onDisk.getString("Bike", ""), "Moped");
}

TEST(Store, VanishedFileIsRebuiltFromMemory) {
    TempDir dir;
    const fs::path folder = dir.path() / "saves";
    const fs::path file = folder / "p.db";
    Log log;
    Store s(file, log);
    s.setInt("Coins", 9);
    s.setString("Bike", "Chopper");
    s.commitFrame();

    fs::remove_all(folder);
    writeBytes(folder, "in the way");  // the folder cannot be made again: commits fail
    s.setInt("Coins", 10);
    s.commitFrame();
    s.commitFrame();
    EXPECT_EQ(errorCount(log), 1);
    // The count is 2 although only Coins was queued: once the file is gone, earlier committed
    // entries such as Bike must be written again too.
    EXPECT_TRUE(log.contains("store: " + file.string() + " vanished; writing all 2 entries to a new file"));
    EXPECT_EQ(s.getInt("Coins"), 10);

    // With the obstacle gone, the next commit has to create the folder and the file itself. Bike
    // was last committed before the deletion, so finding it on disk proves that the whole map was
    // written and not just the queue.
    fs::remove(folder);
    s.setInt("Laps", 3);
    s.commitFrame();
    EXPECT_EQ(errorCount(log), 1);
    Log other;
    const Store onDisk(file, other);
    EXPECT_EQ(onDisk.entries(), (std::vector<std::pair<std::string, StoreValue>>{
                                    {"Bike", std::string("Chopper")}, {"Coins", 10}, {"Laps", 3}}));
}

// Covers a parent that is a regular file and a path that is itself a folder. In both cases the
// constructor must throw a std::runtime_error whose text contains the path.
TEST(Store, ThrowsNamingTheFileWhenNoStoreCanBeMade) {
    TempDir dir;
    writeBytes(dir.path() / "blocker", "a file where the folder should be");
    const fs::path file = dir.path() / "blocker" / "p.db";
    Log log;
    try {
        Store s(file, log);
        // FAIL records the failure and returns from the test, so a constructor that does not throw
        // cannot be mistaken for one that did.
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    try {
        Store s(dir.path(), log);  // a folder, not a file
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(dir.path().string()), std::string::npos) << e.what();
    }
}

TEST(Store, MovedStoreKeepsItsQueueAndTheHuskWritesNothing) {
    TempDir dir;
    const fs::path file = dir.path() / "p.db";
    Log log;
    Store a(file, log);
    // Still queued when the store is moved, so the 3 can reach the disk only if the queue travels
    // along with the file.
    a.setInt("Coins", 3);
    Store b(std::move(a));
    a = Store();  // the husk can be reused as an in-memory store
    a.setInt("Coins", 99);
    a.commitFrame();
    EXPECT_EQ(b.file(), file);
    b.commitFrame();
    Store c;
    c = std::move(b);
    Log other;
    const Store onDisk(file, other);
    EXPECT_EQ(onDisk.getInt("Coins"), 3);
}

// A child writes frames as fast as it can and is killed at a random moment; the reopened file
// must hold exactly one completed frame, never a mix, and never lose a commit it reported.
TEST(Store, SurvivesBeingKilledAtAnyMoment) {
    TempDir dir;
    const fs::path file = dir.path() / "p.db";
    // The fixed seed gives the same delays in each run, though where in a frame a kill lands still
    // depends on scheduling.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> delayUs(0, 15000);
    int known = 0;         // frame verified after the last kill
    int waitedRounds = 0;  // rounds killed only after the child reported a commit

    for (int round = 0; round < 60; ++round) {
        if (round % 10 == 0) {  // now and then from scratch, so creating the file gets killed too
            // The last good copy goes together with the main file and its side files, so nothing
            // of the earlier frames remains and counting restarts from 0.
            for (const char* suffix : {"", "-wal", "-shm", ".last-good"}) fs::remove(file.string() + suffix);
            known = 0;
        }
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child leaves only through _exit or the kill, so it never runs the parent's TempDir
        // destructor or the rest of the test program. Its exit codes tell the causes apart: 2 an
        // exception, 3 an unexpected log line, 4 a failed report.
        if (pid == 0) {
            close(fds[0]);
            try {
                Log log;
                Store s(file, log);
                // Continues from the frame found on disk, so numbers keep rising from round to
                // round until the files are deleted.
                for (int n = s.getInt("frame") + 1;; ++n) {
                    s.setInt("frame", n);
                    s.setFloat("half", static_cast<float>(n) / 2.0f);
                    s.setString("name", "f" + std::to_string(n));
                    // These two keys change only in some frames, so a correct state mixes ages in
                    // a known way: after frame 14, "third" is 12 and "fifth" is "x10".
                    if (n % 3 == 0) s.setInt("third", n);
                    if (n % 5 == 0) s.setString("fifth", "x" + std::to_string(n));
                    s.commitFrame();
                    if (log.entries().size() != 1) _exit(3);  // anything but "opened" is a failure
                    // Sent only after commitFrame has returned, so a number the parent reads
                    // stands for a commit that must survive the kill.
                    if (write(fds[1], &n, sizeof n) != sizeof n) _exit(4);
                }
            } catch (...) {
                _exit(2);
            }
        }
        // The parent must drop its copy of the write end. Otherwise the loop that drains the pipe
        // after the kill would never see end of file and would block.
        close(fds[1]);
        // Every other round the clock starts at the first commit, so a slow machine still gets
        // kills mid-frame; the other rounds may also land while the store is opening.
        int reported = known, n = 0;
        // Even rounds skip the read and go straight to the delay. If the child died before
        // reporting, read returns 0, the round is not counted, and the total at the end falls
        // short.
        if (round % 2 == 1 && read(fds[0], &n, sizeof n) == sizeof n) {
            reported = n;
            ++waitedRounds;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        // Waiting until the child is gone guarantees that it no longer writes to the file or holds
        // locks on it when the parent opens it.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child failed: " << status;

        while (read(fds[0], &n, sizeof n) == sizeof n) reported = n;
        close(fds[0]);

        SCOPED_TRACE("round " + std::to_string(round) + ", last reported frame " + std::to_string(reported));
        Log log;
        // Destroyed at the end of the round, before the next fork; an SQLite connection must not
        // be carried into a child process.
        const Store s(file, log);
        ASSERT_EQ(errorCount(log), 0) << log.entries().back().text;
        const int frame = s.getInt("frame");
        // If 41 was the last number in the pipe, the file must hold 41 or 42. Less means a
        // reported commit was lost; 42 means the kill came between the commit and its report.
        ASSERT_GE(frame, reported);
        ASSERT_LE(frame, reported + 1);  // the commit in flight may have landed unreported
        size_t keys = 0;
        // Frame 0 means no commit landed since the files were deleted, so the store must have no
        // entries at all.
        if (frame > 0) {
            EXPECT_EQ(s.value("half"), StoreValue(static_cast<float>(frame) / 2.0f));
            EXPECT_EQ(s.value("name"), StoreValue("f" + std::to_string(frame)));
            keys = 3;
        }
        if (frame >= 3) {
            EXPECT_EQ(s.value("third"), StoreValue(frame - frame % 3));
            ++keys;
        }
        if (frame >= 5) {
            EXPECT_EQ(s.value("fifth"), StoreValue("x" + std::to_string(frame - frame % 5)));
            ++keys;
        }
        // The count catches keys that the value checks do not look at: after frame 2 there must be
        // exactly three, and a "third" already present would belong to a later frame.
        EXPECT_EQ(s.entries().size(), keys);
        known = frame;
    }
    // However slow the machine, half the kills land after a reported commit, whose frame the
    // checks above then find.
    EXPECT_EQ(waitedRounds, 30) << "a child died or stopped before its first commit";
}

// Changes the file past the store's own checks. It is called once the stores on that file are
// destroyed, so the next open is the first to see the change.
void execSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A store the game can read in part keeps every entry that reads back; one it cannot use at all
// is moved aside and replaced by the last good copy, taken at the last clean open.
TEST(Store, DamageCostsOnlyWhatIsDamaged) {
    // The coins column tells which data won: 500 is the current file read in part, 400 is the copy
    // from the previous clean open. A null sql means that the file is cut in half instead.
    const struct {
        const char* name;
        const char* sql;
        const char* line;  // the one error line says this
        int coins;         // "PlayerCoins" after the open
    } cases[] = {
        {"an int out of range", "INSERT INTO entries VALUES('big', 'int', 99999999999)", "skipped entry 'big'", 500},
        {"a row without a type",
         "DROP TABLE entries; CREATE TABLE entries(key TEXT PRIMARY KEY, type TEXT, value) WITHOUT ROWID;"
         "INSERT INTO entries VALUES('PlayerCoins', 'int', 500), ('x', NULL, 1)",
         "skipped entry 'x': it has no type", 500},
        {"a view that recurses for ever",
         "DROP TABLE entries; CREATE VIEW entries AS WITH RECURSIVE r(key, type, value) AS "
         "(SELECT 'a', 'int', 1 UNION ALL SELECT key, type, value + 1 FROM r) SELECT * FROM r",
         "restored the last good copy (1 entries)", 400},
        {"a trigger beside the table", "CREATE TRIGGER t AFTER INSERT ON entries BEGIN DELETE FROM entries; END",
         "restored the last good copy (1 entries)", 400},
        {"a truncated file", nullptr, "restored the last good copy (1 entries)", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "p.db";
        {
            Log log;
            // The temporary Store is destroyed at the end of this statement, and its destructor
            // commits the queued value.
            Store(file, log).setInt("PlayerCoins", 400);
        }
        {
            Log log;  // a clean open: the last good copy now holds 400 coins
            Store s(file, log);
            // Set after the copy was taken, so 500 and the fillers are only in the main file and a
            // restored copy reports a single entry. The fillers add 15,000 bytes, so that halving
            // the file cuts into data.
            s.setInt("PlayerCoins", 500);
            for (int i = 0; i < 50; ++i) s.setString("filler" + std::to_string(i), std::string(300, 'x'));
        }
        if (c.sql)
            execSql(file, c.sql);
        else
            fs::resize_file(file, fs::file_size(file) / 2);
        Log log;
        Store s(file, log);
        EXPECT_EQ(s.getInt("PlayerCoins"), c.coins);
        ASSERT_EQ(errorCount(log), 1) << log.entries().front().text;
        EXPECT_NE(log.entries().front().text.find(c.line), std::string::npos) << log.entries().front().text;
        // The recovered store must also be writable and reopen with the new entry. The trigger
        // from the table above, had it stayed in the file, would empty the table on this insert.
        s.setInt("after", 1);
        s.save();
        Log again;
        EXPECT_EQ(Store(file, again).getInt("after"), 1);
    }
}

// With the file and its copy both unusable, the open still succeeds with an empty store, and one
// error line accounts for both losses.
TEST(Store, ADamagedLastGoodCopyStartsEmpty) {
    TempDir dir;
    const fs::path file = dir.path() / "p.db";
    {
        Log log;
        Store(file, log).setInt("PlayerCoins", 400);
    }
    writeBytes(file, "damaged");
    writeBytes(file.string() + ".last-good", "damaged too");
    Log log;
    Store s(file, log);
    EXPECT_TRUE(s.entries().empty());
    ASSERT_EQ(errorCount(log), 1);
    EXPECT_NE(log.entries().front().text.find("last good copy damaged too and started empty"), std::string::npos)
        << log.entries().front().text;
}

TEST(Store, InMemoryWhereNoFileCanBeKept) {
    TempDir dir;
    writeBytes(dir.path() / "blocker", "a file where the folder should be");
    Log log;
    Store s = Store::openOrInMemory(dir.path() / "blocker" / "p.db", log);
    s.setInt("PlayerCoins", 3);
    s.save();
    EXPECT_EQ(s.getInt("PlayerCoins"), 3);
    // An empty path marks a store that lives in memory only. The error count of 1 below also shows
    // that save() on such a store adds no error of its own.
    EXPECT_TRUE(s.file().empty());
    ASSERT_EQ(errorCount(log), 1);
    EXPECT_NE(log.entries().front().text.find("progress will not be saved"), std::string::npos);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Progress lost outside the game (a store emptied to 0 bytes, one that cannot be read) comes back
// from the last good copy, and the copy itself is never replaced by what was found.
TEST(Store, AnEmptyOrUnreadableStoreIsMovedAsideAndTheLastGoodCopyRestored) {
    // SQLite takes a 0-byte file for a new, empty database, so an emptied store would open without
    // complaint unless its size is looked at; the first row covers that.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> spoil;
        const char* reason;
        bool needsNonRoot;
    } cases[] = {
        {"emptied to 0 bytes", [](const fs::path& f) { fs::resize_file(f, 0); }, "empty (0 bytes)", false},
        {"unreadable", [](const fs::path& f) { fs::permissions(f, fs::perms::none); }, "cannot be read", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Permission bits do not stop root, so the second row cannot be set up there. Only that
        // row is skipped; the 0-byte one runs for any user.
        if (c.needsNonRoot && ::geteuid() == 0) {
            std::printf("skipped \"%s\": root reads any file\n", c.name);
            continue;
        }
        TempDir dir;
        const fs::path file = dir.path() / "p.db";
        {
            Log log;
            Store(file, log).setInt("PlayerCoins", 400);
        }
        {
            Log log;
            Store s(file, log);  // a clean open: the copy now holds the 400
        }
        const std::string copy = readBytes(file.string() + ".last-good");
        c.spoil(file);
        Log log;
        {
            Store s(file, log);
            EXPECT_EQ(s.getInt("PlayerCoins"), 400);
            ASSERT_EQ(errorCount(log), 1);
            const std::string line = log.entries().front().text;
            EXPECT_NE(line.find(c.reason), std::string::npos) << line;
            EXPECT_NE(line.find("moved it to " + file.string() + ".bad"), std::string::npos) << line;
            EXPECT_NE(line.find("restored the last good copy (1 entries)"), std::string::npos) << line;
            EXPECT_TRUE(readBytes(file.string() + ".last-good") == copy) << "the copy is kept as it was";
        }
        // Opens again after the restoring store has closed: the 400 must now come from the main
        // file, with nothing left to repair or report.
        Log again;
        EXPECT_EQ(Store(file, again).getInt("PlayerCoins"), 400);
        EXPECT_EQ(errorCount(again), 0);
    }
}

TEST(Store, AFileRebuiltDuringARunLeavesTheLastGoodCopyAsItWas) {
    TempDir dir;
    const fs::path file = dir.path() / "p.db";
    {
        Log log;
        Store(file, log).setInt("PlayerCoins", 9);
    }
    Log log;
    Store s(file, log);
    const std::string copy = readBytes(file.string() + ".last-good");
    // Removes the database and its side files under the open store but leaves the last good copy,
    // which still holds 9.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    s.setInt("PlayerCoins", 10);
    s.commitFrame();
    EXPECT_TRUE(log.contains("store: " + file.string() + " vanished; writing all 1 entries to a new file"));
    // Compared before the next Store opens the path, because a clean open takes a new copy.
    EXPECT_TRUE(readBytes(file.string() + ".last-good") == copy) << "an empty new file must not replace the copy";
    Log other;
    EXPECT_EQ(Store(file, other).getInt("PlayerCoins"), 10);
}

TEST(Store, WritesAFailedCommitStillHoldsAreNamedUntilTheyReachTheDisk) {
    TempDir dir;
    const fs::path folder = dir.path() / "saves";
    Log log;
    Store s(folder / "p.db", log);
    s.setInt("PlayerCoins", 1);
    s.save();
    EXPECT_TRUE(s.unsavedKeys().empty());
    fs::remove_all(folder);
    writeBytes(folder, "in the way");  // nowhere to write: the commit fails
    s.setInt("PlayerCoins", 51);
    s.save();
    // The failed commit must leave its key listed, so a caller can tell which values exist only in
    // memory.
    EXPECT_EQ(s.unsavedKeys(), std::vector<std::string>({"PlayerCoins"}));
    fs::remove(folder);
    // No new value is set first: this save retries the held 51, and only its success clears the
    // list.
    s.save();
    EXPECT_TRUE(s.unsavedKeys().empty());
    EXPECT_TRUE(Store().unsavedKeys().empty()) << "in memory nothing is expected on disk";
}

}  // namespace
}  // namespace engine
