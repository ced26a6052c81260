// The program's tables on a PostgreSQL server and whole-database copies
// between SQLite files and a server. The server tests run on a private
// server this process starts (PrivatePostgres.h).
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <filesystem>
#include <limits>
#include <sstream>
#include <thread>

#include "PrivatePostgres.h"
#include "data/ChangeTriggers.h"
#include "data/DataCommands.h"
#include "data/DataCopy.h"
#include "data/DbSession.h"
#include "data/DeliveredSql.h"
#include "data/NativeSql.h"
#include "data/PhotoFiles.h"
#include "data/SchemaDefinition.h"
#include "data/ServerSchema.h"

namespace vexlo {
namespace {

namespace fs = std::filesystem;

// A temporary folder with a copy of the delivered database.
class Scratch {
public:
    // Makes a fresh folder and puts the delivered database in it, so a test can change its own
    // copy freely. Any failure of the file copy throws and ends the test that owns the object.
    Scratch() {
        // mkdtemp overwrites the six X characters in place and returns the same buffer, so the
        // pattern has to be a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/vexlo-copy-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::copy_file(VEXLO_TEST_DELIVERED_DB, Delivered());
    }
    ~Scratch() {
        // The error_code overload keeps remove_all from throwing, which inside a destructor would
        // end the whole test process.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    [[nodiscard]] fs::path Delivered() const { return root_ / "delivered.mdb"; }
    // Only builds the path; nothing is created. An empty name gives the folder itself, which the
    // round-trip test uses to list what is left in it.
    [[nodiscard]] fs::path File(const std::string& name) const { return root_ / name; }

private:
    fs::path root_;
};

// Runs a query and returns each row as text, reading exactly the number of columns the caller
// states, so that number must match the select list. A failed statement is reported with EXPECT
// and not ASSERT, because ASSERT needs a function returning void; the caller then goes on with
// whatever rows were fetched. Callers that must tell NULL from empty text have the query itself
// mark the difference, as LiteralRows does with quote().
std::vector<std::vector<std::string>> Rows(DbSession& db, const std::string& sql, size_t columns) {
    std::vector<std::vector<std::string>> rows;
    odbc::Statement stmt(db.Connection());
    native::UsePlainCursor(stmt);
    EXPECT_TRUE(odbc::Succeeded(stmt.Run(sql))) << sql << ": " << stmt.LastError();
    while (odbc::Succeeded(stmt.Fetch())) {
        std::vector<std::string> row;
        // ODBC numbers result columns from 1, hence the loop from 1 up to and including columns.
        for (size_t i = 1; i <= columns; ++i) row.push_back(AsText(stmt.GetValue(static_cast<SQLUSMALLINT>(i), ColumnKind::Text)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Every value of a SQLite table as SQLite itself writes it as a literal
// (type, exact double, bytes), in row order: read without the copy's code.
std::vector<std::vector<std::string>> LiteralRows(DbSession& sqlite, const TableDef& table) {
    std::string terms;
    // For columns ID and UserName this builds "quote(ID), quote(UserName)". quote() writes NULL as
    // the bare word and empty text as two quotes, so the two stay distinct although the result is
    // read as plain text.
    for (const ColumnDef& c : table.columns) terms += (terms.empty() ? "quote(" : ", quote(") + c.name + ")";
    return Rows(sqlite, "SELECT " + terms + " FROM " + table.name + " ORDER BY rowid", table.columns.size());
}

// Inserts one row with bound values, so quotes, line breaks and raw bytes reach the database
// without any escaping here. The number of values must match the column list. A failure marks the
// test as failed but does not stop it.
bool Insert(DbSession& db, const std::string& table, const std::string& columns, const std::vector<Value>& values) {
    std::string marks;
    // Three values give "?,?,?": the first mark has no comma before it.
    for (size_t i = 0; i < values.size(); ++i) marks += i ? ",?" : "?";
    std::string error;
    const bool ok = native::Execute(db, "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", values,
                                    &error);
    EXPECT_TRUE(ok) << table << ": " << error;
    return ok;
}

// Holds the 256 byte values from 255 down to 0. With 0xFF first and 0x00 last, code that takes the
// bytes for UTF-8 text or for a zero-terminated string would damage or shorten them.
Blob AllBytes() {
    Blob b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<unsigned char>(255 - i));
    return b;
}

// Users and records whose values are hard to carry: quotes, commas, line
// breaks, non-ASCII text, NULLs beside empty text, doubles that need 17
// digits, extreme integers, byte strings with every byte value and none.
void AddHardRows(DbSession& db) {
    const Value null;
    // 4294967295 is 2^32 - 1, one that a signed 32-bit integer cannot hold; it shows whether
    // integers travel as 64 bits.
    Insert(db, "UserDB", "ID, UserName, UserGoal, HandheldUID, Attribute",
           {std::int64_t{1}, std::string("Zoë \"Q' , x"), std::string("line1\nline2,\"quoted\"\r\n;--"),
            std::int64_t{4294967295}, std::int64_t{78}});
    // A NULL name beside an empty goal in the same row: a copy that merges the two changes this
    // row. The smallest 64-bit integer tests the other end of the range.
    Insert(db, "UserDB", "ID, UserName, UserGoal, HandheldUID, Attribute",
           {std::int64_t{2}, null, std::string(), std::numeric_limits<std::int64_t>::min(), null});
    Insert(db, "UserMoreInfoDB", "UserID, BirthDate, Gender, HandheldUID, Attribute",
           {std::int64_t{1}, std::string("1980-02-29"), std::int64_t{1}, std::int64_t{0}, std::int64_t{32}});
    // The values in turn: the double just above 0.3, the smallest positive double, the largest
    // finite one, a plain negative, and a float widened to double, whose extra digits must
    // survive. All five rows share ID 900, so a test that wants one of them relies on row order or
    // on the value.
    for (double w : {0.30000000000000004, 5e-324, 1.7976931348623157e308, -2.5, double(14.59f)})
        Insert(db, "WeightsDB", "ID, Weights, WtAttributes", {std::int64_t{900}, w, std::int64_t{32}});
    // Types 0, 1 and 2 stand for 256 bytes, a byte string of length zero and NULL. The checksum
    // test changes the last two separately to show that they are told apart.
    Insert(db, "MeasBitmapDB", "ID, Type, Bits, Palette, Attribute", {std::int64_t{2}, std::int64_t{0}, AllBytes(),
                                                                      std::string("1,2,3,"), std::string("N")});
    Insert(db, "MeasBitmapDB", "ID, Type, Bits", {std::int64_t{2}, std::int64_t{1}, Blob{}});
    Insert(db, "MeasBitmapDB", "ID, Type, Bits", {std::int64_t{2}, std::int64_t{2}, null});
    // The note has 16 characters but 24 bytes in UTF-8. The server test checks its length as 16,
    // which fails if the text was stored byte by byte as single characters.
    Insert(db, "SleepDB", "ID, UserID, date, SleepTime, WakeupTime, Hours, Quality, note",
           {std::int64_t{2}, std::int64_t{1}, std::string("2026-02-28"), std::string("23:59:59"),
            std::string("07:15:00"), 7.25, std::int64_t{3}, std::string("日本語 ☃ \\ back\ttab")});
    // The note is a single space, which trimming would turn into empty text, and the weight is a
    // float widened to double.
    Insert(db, "MeasurementDB", "date, weight, fat, note, Attribute, ID, UserID",
           {std::string("2027-01-03"), double(181.3f), 0.1, std::string(" "), std::string("U"), std::int64_t{2},
            std::int64_t{1}});
    Insert(db, "DailyUpperBodyDB", "day, date, reps, category, note, UserID",
           {std::int64_t{84}, std::string("2027-03-28"), std::string("10,10,8,"), std::int64_t{1},
            std::string(4095, 'n'), std::int64_t{1}});
}

// Compares the parsed table list with what SQLite reports about the real file: table order, column
// order, types and defaults. Order matters because other tests address tables by their position in
// the list.
TEST(SchemaDefinition, TheTablesAreTheDeliveredFilesTables) {
    DbSession delivered(SqliteConnectionString(VEXLO_TEST_DELIVERED_DB));
    ASSERT_TRUE(delivered.IsConnected()) << delivered.LastError();
    const auto& tables = DeliveredTables();
    const auto names = Rows(delivered, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", 1);
    // This has to stop the test on a mismatch, since the loop below reads names[t] for each parsed
    // table.
    ASSERT_EQ(names.size(), tables.size());
    for (size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE(tables[t].name);
        EXPECT_EQ(names[t][0], tables[t].name);
        const auto columns = Rows(delivered, "SELECT name, type, dflt_value FROM pragma_table_info('" +
                                                 tables[t].name + "') ORDER BY cid", 3);
        ASSERT_EQ(columns.size(), tables[t].columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            const ColumnDef& column = tables[t].columns[c];
            EXPECT_EQ(columns[c][0], column.name);
            // Indexed by the numeric value of ColumnKind, so the words must stand in the order of
            // its enumerators. The same holds for the server's type names in the schema test
            // below.
            const char* kinds[] = {"INTEGER", "REAL", "TEXT", "BLOB"};
            EXPECT_EQ(columns[c][1], kinds[static_cast<int>(column.kind)]);
            // SQLite reports only the default's value while the definition keeps the clause: a
            // reported 32 is compared as "DEFAULT 32", and no default is compared as an empty
            // string.
            EXPECT_EQ(columns[c][2].empty() ? "" : "DEFAULT " + columns[c][2], column.constraints);
        }
    }
}

// Semicolons inside quotes, brackets, backticks and comments must not end a statement. An
// apostrophe inside a comment must not open a literal either, or the rest of the script would be
// swallowed as text.
TEST(SchemaDefinition, ScriptsSplitOnlyOutsideLiteralsAndComments) {
    const struct {
        const char* script;
        std::vector<std::string> statements;
    } cases[] = {
        {"a; b;", {"a", "b"}},
        {"INSERT INTO t VALUES ('x;y', 'it''s; -- no');", {"INSERT INTO t VALUES ('x;y', 'it''s; -- no')"}},
        {"-- it's a comment; with 'quotes\nSELECT 1", {"SELECT 1"}},
        {"SELECT \"a;b\", [c;d], `e;f` /* ; ' */ FROM t", {"SELECT \"a;b\", [c;d], `e;f`   FROM t"}},
        {"BEGIN;\n\n;COMMIT;", {"BEGIN", "COMMIT"}},
    };
    // By default a comment is replaced by one space, which is why the fourth case expects three
    // spaces before FROM: the one before the comment, its replacement and the one after. Empty
    // statements between semicolons are dropped.
    for (const auto& c : cases) EXPECT_EQ(SplitSqlStatements(c.script), c.statements) << c.script;
    EXPECT_EQ(SplitSqlStatements("-- it's\nCREATE TABLE t (a INTEGER -- ';'\n/* ; */);/* x */x", true),
              (std::vector<std::string>{"CREATE TABLE t (a INTEGER -- ';'\n/* ; */)", "x"}));
}

// An empty result is how ParseTables reports failure, so a script without any table counts as an
// error too and not as an empty schema.
TEST(SchemaDefinition, AScriptThatIsNotPlainTablesIsRefused) {
    const struct {
        const char* schema;
        const char* says;
    } cases[] = {
        {"CREATE TABLE t (a INTEGER, b VARCHAR(20));", "unknown type VARCHAR"},
        {"CREATE TABLE t (a INTEGER); CREATE INDEX i ON t (a);", "not a table definition"},
        {"CREATE TABLE t ();", "cannot read column"},
        {"-- nothing", "no tables"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(ParseTables(c.schema, &error).empty()) << c.schema;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.schema << ": " << error;
    }
    // The comma in the comment must not be taken for a column separator, and the comment must not
    // end up in the constraint: the result is two columns, the first with just "DEFAULT 32". The
    // call also shows that the error pointer may be left out.
    const auto ok = ParseTables("CREATE TABLE t (a INTEGER DEFAULT 32, -- x, y\n b REAL);");
    ASSERT_EQ(ok.size(), 1u);
    ASSERT_EQ(ok[0].columns.size(), 2u);
    EXPECT_EQ(ok[0].columns[0].constraints, "DEFAULT 32");
    EXPECT_EQ(ok[0].columns[1].kind, ColumnKind::Real);
}

// The rewriting has to follow token boundaries. X'00fF' is a byte literal and becomes decode(),
// but the same letters inside a text literal, or the x that ends the name in ax'1', stay as they
// are. A text with a backslash gets the E prefix and a doubled backslash, which PostgreSQL reads
// the same way whatever its string settings are. Bracketed names become double-quoted, with an
// inner quote doubled.
TEST(ServerSql, SqliteOnlyFormsBecomeStandardOnes) {
    const struct {
        const char* sqlite;
        const char* server;
    } cases[] = {
        {"INSERT INTO t VALUES (1, 'it''s', X'00fF')", "INSERT INTO t VALUES (1, 'it''s', decode('00fF', 'hex'))"},
        {"INSERT INTO t VALUES ('a\\b', 'X''1''')", "INSERT INTO t VALUES (E'a\\\\b', 'X''1''')"},
        {"INSERT INTO [my table] (`col`, \"x\") VALUES (max(1), 'x''0A''')",
         "INSERT INTO \"my table\" (\"col\", \"x\") VALUES (max(1), 'x''0A''')"},
        {"SELECT ax'1' FROM [a\"b]", "SELECT ax'1' FROM \"a\"\"b\""},
    };
    for (const auto& c : cases) EXPECT_EQ(ToServerSql(c.sqlite), c.server) << c.sqlite;

    // Transaction commands are taken out in any letter case, END included. Left in, they would
    // commit or nest inside the transaction of whoever runs the seed statements.
    const auto statements = ServerSeedStatements("BEGIN TRANSACTION;\nINSERT INTO t VALUES (1);\nbegin;\nEND;COMMIT;");
    EXPECT_EQ(statements, (std::vector<std::string>{"INSERT INTO t VALUES (1)"}));
    // Every seed file keeps all its rows.
    const auto& files = DeliveredSqlFiles();
    ASSERT_GE(files.size(), 5u);
    for (size_t f = 1; f < files.size(); ++f) {
        // The expected number is counted straight from the text, so this check holds only while
        // the seed files write INSERT INTO in capitals, once per statement, and not inside a value
        // or comment. Starting the next search at the position plus one keeps it from finding the
        // same place again.
        size_t inserts = 0;
        for (size_t at = files[f].text.find("INSERT INTO"); at != std::string_view::npos;
             at = files[f].text.find("INSERT INTO", at + 1))
            ++inserts;
        EXPECT_EQ(ServerSeedStatements(files[f].text).size(), inserts) << files[f].name;
    }
}

// Checks the built schema against the server's own catalogue, then the seeded rows against the
// delivered file, then that a second build changes nothing.
TEST(ServerSchema, BuildsEveryTableWithTheDeliveredColumnsAndRowsOnce) {
    VEXLO_REQUIRE_POSTGRES(pg);
    DbSession server(pg->NewDatabase());
    ASSERT_TRUE(server.IsConnected()) << server.LastError();
    EXPECT_FALSE(ServerSchemaExists(server));
    std::string error;
    ASSERT_TRUE(CreateServerSchema(server, &error)) << error;
    EXPECT_TRUE(ServerSchemaExists(server));

    for (const TableDef& table : DeliveredTables()) {
        SCOPED_TRACE(table.name);
        // The tables are created under unquoted names, which PostgreSQL folds to lower case, so
        // the catalogue has to be asked for the lowered name. Ordering by ordinal_position makes
        // the columns comparable one by one with the definition.
        const auto columns = Rows(server,
                                  "SELECT column_name, data_type, coalesce(column_default, ''), is_identity "
                                  "FROM information_schema.columns WHERE table_name = lower('" +
                                      table.name + "') ORDER BY ordinal_position",
                                  4);
        // One more than the delivered columns: the row identity vexlo_row, which has to be the
        // last one. It gives server tables the fixed row order that SQLite tables have through
        // their rowid.
        ASSERT_EQ(columns.size(), table.columns.size() + 1);
        for (size_t c = 0; c < table.columns.size(); ++c) {
            std::string name = table.columns[c].name;
            // tolower is undefined for negative values, and char may be signed, hence the step
            // through unsigned char.
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(columns[c][0], name);
            const char* types[] = {"bigint", "double precision", "text", "bytea"};
            EXPECT_EQ(columns[c][1], types[static_cast<int>(table.columns[c].kind)]);
            EXPECT_EQ(columns[c][2].empty() ? "" : "DEFAULT " + columns[c][2], table.columns[c].constraints);
        }
        EXPECT_EQ(columns.back()[0], "vexlo_row");
        EXPECT_EQ(columns.back()[3], "YES");
    }

    // The reference rows are the delivered file's, value for value and in order.
    DbSession delivered(SqliteConnectionString(VEXLO_TEST_DELIVERED_DB));
    // The checks cover row count, values and row order per table, so equality here also proves
    // that the seed statements ran in the order of the file.
    const auto expected = DatabaseChecks(delivered, &error);
    ASSERT_TRUE(expected) << error;
    const auto built = DatabaseChecks(server, &error);
    ASSERT_TRUE(built) << error;
    EXPECT_EQ(*built, *expected);
    // Two sets of empty tables would also compare equal; the total shows that there really were
    // reference rows to compare.
    std::int64_t seeded = 0;
    for (const TableCheck& t : *expected) seeded += t.rows;
    EXPECT_GT(seeded, 600);

    // Once more: nothing changes.
    ASSERT_TRUE(CreateServerSchema(server, &error)) << error;
    EXPECT_EQ(DatabaseChecks(server, &error), expected);

    // The program's own statements reach the tables, and an insert naming
    // only the delivered columns gets a row identity.
    EXPECT_EQ(server.Count("select count(*) from ExSetupDB"), (*expected)[2].rows);
    // Three values without a column list fill the columns from the left. This works only because
    // vexlo_row stands last and is filled by the server; in any other place it would take one of
    // the values.
    EXPECT_TRUE(server.Execute("insert into tips values (99, 'new', 99)"));
    // Counting distinct identities, not rows, shows that the new row got a number which no seeded
    // row already has.
    EXPECT_EQ(native::QueryInt(server, "SELECT count(DISTINCT vexlo_row) FROM tips"), (*expected).back().rows + 1);
}

// Creating the schema is all or nothing: a database that holds only some of the tables, or a table
// of the same name with other columns, is refused with the table's name in the message and not
// completed or altered.
TEST(ServerSchema, APartlyBuiltOrForeignDatabaseIsRefused) {
    VEXLO_REQUIRE_POSTGRES(pg);
    std::string error;
    {
        DbSession server(pg->NewDatabase());
        ASSERT_TRUE(CreateServerSchema(server, &error)) << error;
        ASSERT_TRUE(native::Execute(server, "DROP TABLE tips", {}, &error)) << error;
        EXPECT_FALSE(ServerSchemaExists(server));
        EXPECT_FALSE(CreateServerSchema(server, &error));
        EXPECT_NE(error.find("tips"), std::string::npos) << error;
        EXPECT_FALSE(ServerSchemaExists(server));  // nothing half-done was committed
        // The connection stays usable.
        EXPECT_EQ(native::QueryInt(server, "SELECT count(*) FROM WeightsDB"), 55);
    }
    {
        DbSession server(pg->NewDatabase());
        // The name matches after folding to lower case, but the columns do not, so the table
        // belongs to something else.
        ASSERT_TRUE(native::Execute(server, "CREATE TABLE userdb (id bigint, username text)", {}, &error));
        EXPECT_FALSE(CreateServerSchema(server, &error));
        EXPECT_NE(error.find("UserDB"), std::string::npos) << error;
    }
    Scratch scratch;
    DbSession sqlite(SqliteConnectionString(scratch.Delivered()));
    EXPECT_FALSE(CreateServerSchema(sqlite, &error));
    EXPECT_NE(error.find("not a PostgreSQL server"), std::string::npos) << error;
    EXPECT_FALSE(ServerSchemaExists(sqlite));
}

// Four sessions prepare the same empty database at the same time. Each must report success,
// whether it built the tables itself or found them built by another.
TEST(ServerSchema, ProgramsStartingTogetherOnAnEmptyDatabaseBuildItOnce) {
    VEXLO_REQUIRE_POSTGRES(pg);
    const std::string database = pg->NewDatabase();
    constexpr int kPrograms = 4;
    std::vector<std::unique_ptr<DbSession>> sessions;
    for (int i = 0; i < kPrograms; ++i) sessions.push_back(std::make_unique<DbSession>(database));
    // Each thread writes only its own element, and the results are read after join, so no lock is
    // needed. A std::vector<bool> would not do here, because its elements share bytes.
    bool ok[kPrograms] = {};
    std::string errors[kPrograms];
    std::vector<std::thread> threads;
    // The index is captured by value; by reference, a thread could see it after the loop had moved
    // on.
    for (int i = 0; i < kPrograms; ++i)
        threads.emplace_back([&, i] { ok[i] = PrepareServerDatabase(*sessions[i], &errors[i]); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kPrograms; ++i) EXPECT_TRUE(ok[i]) << errors[i];
    // 55 is the number of seeded rows. Had all four sessions run the seeds, there would be 220.
    EXPECT_EQ(native::QueryInt(*sessions[0], "SELECT count(*) FROM WeightsDB"), 55);
}

// Tables of the schema without the change notifications' trigger.
std::int64_t TablesWithoutTrigger(DbSession& server) {
    return native::QueryInt(server,
                            "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "WHERE c.relkind = 'r' AND n.nspname = current_schema() AND NOT EXISTS "
                            "(SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND NOT t.tgisinternal)")
        .value_or(-1);
}

// Follows a role without the right to create anything through start-up, a save with a photo, a
// change and a delete. The owner has to have built everything beforehand, since the desk's session
// can only confirm that it is there.
TEST(ServerSchema, ADeskWhoseRoleMayOnlyReadAndWriteRowsStartsAndSaves) {
    VEXLO_REQUIRE_POSTGRES(pg);
    const std::string database = pg->NewDatabaseName();
    DbSession owner(pg->ConnectionString(database));
    std::string error;
    ASSERT_TRUE(CreateServerSchema(owner, &error)) << error;
    // Everything the program needs is there: the photo table and a trigger on every table.
    EXPECT_EQ(native::QueryInt(owner, "SELECT count(*) FROM PhotoFileDB"), 0);
    EXPECT_EQ(TablesWithoutTrigger(owner), 0);
    // The delivered tables and PhotoFileDB, which is not in the delivered list and therefore adds
    // one.
    EXPECT_EQ(native::QueryInt(owner, "SELECT count(*) FROM pg_class WHERE relkind = 'r' AND relnamespace = "
                                      "current_schema()::regnamespace"),
              static_cast<std::int64_t>(DeliveredTables().size()) + 1);

    // The desk's role has the grants the set-up document gives, and no more.
    for (const char* grant : {"CREATE ROLE vexlo_desk LOGIN", "REVOKE CREATE ON SCHEMA public FROM PUBLIC",
                              "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO vexlo_desk",
                              "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO vexlo_desk"})
        ASSERT_TRUE(native::Execute(owner, grant, {}, &error)) << grant << ": " << error;
    DbSession desk(pg->ConnectionString(database, "vexlo_desk"));
    ASSERT_TRUE(desk.IsConnected()) << desk.LastError();
    // Makes sure the restriction is in force. If the role could create tables, the successes that
    // follow would prove nothing.
    EXPECT_FALSE(native::Execute(desk, "CREATE TABLE desk_own (a int)")) << "the role may not create";

    // What the program does on starting, then a measurement saved with its photo.
    EXPECT_TRUE(PrepareServerDatabase(desk, &error)) << error;
    EXPECT_TRUE(EnsureChangeTriggers(desk, &error)) << error;
    const auto photos = OpenDatabasePhotoFiles(desk, &error);
    ASSERT_TRUE(photos) << error;
    const Blob jpeg = AllBytes();
    // The measurement and its photo are written in one transaction. The chain stops at the first
    // step that fails and hands that result to InTransaction; the bytes are staged before they are
    // placed.
    const bool saved = desk.InTransaction([&] {
        const auto photo = photos->Replace("7Front.jpg");
        return desk.Execute("insert into MeasurementDB (date, weight, ID, UserID) values ('2027-01-03', 80.5, 7, 1)") &&
               photo->Stage(jpeg) && photo->Place({});
    });
    ASSERT_TRUE(saved) << desk.LastError();
    EXPECT_EQ(photos->Read("7Front.jpg"), std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()));
    EXPECT_EQ(native::QueryInt(owner, "SELECT count(*) FROM MeasurementDB WHERE ID = 7"), 1);
    EXPECT_TRUE(desk.Execute("update MeasurementDB set weight = 80 where ID = 7"));
    EXPECT_TRUE(desk.Execute("delete from MeasurementDB where ID = 7"));

    // A server built by an older program (no photo table, no triggers) gets them from the owner's next run.
    ASSERT_TRUE(native::Execute(owner, "DROP TABLE PhotoFileDB", {}, &error)) << error;
    ASSERT_TRUE(native::Execute(owner, "DROP TRIGGER vexlo_changed ON tips", {}, &error)) << error;
    EXPECT_FALSE(PrepareServerDatabase(desk, &error)) << "the desk cannot add them";
    EXPECT_NE(error.find("PhotoFileDB"), std::string::npos) << error;
    ASSERT_TRUE(CreateServerSchema(owner, &error)) << error;
    EXPECT_EQ(TablesWithoutTrigger(owner), 0);
    // The table was created anew after the earlier GRANT ON ALL TABLES, so the desk has no rights
    // on it until this grant.
    EXPECT_TRUE(native::Execute(owner, "GRANT SELECT, INSERT, UPDATE, DELETE ON PhotoFileDB TO vexlo_desk", {}, &error));
    EXPECT_TRUE(OpenDatabasePhotoFiles(desk, &error)) << error;
}

// Applies one small change at a time and expects the checksum of that table, and of no other, to
// differ.
TEST(DataCopy, ChecksumsSeeEveryChangeOfAValueOrOfTheOrder) {
    Scratch scratch;
    std::string error;
    // Each entry names the table it touches. The first moves a weight to the very next double, the
    // second changes only the case of one letter, and the last adds tip 1 again at the end and
    // removes its first copy, so the rows are the same and only their order differs.
    const std::vector<std::pair<const char*, std::string>> changes = {
        {"WeightsDB", "UPDATE WeightsDB SET Weights = 0.30000000000000009 WHERE Weights > 0.3 AND Weights < 0.31"},
        {"UserDB", "UPDATE UserDB SET UserName = 'Zoë \"Q'' , X' WHERE ID = 1"},
        {"UserDB", "UPDATE UserDB SET UserGoal = NULL WHERE ID = 2"},  // NULL is not empty text
        {"MeasBitmapDB", "UPDATE MeasBitmapDB SET Bits = X'' WHERE Type = 2"},  // nor an empty byte string
        {"MeasBitmapDB", "UPDATE MeasBitmapDB SET Bits = X'FF' WHERE Type = 1"},
        {"UserMoreInfoDB", "UPDATE UserMoreInfoDB SET Gender = 2"},
        {"tips", "INSERT INTO tips SELECT * FROM tips WHERE tipid = 1; DELETE FROM tips WHERE rowid = 1"},
    };
    for (const auto& [table, change] : changes) {
        SCOPED_TRACE(change);
        const fs::path file = scratch.File("checks.mdb");
        // Each change starts from a new copy, so the changes do not add up. Removing a file that
        // does not exist yet, as in the first round, is not an error.
        fs::remove(file);
        fs::copy_file(scratch.Delivered(), file);
        DbSession db(SqliteConnectionString(file));
        AddHardRows(db);
        const auto before = DatabaseChecks(db, &error);
        ASSERT_TRUE(before) << error;
        for (const std::string& statement : SplitSqlStatements(change))
            ASSERT_TRUE(native::Execute(db, statement, {}, &error)) << error;
        const auto after = DatabaseChecks(db, &error);
        ASSERT_TRUE(after) << error;
        for (size_t t = 0; t < before->size(); ++t) {
            // None of the changes alters a row count, so it is the checksum alone that must show
            // them.
            EXPECT_EQ((*before)[t].rows, (*after)[t].rows);
            // Reads as: the checksums are equal exactly when this is not the changed table. It
            // fails both for a change that goes unseen and for one that spills over into another
            // table.
            EXPECT_EQ((*before)[t].checksum == (*after)[t].checksum, (*before)[t].table != table)
                << (*before)[t].table;
        }
    }
}

// SQLite lets a column hold a value of another type than the declared one, while a PostgreSQL
// column does not. Such a row stops the copy with the table's name, so that nothing is converted
// silently.
TEST(DataCopy, AValueOfAnotherKindThanItsColumnIsNeverChangedOnTheWay) {
    Scratch scratch;
    std::string error;
    // Each change must hit exactly one row, because the expected message says "1 row".
    const struct {
        const char* change;
        const char* table;
    } cases[] = {
        {"UPDATE UserDB SET Attribute = 'x' WHERE ID = 1", "UserDB"},        // text in an INTEGER column
        {"UPDATE UserDB SET HandheldUID = 2.5 WHERE ID = 1", "UserDB"},      // a fraction too
        {"UPDATE WeightsDB SET Weights = 'heavy' WHERE Weights = -2.5", "WeightsDB"},
        {"UPDATE SleepDB SET note = X'00' WHERE ID = 2", "SleepDB"},         // bytes in a TEXT column
        {"UPDATE MeasBitmapDB SET Bits = 'text' WHERE Type = 0", "MeasBitmapDB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const fs::path file = scratch.File("kinds.mdb");
        fs::remove(file);
        fs::copy_file(scratch.Delivered(), file);
        DbSession db(SqliteConnectionString(file));
        AddHardRows(db);
        ASSERT_TRUE(native::Execute(db, c.change, {}, &error)) << error;
        const fs::path target = scratch.File("kinds-copy.mdb");
        EXPECT_FALSE(CopyToNewSqliteFile(db, target, &error));
        EXPECT_NE(error.find(std::string("table ") + c.table + " holds 1 row with a value"), std::string::npos)
            << error;
        // The refusal must not leave a partly filled file behind, which could be mistaken for a
        // finished copy.
        EXPECT_FALSE(fs::exists(target));
    }
    // Whole numbers in a REAL column are REAL values to the engine: copied.
    DbSession db(SqliteConnectionString(scratch.Delivered()));
    AddHardRows(db);
    ASSERT_TRUE(native::Execute(db, "UPDATE WeightsDB SET Weights = 7 WHERE ID = 900", {}, &error));
    EXPECT_TRUE(CopyToNewSqliteFile(db, scratch.File("whole.mdb"), &error)) << error;
}

// Sends the hard rows to a server and back into a new file. The server is also queried in between,
// so two errors that cancel each other out on the way back would still show.
TEST(DataCopy, SqliteToServerToSqliteKeepsEveryValue) {
    VEXLO_REQUIRE_POSTGRES(pg);
    Scratch scratch;
    std::string error;
    DbSession source(SqliteConnectionString(scratch.Delivered()));
    AddHardRows(source);

    DbSession server(pg->NewDatabase());  // empty: the copy creates the tables
    // The third argument is the permission to replace existing users. It can be false here, as the
    // server holds none.
    const CopyResult there = CopyDatabase(source, server, false, &error);
    ASSERT_TRUE(there.ok) << error;
    ASSERT_EQ(there.tables.size(), DeliveredTables().size());
    EXPECT_EQ(there.tables[0].table, "UserDB");
    EXPECT_EQ(there.tables[0].rows, 2);
    EXPECT_TRUE(ServerSchemaExists(server));
    // On the server, as the server reads them.
    EXPECT_EQ(native::QueryInt(server, "SELECT count(*) FROM WeightsDB WHERE Weights = ?", {0.30000000000000004}), 1);
    EXPECT_EQ(native::QueryInt(server, "SELECT count(*) FROM UserDB WHERE UserGoal = ? AND UserName IS NULL",
                               {std::string()}),
              1);
    EXPECT_EQ(native::QueryInt(server, "SELECT count(*) FROM SleepDB WHERE note = ? AND length(note) = 16",
                               {std::string("日本語 ☃ \\ back\ttab")}),
              1);
    EXPECT_EQ(native::QueryInt(server, "SELECT length(Bits) FROM MeasBitmapDB WHERE Type = 0"), 256);

    const fs::path back = scratch.File("back.mdb");
    ASSERT_TRUE(CopyToNewSqliteFile(server, back, &error)) << error;
    // Counts everything in the scratch folder: the delivered database and the new file. A working
    // file left behind by the copy would make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.File("")), fs::directory_iterator()), 2)
        << "only the two databases";
    DbSession copy(SqliteConnectionString(back));
    for (const TableDef& table : DeliveredTables()) {
        SCOPED_TRACE(table.name);
        EXPECT_EQ(LiteralRows(copy, table), LiteralRows(source, table));
    }
    // The first of the five weights with ID 900 is the double right above 0.3. The long form shows
    // its excess over 0.3, which a copy rounded to 15 digits would have lost.
    EXPECT_EQ(Rows(copy, "SELECT quote(Weights) FROM WeightsDB WHERE ID = 900 ORDER BY rowid LIMIT 1", 1)[0][0],
              "3.00000000000000044408e-01");
    // The new file has the delivered schema itself.
    EXPECT_EQ(Rows(copy, "SELECT group_concat(sql, ';') FROM sqlite_master", 1),
              Rows(source, "SELECT group_concat(sql, ';') FROM sqlite_master", 1));
    EXPECT_FALSE(CopyToNewSqliteFile(server, back, &error)) << "never over an existing file";
}

// Users decide whether a target may be overwritten: one with only reference rows is replaced
// without asking, one with users needs the replace argument.
TEST(DataCopy, ATargetWithUsersIsReplacedOnlyWhenAsked) {
    VEXLO_REQUIRE_POSTGRES(pg);
    Scratch scratch;
    std::string error;
    DbSession source(SqliteConnectionString(scratch.Delivered()));
    AddHardRows(source);
    DbSession server(pg->NewDatabase());
    ASSERT_TRUE(CreateServerSchema(server, &error)) << error;  // reference rows, no users: replaced by the copy
    ASSERT_TRUE(CopyDatabase(source, server, false, &error).ok) << error;
    const auto first = DatabaseChecks(server, &error);
    ASSERT_TRUE(first);

    // Source and server now differ in one name, so the checks below can tell a refused copy from
    // one that went through.
    ASSERT_TRUE(native::Execute(source, "UPDATE UserDB SET UserName = 'Ann' WHERE ID = 1", {}, &error));
    const CopyResult refused = CopyDatabase(source, server, false, &error);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.refusedUsers);
    EXPECT_NE(error.find("already holds 2 users"), std::string::npos) << error;
    EXPECT_EQ(DatabaseChecks(server, &error), first);

    const CopyResult replaced = CopyDatabase(source, server, true, &error);
    ASSERT_TRUE(replaced.ok) << error;
    // The result carries row counts and checksums per table; they must agree with the source and,
    // in the next check, with what the server really holds.
    EXPECT_EQ(replaced.tables, DatabaseChecks(source, &error));
    EXPECT_EQ(DatabaseChecks(server, &error), DatabaseChecks(source, &error));
    EXPECT_EQ(native::QueryInt(server, "SELECT count(*) FROM UserDB"), 2);

    // And back over a SQLite file with users; a failure there changes nothing.
    const fs::path target = scratch.File("target.mdb");
    // The copied file already has the two hard users in it. Deleting one makes its user table
    // differ from the source while it still counts as holding users.
    fs::copy_file(scratch.Delivered(), target);
    DbSession file(SqliteConnectionString(target));
    ASSERT_TRUE(native::Execute(file, "DELETE FROM UserDB WHERE ID = 2", {}, &error));
    // UserDB is the first table in the list and tips the last. With tips missing the copy must
    // fail, and the user table must then read exactly as before, however far the copy had come.
    ASSERT_TRUE(native::Execute(file, "DROP TABLE tips", {}, &error));
    const auto kept = LiteralRows(file, DeliveredTables()[0]);
    EXPECT_FALSE(CopyDatabase(server, file, true, &error).ok);
    EXPECT_NE(error.find("tips"), std::string::npos) << error;
    EXPECT_EQ(LiteralRows(file, DeliveredTables()[0]), kept);
    // With the table back the same copy is possible again: first refused because of the remaining
    // user, then carried out when replacing is asked for.
    ASSERT_TRUE(native::Execute(file, "CREATE TABLE tips (tipid INTEGER, tiptext TEXT, type INTEGER)", {}, &error));
    EXPECT_TRUE(CopyDatabase(server, file, false, &error).refusedUsers);
    ASSERT_TRUE(CopyDatabase(server, file, true, &error).ok) << error;
    EXPECT_EQ(LiteralRows(file, DeliveredTables()[0]), LiteralRows(source, DeliveredTables()[0]));
}

TEST(DataCopy, TheProgramsOptionsSayWhatHappenedAndNeverShowTheConnection) {
    VEXLO_REQUIRE_POSTGRES(pg);
    Scratch scratch;
    std::string error;
    {
        DbSession source(SqliteConnectionString(scratch.Delivered()));
        AddHardRows(source);
    }
    const std::string server = pg->NewDatabase() + ";PWD=s3cret-word";
    const std::string from = scratch.Delivered().string();
    // The steps build on each other and must stay in this order: the first creates the tables that
    // the second finds, the third brings the two users that make the fourth refuse, and the file
    // written by the sixth is the occupied target of the ninth.
    const struct {
        std::vector<std::string> run;  // "schema" CONNECTION or FROM TO [replace]
        int status;
        const char* says;
    } steps[] = {
        {{"schema", server}, 0, "created the program's 22 tables"},
        {{"schema", server}, 0, "already holds the program's tables"},
        {{from, server}, 0, "verified: 22 tables"},
        {{from, server}, 1, "already holds 2 users; nothing was copied (give --replace to replace them)"},
        {{from, server, "replace"}, 0, "verified: 22 tables"},
        {{server, scratch.File("new.mdb").string()}, 0, "UserDB: 2 rows"},
        {{scratch.File("missing.mdb").string(), server}, 1, "there is no database file"},
        {{from, from}, 1, "one file"},
        {{server, scratch.File("new.mdb").string()}, 1, "already holds 2 users"},
        {{"Driver=PostgreSQL Unicode;Server=/nonexistent;Database=x;PWD=s3cret-word", from}, 1, "cannot open"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.says);
        std::ostringstream out, err;
        // The word schema in first place selects the schema tool. Otherwise the first two entries
        // are source and target, and the mere presence of a third one means replace.
        const int status = step.run[0] == "schema"
                               ? RunCreateServerSchema(step.run[1], out, err)
                               : RunCopyData(step.run[0], step.run[1], step.run.size() > 2, out, err);
        EXPECT_EQ(status, step.status) << err.str();
        EXPECT_NE((out.str() + err.str()).find(step.says), std::string::npos) << out.str() << err.str();
        // Something is written to the error stream exactly when the status is not 0, so a caller
        // can rely on either of them.
        EXPECT_EQ(status == 0, err.str().empty()) << err.str();
        // The password is part of the connection text in most steps, the failing ones included,
        // where an error message could easily repeat it.
        EXPECT_EQ((out.str() + err.str()).find("s3cret"), std::string::npos);
    }
    // SQLite normally creates a database file when it opens a missing one, so a mistyped source
    // name could leave an empty file behind. The tool must refuse before that.
    EXPECT_FALSE(fs::exists(scratch.File("missing.mdb")));
    DbSession copy(SqliteConnectionString(scratch.File("new.mdb")));
    DbSession source(SqliteConnectionString(scratch.Delivered()));
    EXPECT_EQ(DatabaseChecks(copy, &error), DatabaseChecks(source, &error));
}

// A working folder as the program lays it out: res/KorvaneDB.mdb and images/.
fs::path WorkingFolder(const Scratch& scratch, const std::string& name) {
    const fs::path folder = scratch.File(name);
    fs::create_directories(folder / "res");
    fs::create_directories(folder / "images");
    fs::copy_file(VEXLO_TEST_DELIVERED_DB, folder / "res" / "KorvaneDB.mdb");
    return folder;
}

// The stream is a temporary and closes at the end of the statement, so the file is complete on
// return. An empty byte string still creates an empty file.
void WriteFile(const fs::path& file, const Blob& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// name -> bytes of a folder's regular files, whatever their names.
std::map<std::string, Blob> FolderFiles(const fs::path& folder) {
    std::map<std::string, Blob> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // is_regular_file follows links and is true for a link to a file, so links have to be left
        // out by a test of their own.
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = Blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

TEST(DataCopy, ADatabaseFilesPhotosAreInTheFolderTheWorkingFolderKeepsThemIn) {
    // Inside res, KorvaneDB.mdb has its photos in the neighbouring images folder and any other
    // database in a folder of its own name beside res. Outside res the folder lies next to the
    // file and is named after it with "-photos", even for a file called KorvaneDB.mdb, as the last
    // case shows.
    const struct {
        const char* file;
        const char* photos;
    } cases[] = {
        {"/w/res/KorvaneDB.mdb", "/w/images"},
        {"/w/res/Ann_2024-03-20.mdb", "/w/Ann_2024-03-20"},  // an archive of the new cycle
        {"/x/backup.mdb", "/x/backup-photos"},
        {"/x/images/KorvaneDB.mdb", "/x/images/KorvaneDB-photos"},
    };
    for (const auto& c : cases) EXPECT_EQ(PhotoFolderOf(c.file), fs::path(c.photos)) << c.file;
}

// Photos are files beside a SQLite database but rows of PhotoFileDB on a server. The test takes
// them both ways, over targets that already hold photos, and ends with a photo folder that cannot
// be written.
TEST(DataCopy, PhotosTravelWithTheirDatabaseToTheServerAndBack) {
    VEXLO_REQUIRE_POSTGRES(pg);
    Scratch scratch;
    std::string error;
    const fs::path work = WorkingFolder(scratch, "work");
    {
        DbSession db(SqliteConnectionString(work / "res" / "KorvaneDB.mdb"));
        AddHardRows(db);
    }
    Blob large(300000);
    // The pattern starts 0, 138, 25 and repeats only after 251 bytes. As 251 is an odd prime, a
    // block of a power-of-two size that is lost or written twice shifts the pattern and shows in
    // the comparison.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<unsigned char>(i * 7919 % 251);
    const std::map<std::string, Blob> photos{
        {"20Front.jpg", AllBytes()}, {"BeforeMod20Front.jpg", Blob{}}, {"7Side.jpeg", large}};
    for (const auto& [name, bytes] : photos) WriteFile(work / "images" / name, bytes);
    WriteFile(work / "images" / "notes.txt", Blob{'x'});  // not a photo
    // A link with a photo's name must not be copied as another photo; the count of 3 below would
    // otherwise become 4.
    fs::create_symlink(work / "images" / "20Front.jpg", work / "images" / "link.jpg");

    // A server that holds a photo of its own: the copy replaces it.
    const std::string server = pg->NewDatabase();
    {
        DbSession db(server);
        ASSERT_TRUE(CreateServerSchema(db, &error)) << error;
        ASSERT_TRUE(native::Execute(db, "INSERT INTO PhotoFileDB (Name, Modified, Bytes) VALUES ('99Back.jpg', 1, ?)",
                                    {Blob{1, 2, 3}}, &error));
    }
    std::ostringstream out, err;
    ASSERT_EQ(RunCopyData((work / "res" / "KorvaneDB.mdb").string(), server, false, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("copied 3 photos from " + (work / "images").string() + " to the server"),
              std::string::npos)
        << out.str();
    DbSession db(server);
    EXPECT_EQ(native::QueryInt(db, "SELECT count(*) FROM PhotoFileDB"), 3);
    EXPECT_EQ(native::QueryInt(db, "SELECT count(*) FROM PhotoFileDB WHERE Name = '7Side.jpeg' AND Bytes = ?", {large}),
              1);
    // The two overloads read a server's table and a folder, and give comparable results for the
    // same photos.
    EXPECT_EQ(PhotoCheck(db, &error), PhotoCheck(work / "images", &error));
    EXPECT_EQ(out.str().find("notes"), std::string::npos);

    // Back into a new working folder, and over one holding other photos.
    const fs::path back = scratch.File("back");
    std::ostringstream out2, err2;
    ASSERT_EQ(RunCopyData(server, (back / "res" / "KorvaneDB.mdb").string(), false, out2, err2), 1)
        << "the res folder does not exist";
    // Only res is made by hand. The images folder has to come from the copy itself, while a
    // missing folder for the database was refused just before.
    fs::create_directories(back / "res");
    ASSERT_EQ(RunCopyData(server, (back / "res" / "KorvaneDB.mdb").string(), false, out2, err2), 0) << err2.str();
    EXPECT_NE(out2.str().find("copied 3 photos from the server into " + (back / "images").string()), std::string::npos)
        << out2.str();
    EXPECT_EQ(FolderFiles(back / "images"), photos);

    // This target has no users, so the copy needs no permission to replace. Of its own files,
    // 20Front.jpg must get the copied bytes, 55Front.jpg must go because the source has no such
    // photo, and readme.txt must stay.
    const fs::path other = WorkingFolder(scratch, "other");
    WriteFile(other / "images" / "20Front.jpg", Blob{9, 9});
    WriteFile(other / "images" / "55Front.jpg", Blob{5});
    WriteFile(other / "images" / "readme.txt", Blob{'r'});
    std::ostringstream out3, err3;
    ASSERT_EQ(RunCopyData(server, (other / "res" / "KorvaneDB.mdb").string(), false, out3, err3), 0) << err3.str();
    auto expected = photos;
    expected["readme.txt"] = Blob{'r'};  // only photos are the copy's
    EXPECT_EQ(FolderFiles(other / "images"), expected);
    DbSession otherDb(SqliteConnectionString(other / "res" / "KorvaneDB.mdb"));
    DbSession workDb(SqliteConnectionString(work / "res" / "KorvaneDB.mdb"));
    EXPECT_EQ(DatabaseChecks(otherDb, &error), DatabaseChecks(workDb, &error));

    // Photos that cannot be written leave the target's database as it was.
    const fs::path blocked = WorkingFolder(scratch, "blocked");
    // remove deletes a folder only when it is empty, which images still is here; the plain file
    // can then take its name.
    fs::remove(blocked / "images");
    WriteFile(blocked / "images", Blob{'f'});  // a file where the folder should be
    DbSession blockedDb(SqliteConnectionString(blocked / "res" / "KorvaneDB.mdb"));
    const auto before = DatabaseChecks(blockedDb, &error);
    // The last argument gives the photo folders of source and target. The source is a server and
    // keeps its photos in a table, so its folder stays empty.
    const CopyResult refused = CopyDatabase(db, blockedDb, false, &error, {{}, blocked / "images"});
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(error.find("photo folder"), std::string::npos) << error;
    EXPECT_EQ(DatabaseChecks(blockedDb, &error), before);
}

struct ProgramRun {
    // Stays -1 when the program could not be started or did not end by itself, which no expected
    // exit status can match.
    int status = -1;
    std::string out, err;
};

// Runs the program itself (no shell) and gives its exit status and output.
ProgramRun RunProgram(std::vector<std::string> args) {
    args.insert(args.begin(), VEXLO_PROGRAM);
    std::vector<char*> argv;
    // The pointers refer into the strings of args, so args must not change from here until the
    // program has ended. The null pointer added after the loop marks the end of the list for GLib.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint wait = 0;
    ProgramRun run;
    // No environment is passed, so the program inherits this process's own. That is how the
    // VEXLO_REGISTRY variable set by the tests reaches it. The call returns only once the program
    // has ended.
    if (g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait, nullptr)) {
        GError* exit = nullptr;
        // GLib reports an exit status other than 0 as an error whose code is that status, in the
        // domain G_SPAWN_EXIT_ERROR. Anything else, such as an end by a signal, falls into another
        // domain and becomes -1.
        run.status = g_spawn_check_wait_status(wait, &exit) ? 0 : (exit && exit->domain == G_SPAWN_EXIT_ERROR ? exit->code : -1);
        if (exit) g_error_free(exit);
    }
    // Both pointers are still null when the program could not be started, and a std::string must
    // not be built from null. g_free accepts null.
    run.out = out ? out : "";
    run.err = err ? err : "";
    g_free(out);
    g_free(err);
    return run;
}

// Runs the real program under two roles: one with the desk's rights on rows, and one that may log
// in but has been granted no rights on the tables and must fail with the server's own message.
TEST(ServerSchema, TheProgramStartsOnTheServerAsADeskWhoseRoleMayOnlyReadAndWriteRows) {
    VEXLO_REQUIRE_POSTGRES(pg);
    Scratch scratch;
    const std::string database = pg->NewDatabaseName();
    DbSession owner(pg->ConnectionString(database));
    std::string error;
    ASSERT_TRUE(CreateServerSchema(owner, &error)) << error;
    for (const char* grant : {"CREATE ROLE vexlo_front LOGIN", "CREATE ROLE vexlo_nobody LOGIN",
                              "REVOKE CREATE ON SCHEMA public FROM PUBLIC",
                              "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO vexlo_front",
                              "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO vexlo_front"})
        ASSERT_TRUE(native::Execute(owner, grant, {}, &error)) << grant << ": " << error;
    // The export goes through the start-up's check of the server (its tables
    // prepared, its row identities, its user table read), then reads every table.
    const auto run = [&](const std::string& role, const std::string& folder) {
        return RunProgram({"--data-source", pg->ConnectionString(database, role), "--export-csv",
                           scratch.File(folder).string()});
    };
    // Points the program's settings at a path in the scratch folder, so the result does not depend
    // on the settings of the account that runs the tests.
    ASSERT_EQ(setenv("VEXLO_REGISTRY", scratch.File("registry").c_str(), 1), 0);
    const ProgramRun front = run("vexlo_front", "front");
    const ProgramRun nobody = run("vexlo_nobody", "nobody");
    // The variable belongs to the whole test process and would otherwise be inherited by programs
    // that later tests start.
    unsetenv("VEXLO_REGISTRY");
    EXPECT_EQ(front.status, 0) << front.err;
    EXPECT_NE(front.out.find("users.csv"), std::string::npos) << front.out;
    EXPECT_EQ(nobody.status, 1) << "a role without the rights is told so";
    EXPECT_NE(nobody.err.find("permission denied"), std::string::npos) << nobody.err;
}

TEST(DataCopy, TheProgramRunsItsDatabaseToolsWithoutAWindow) {
    VEXLO_REQUIRE_POSTGRES(pg);
    Scratch scratch;
    const std::string server = pg->NewDatabase();
    const std::string copy = scratch.File("copy.mdb").string();
    // The order counts here too: the first run builds the tables that the third copies into a new
    // file, and the fourth takes that file back. Status 2 stands for a wrong combination of
    // arguments, status 1 for a task that was understood but failed.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } runs[] = {
        {{"--data-source", server, "--create-server-schema"}, 0, "created the program's 22 tables"},
        {{"--create-server-schema"}, 2, "needs --data-source"},
        {{"--copy-data", server, copy}, 0, "verified: 22 tables"},
        {{"--copy-data", copy, server, "--replace"}, 0, "verified: 22 tables"},
        {{"--copy-data", scratch.File("none.mdb").string(), copy}, 1, "there is no database file"},
        {{"--copy-data", copy}, 2, "--copy-data needs FROM and TO"},
        {{"--replace"}, 2, "--replace goes with --copy-data"},
    };
    // The program's settings: none chosen yet.
    const fs::path registry = scratch.File("registry");
    ASSERT_EQ(setenv("VEXLO_REGISTRY", registry.c_str(), 1), 0);
    for (const auto& r : runs) {
        SCOPED_TRACE(r.says);
        const ProgramRun run = RunProgram(r.args);
        EXPECT_EQ(run.status, r.status) << run.err;
        EXPECT_NE((run.out + run.err).find(r.says), std::string::npos) << run.out << run.err;
    }
    // Without --data-source, the server the setting chose.
    std::ofstream(registry) << "[Software\\Microsoft\\Windows\\CurrentVersion\\ZeltInfo]\n\"DataSource\"=\"" << server
                            << "\"\n";
    // The settings file is complete by now, since the temporary stream above closed at the end of
    // its statement. The answer that the tables are already there shows that the program reached
    // the very server which the first run had filled.
    const ProgramRun fromSetting = RunProgram({"--create-server-schema"});
    unsetenv("VEXLO_REGISTRY");
    EXPECT_EQ(fromSetting.status, 0) << fromSetting.err;
    EXPECT_NE(fromSetting.out.find("already holds the program's tables"), std::string::npos) << fromSetting.out;
}

}  // namespace
}  // namespace vexlo
