// Times the CSV export of five users' full programmes (every workout day
// planned and performed, every meal day with six meals and six supplements,
// the measurement histories) beside its reference from the same run: the
// same tables read row by row through the data layer without decoding or
// writing anything. Medians of nine runs.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>

#include "FiveProgrammes.h"
#include "controllers/reports/CsvExport.h"
#include "data/QuenbyDB.h"

#include "BenchWorkspace.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main() {
    const fs::path root = PrepareBenchWorkspace("vexlo-csv-export-bench");
    std::setlocale(LC_NUMERIC, "C");
    vexlo::CQuenbyDB::PrepareProcess();
    {
        vexlo::DbSession db;
        db.Execute("INSERT INTO UserDB VALUES (1, 'User 1', '', 0, 78)");
    }
    FillFiveProgrammes();
    FillFiveMeasurementHistories();

    vexlo::DbSession db;
    const int runs = 9;
    std::vector<double> exportMs, readMs;
    std::size_t rows = 0, bytes = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        const auto result = vexlo::reports::ExportCsv(db, root / "export", std::nullopt);
        exportMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!result.ok) {
            std::printf("the export failed: %s\n", result.error.c_str());
            return 1;
        }
        rows = 0;
        for (const auto& file : result.written) rows += file.rows;

        start = Clock::now();
        std::size_t read = 0;
        for (const char* table : {"UserDB", "UserMoreInfoDB", "ExSetupDB", "WeightsDB", "MealsSetupDB",
                                  "DailyUpperBodyDB", "DailyLowerBodyDB", "DailyAerobicsDB", "DailyMealsDB",
                                  "MealExtDB", "MeasurementDB", "MeasExtDB", "IrrMeasDB", "SleepDB"})
            read += db.Query(std::string("select * from ") + table).size();
        readMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (read == 0) return 1;
    }
    for (const auto& entry : fs::directory_iterator(root / "export")) bytes += fs::file_size(entry.path());
    std::printf("CSV export of five users' full programmes (median of %d): %zu rows, %zu kB in 7 files\n", runs, rows,
                bytes / 1024);
    std::printf("  %-44s %8.1f ms\n", "export (read, decode, write, rename)", Median(exportMs));
    std::printf("  %-44s %8.1f ms\n", "reference: the same tables read, nothing else", Median(readMs));
    fs::remove_all(root);
    return 0;
}
