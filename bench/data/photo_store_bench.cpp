// The photo store's backends side by side: storing a 3 MB photo (with a row
// of the same transaction, committed) and a reader's file of an unchanged
// photo (the thumbnail's and the viewer's path), for the folder (the
// reference: the store as it always was), the table on the working SQLite
// database and the table on a private PostgreSQL server it starts (on a Unix
// socket, as the tests do).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "data/DataSource.h"
#include "data/DbSession.h"
#include "data/PhotoFiles.h"
#include "data/QuenbyDB.h"
#include "data/PrivatePostgres.h"
#include "platform/Registry.h"

namespace {

using namespace vexlo;
namespace fs = std::filesystem;

enum Where { kFolder, kSqliteTable, kPostgresTable };

struct Workspace {
    Workspace() {
        char pattern[] = "/tmp/vexlo-bench-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "res");
        fs::create_directories(root / "images");
        fs::copy_file(VEXLO_BENCH_DELIVERED_DB, root / "res" / kDatabaseFileName);
        setenv("ODBCINI", (root / "odbc.ini").c_str(), 1);
        setenv("VEXLO_TEMP_DIR", (root / "private").c_str(), 1);
        platform::Registry::SetCurrentLocation(root / "registry");
        fs::current_path(root);
        CQuenbyDB::PrepareProcess();
        if (auto* server = vexlo::testing::PrivatePostgres::Get()) pgDsn = server->NewDatabase();
        photo.resize(3 << 20);
        std::mt19937 noise(7);
        for (auto& b : photo) b = static_cast<std::uint8_t>(noise());
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    std::string pgDsn;  // empty without a server
    std::vector<std::uint8_t> photo;
};

Workspace& Space() {
    static Workspace ws;
    return ws;
}

struct Backend {
    std::unique_ptr<DbSession> session;
    std::unique_ptr<PhotoFiles> files;
};

std::optional<Backend> Open(Where where) {
    Workspace& ws = Space();
    if (where == kPostgresTable && ws.pgDsn.empty()) return std::nullopt;
    Backend b;
    b.session = std::make_unique<DbSession>(where == kPostgresTable ? ws.pgDsn : "");
    if (!b.session->IsConnected()) return std::nullopt;
    b.session->Execute("CREATE TABLE IF NOT EXISTS PhotoRowBench (ID INTEGER)");
    b.files = where == kFolder ? OpenFolderPhotoFiles(ws.root / "images") : OpenDatabasePhotoFiles(*b.session);
    if (!b.files) return std::nullopt;
    return b;
}

bool Store(Backend& b, const std::vector<std::uint8_t>& bytes) {
    auto r = b.files->Replace("20.jpg");
    if (!r->Stage(bytes)) return false;
    const bool ok = b.session->InTransaction(
        [&] { return b.session->Execute("insert into PhotoRowBench (ID) values (2)") && r->Place({}); });
    ok ? r->Committed() : r->RolledBack();
    return ok;
}

void BM_StorePhoto(benchmark::State& state) {
    auto b = Open(static_cast<Where>(state.range(0)));
    if (!b) return state.SkipWithError("no such backend here");
    for (auto _ : state)
        if (!Store(*b, Space().photo)) return state.SkipWithError("the store failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Space().photo.size()));
}

void BM_ReaderFileOfAnUnchangedPhoto(benchmark::State& state) {
    auto b = Open(static_cast<Where>(state.range(0)));
    if (!b || !Store(*b, Space().photo)) return state.SkipWithError("no such backend here");
    b->files->LocalFile("20.jpg");  // the copy is written once
    for (auto _ : state) benchmark::DoNotOptimize(b->files->LocalFile("20.jpg"));
}

void BM_ReaderFileOfAChangedPhoto(benchmark::State& state) {
    auto b = Open(static_cast<Where>(state.range(0)));
    if (!b) return state.SkipWithError("no such backend here");
    for (auto _ : state) {
        state.PauseTiming();
        Store(*b, Space().photo);
        state.ResumeTiming();
        benchmark::DoNotOptimize(b->files->LocalFile("20.jpg"));
    }
}

// What each reader pays first: the store opened on its session (for the
// table: the driver's binary type and the idempotent CREATE TABLE).
void BM_OpenStore(benchmark::State& state) {
    auto b = Open(static_cast<Where>(state.range(0)));
    if (!b) return state.SkipWithError("no such backend here");
    for (auto _ : state)
        benchmark::DoNotOptimize(state.range(0) == kFolder ? OpenFolderPhotoFiles(Space().root / "images")
                                                           : OpenDatabasePhotoFiles(*b->session));
}

void Backends(benchmark::internal::Benchmark* b) {
    b->ArgName("folder0_sqlite1_postgres2")->Arg(kFolder)->Arg(kSqliteTable)->Arg(kPostgresTable);
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(20);
}

BENCHMARK(BM_OpenStore)->Apply(Backends);
BENCHMARK(BM_StorePhoto)->Apply(Backends);
BENCHMARK(BM_ReaderFileOfAnUnchangedPhoto)->Apply(Backends);
BENCHMARK(BM_ReaderFileOfAChangedPhoto)->Apply(Backends);

}  // namespace

BENCHMARK_MAIN();
