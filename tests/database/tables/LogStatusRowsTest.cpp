// A run's log rows go in many at a time, through statements compiled once with their values bound:
// each row reads back exactly as the same row inserted on its own, a refused row stays out while
// the others go on, and a failure that ends the caller's transaction lands nothing after it.

#include "support/DatabaseFixture.h"

#include "database/sqlite/SQLiteTransaction.h"
#include "database/tables/DBLogStatusSet.h"

#include <climits>
#include <vector>

namespace {

// More rows than two statements of several rows take, so the single-row one runs too.
constexpr int kRows = 150;

struct RowCase {
    const char* name;
    CDBLogStatus row;
};

CDBLogStatus Row(int transOrder, time_t date, int action, int status, const std::string& from,
    const std::string& to, const std::string& text = std::string())
{
    CDBLogStatus row;
    row.m_nID_TransOrder = transOrder;
    row.m_tDate = date;
    row.m_nAction = action;
    row.SetStatus(status);
    row.m_strStatusDescription += text;
    row.m_strFromURL = from;
    row.m_strToURL = to;
    return row;
}

std::vector<RowCase> Cases()
{
    // 26 October 2025, 02:30 in the hour that comes twice in central Europe.
    const time_t repeated = 1761442200;
    std::vector<RowCase> cases = {
        {"a plain copy", Row(7, 1775210709, 1, 1, "/home/u/a.txt", "")},
        {"quotes", Row(7, 1775210709, 1, 1, "/home/u/O'Brien's ''notes''.txt", "/usb/O'Brien")},
        {"the end of a statement", Row(7, 1775210709, 1, 2, "x'); DROP TABLE LogStatus; --", "", "refused: ")},
        {"nothing at all", Row(0, 0, 0, 0, "", "")},
        {"other scripts", Row(8, 1775210710, 3, 1, "/srv/Grüße/日本語.txt", "ftp://127.0.0.1/in/")},
        {"a line break and a tab", Row(8, 1775210710, 1, 1, "/home/u/two\nlines\tand tab", "")},
        {"backslashes and percents", Row(8, 1775210711, 1, 1, "C:\\Users\\u\\100%_done?.txt", "")},
        {"a byte that is no UTF-8", Row(8, 1775210711, 1, 1, std::string("/home/u/caf\xe9.txt"), "")},
        {"a long path", Row(9, 1775210712, 4, 1, "/" + std::string(4000, 'p'), "")},
        {"the hour that comes twice", Row(9, repeated, 2, 9, "Compress", "", "")},
        {"the same hour an hour later", Row(9, repeated + 3600, 2, 8, "Compress", "")},
        {"an unknown action and status", Row(INT_MAX, 1775210713, 99, -5, "odd", "odd")},
        {"a negative order", Row(-3, 1775210713, 1, 10, "neg", "")},
    };
    cases[3].row.m_strService = "Sys";
    cases[3].row.m_nPhase = 2;
    cases[3].row.m_strNote = "a note with 'quotes'";
    // The column is always written as the text of the row's action, whatever the member holds.
    cases[0].row.m_strActionDescription = "not what is written";
    return cases;
}

// Every column of the row with that ID, as SQLite holds it: its storage class and its quoted value.
std::string Stored(RawConnection& raw, long id)
{
    std::string columns;
    for (const char* column : {"ID_TransOrder", "Date", "Phase", "Service", "Action", "ActionDescription",
             "FromURL", "ToURL", "Status", "StatusDescription", "Note"}) {
        columns += std::string(columns.empty() ? "" : " || ' | ' || ") + "typeof(" + column + ") || ':' || quote(" +
                   column + ")";
    }
    return raw.Scalar("SELECT " + columns + " FROM LogStatus WHERE ID = " + std::to_string(id));
}

class LogStatusRowsTest : public DatabaseTest {
protected:
    // kRows rows, the cases over and over, each numbered in its Note so the order shows.
    static std::vector<CDBLogStatus> ManyRows()
    {
        const std::vector<RowCase> cases = Cases();
        std::vector<CDBLogStatus> rows;
        for (int i = 0; i < kRows; ++i) {
            rows.push_back(cases[static_cast<size_t>(i) % cases.size()].row);
            rows.back().m_strNote += "#" + std::to_string(i);
        }
        return rows;
    }

    std::vector<std::string> Notes()
    {
        return RawConnection(m_path).Query("SELECT Note FROM LogStatus ORDER BY ID");
    }
};

TEST_F(LogStatusRowsTest, RowsInsertedTogetherReadBackAsEachInsertedAlone)
{
    PinTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::vector<CDBLogStatus> rows = ManyRows();
    CDBLogStatusSet alone(&m_db);
    for (const CDBLogStatus& row : rows)
        ASSERT_TRUE(alone.Insert(row)) << alone.GetErrorText();
    CDBLogStatusSet together(&m_db);
    std::string refused;
    ASSERT_TRUE(together.InsertRows(rows, refused)) << refused;
    EXPECT_EQ(refused, "");

    RawConnection raw(m_path);
    ASSERT_EQ(raw.Scalar("SELECT COUNT(*) FROM LogStatus"), std::to_string(2 * kRows));
    const std::vector<RowCase> cases = Cases();
    for (int i = 0; i < kRows; ++i) {
        SCOPED_TRACE(std::string(cases[static_cast<size_t>(i) % cases.size()].name) + ", row " + std::to_string(i));
        EXPECT_EQ(Stored(raw, kRows + i + 1), Stored(raw, i + 1));
    }
    // Read back through the set, each row is the one written.
    CDBLogStatusSet loaded(&m_db);
    ASSERT_TRUE(loaded.Load("ID > " + std::to_string(kRows) + " ORDER BY ID")) << loaded.GetErrorText();
    ASSERT_EQ(loaded.GetCount(), static_cast<size_t>(kRows));
    int i = 0;
    for (const CDBObj* base : loaded) {
        CDBLogStatus expected = rows[static_cast<size_t>(i)];
        expected.m_nID = kRows + i + 1;
        EXPECT_TRUE(static_cast<const CDBLogStatus*>(base)->Equals(expected)) << "row " << i;
        ++i;
    }
    // A second call on the same set takes the statements it compiled the first time.
    ASSERT_TRUE(together.InsertRows(std::span(rows).first(70), refused)) << refused;
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM LogStatus"), std::to_string(2 * kRows + 70));
    EXPECT_EQ(Stored(raw, 2 * kRows + 70), Stored(raw, 70));
}

TEST_F(LogStatusRowsTest, ARefusedRowStaysOutAndTheOthersGoOnInOrder)
{
    RawConnection raw(m_path);
    // In the first and the second statement of several rows, and among the rows written alone.
    for (const char* number : {"3", "100", "140"}) {
        ASSERT_EQ(raw.Exec(std::string("CREATE TRIGGER refuse") + number + " BEFORE INSERT ON LogStatus WHEN "
                           "NEW.Note LIKE '%#" + number + "' BEGIN SELECT RAISE(ABORT, 'the log refuses #" +
                           number + "'); END"),
            "");
    }
    std::vector<CDBLogStatus> rows = ManyRows();
    CDBLogStatusSet set(&m_db);
    CSQLiteTransaction group(&m_db, CSQLiteTransaction::LockMode::Immediate);
    std::string error;
    ASSERT_TRUE(group.Begin(error)) << error;
    std::string refused;
    EXPECT_FALSE(set.InsertRows(rows, refused));
    ASSERT_TRUE(group.Commit(error)) << error;

    // The first refusal is the one told.
    EXPECT_EQ(refused, "the log refuses #3");
    std::vector<std::string> expected;
    for (int i = 0; i < kRows; ++i) {
        if (i != 3 && i != 100 && i != 140)
            expected.push_back(rows[static_cast<size_t>(i)].m_strNote);
    }
    EXPECT_EQ(Notes(), expected);
}

TEST_F(LogStatusRowsTest, AFailureThatEndsTheTransactionLandsNoLaterRow)
{
    RawConnection raw(m_path);
    // As a full disk does, the refusal of row 100 rolls the whole transaction back.
    ASSERT_EQ(raw.Exec("CREATE TRIGGER refuse BEFORE INSERT ON LogStatus WHEN NEW.Note LIKE '%#100' "
                       "BEGIN SELECT RAISE(ROLLBACK, 'the transaction is gone'); END"),
        "");
    const std::vector<CDBLogStatus> rows = ManyRows();
    CDBLogStatusSet set(&m_db);
    CSQLiteTransaction group(&m_db, CSQLiteTransaction::LockMode::Immediate);
    std::string error;
    ASSERT_TRUE(group.Begin(error)) << error;
    std::string refused;
    EXPECT_FALSE(set.InsertRows(rows, refused));
    EXPECT_EQ(refused, "the transaction is gone");
    EXPECT_FALSE(m_db.IsInTransaction());
    EXPECT_FALSE(group.Commit(error));
    // Neither the rows before it (rolled back) nor those after it (never written on their own).
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM LogStatus"), "0");
}

} // namespace
