// The FOR row benchmark: 2,000 FOR rows opened in the FOR row painter (rows read, editor and grid
// made) and written back, beside the engine's own parse of the same text (REQCTL). It prints
// both times and their ratio.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/work_pool.h"
#include "engine/entry_points.h"
#include "engine/table/for_statements.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"
#include "platform/ui/message_box.h"
#include "request/for_painter.h"

namespace {

using namespace zolva::engine;

// The names match the SUM AMOUNT QUANTITY line that main puts in each engine request, so the
// painter and the engine work with the same verb fields. Changes to the row list need no answer
// here, because nothing outside the controller watches it.
class Owner : public zolva::request::CForRowOwner {
public:
    void ForVerbFieldNames(QStringList& names) const override
    {
        names = {QStringLiteral("AMOUNT"), QStringLiteral("QUANTITY")};
    }
    void NotifyListChanged() override {}
};

// The rows: single values, some ranges and labels, bars, texts, RECAP and DATA rows; within the
// engine's tables (249 labels, the range list's room).
std::vector<std::string> forRows(int count)
{
    std::vector<std::string> rows;
    // The kinds cannot collide: the remainders 50, 51 and 99 are never multiples of 20, so every
    // labelled row is a range row. Row 40 becomes "1040 TO 1045 OR 3002 AS 'Range 40' LABEL L40
    // OVER". The RECAP at row 99 adds L80 and L60, both earlier rows with labels and both inside
    // the same block of 200 that main cuts. A change to these steps or to the block size must keep
    // that true.
    for (int i = 0; i < count; ++i) {
        const std::string value = std::to_string(1000 + i);  // the field holds four digits
        std::string row;
        if (i % 100 == 50)
            row = "BAR";
        else if (i % 100 == 51)
            row = "\"Block " + std::to_string(i / 100) + "\"";
        else if (i % 200 == 99)
            row = "RECAP S" + std::to_string(i) + " = L" + std::to_string(i - 19) + " + L" + std::to_string(i - 39) +
                  "; AS 'Sum " + std::to_string(i) + "'";
        else if (i % 200 == 199)
            row = "DATA 100.5, " + std::to_string(i) + ", $ AS 'Budget'";
        else if (i % 20 == 0)
            row = value + " TO " + std::to_string(1000 + i + 5) + " OR " + std::to_string(3000 + i / 20) +
                  " AS 'Range " + std::to_string(i) + "'";
        else
            row = value;
        if (i % 20 == 0)
            row += " LABEL L" + std::to_string(i);
        // OVER joins a row to the next one, so the last row of the whole list goes without it.
        rows.push_back(row + (i + 1 < count ? " OVER" : ""));
    }
    return rows;
}

// A byte copy of the engine's control blocks, put back before each parse so that no request sees
// what the one before it left. The work pool is left out and has to be reset separately, as main
// does with rtPoolReset. take() appends to the list, so it is meant to be called once on a fresh
// object.
struct Snapshot {
    std::vector<std::pair<int, std::vector<std::byte>>> blocks;
    void take()
    {
        for (const SlotMapEntry& entry : engineSlotMap()) {
            const std::byte* block = slotBlock(engineSlots(), entry.slot);
            // A slot without a block has nothing to copy and is passed over, so restore() does not
            // touch it either.
            if (block && entry.slot != kWorkPoolSlot)
                blocks.emplace_back(entry.slot, std::vector<std::byte>(block, block + entry.size));
        }
    }
    void restore() const
    {
        // The bytes go into the block the slot has now, and the size is the one recorded by
        // take().
        for (const auto& [slot, bytes] : blocks)
            std::copy(bytes.begin(), bytes.end(), slotBlock(engineSlots(), slot));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // The environment is set before QApplication is built, since Qt picks its platform plugin
    // there. The last argument 0 keeps a platform the caller has already chosen, while ZOLPATH and
    // TEMP are replaced.
    setenv("ZOLPATH", ZOLVA_EXAMPLES, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The engine's row work file goes to a directory of the benchmark's own, removed at the end.
    const std::filesystem::path temp = std::filesystem::temp_directory_path() / "zolva-for-bench";
    std::filesystem::create_directories(temp);
    setenv("TEMP", temp.c_str(), 1);
    QApplication app(argc, argv);
    int boxes = 0;
    // Each box is answered OK at once, so the run cannot stop for a click. The count is kept
    // because a single box makes the exit code 1.
    zolva::ui::setMessageBoxHandler([&boxes](const zolva::ui::MessageBoxRequest&) {
        ++boxes;
        return zolva::ui::IDOK;
    });
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

    // The engine's label table takes at most 249 rows in one FOR phrase: the 2,000 rows go in
    // requests of 200 rows each, the same texts on both sides.
    const int perRequest = 200;
    const std::vector<std::string> rows = forRows(count);
    std::vector<std::vector<std::string>> requests;
    std::vector<QString> rowTexts;
    for (int first = 0; first < count; first += perRequest) {
        // The engine gets the whole request from TABLE to END, while the painter gets only the row
        // lines; both are built from the same row strings.
        std::vector<std::string> request{"TABLE FILE LEDGER", "SUM AMOUNT QUANTITY", "FOR ACCOUNT"};
        QString rowText;
        const int last = std::min(count, first + perRequest);
        for (int i = first; i < last; ++i) {
            std::string row = rows[static_cast<std::size_t>(i)];
            // A block's last row still ends in OVER unless it is the last of the whole list, and
            // END must not follow an OVER. Row 199 loses those five characters here.
            if (i + 1 == last && row.ends_with(" OVER"))
                row.resize(row.size() - 5);
            request.push_back(row);
            rowText += QString::fromStdString(row) + QStringLiteral("\r\n");
        }
        request.push_back("END");
        requests.push_back(std::move(request));
        rowTexts.push_back(rowText);
    }

    // The painter: the rows read, the painter opened on them, the rows written back.
    int writtenRows = 0;
    // The start value is larger than any real round, so the first round's time replaces it.
    double painter = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        int written = 0;
        for (const QString& rowText : rowTexts) {
            zolva::request::CForRowArray forRows;
            int end = 0;
            QString refusal;
            if (!zolva::request::ReadForRows(rowText, forRows, end, refusal)) {
                std::printf("painter refused: %s\n", refusal.toStdString().c_str());
                return 1;
            }
            QString out;
            {
                // The owner is declared first and so outlives the controller that refers to it.
                // Closing this scope destroys both inside the timed part, so taking the editor
                // down counts as painter time too.
                Owner owner;
                zolva::request::CForRowController controller(owner, nullptr, QStringLiteral("ACCOUNT"), &forRows);
                zolva::request::WriteForRowsRequest(out, forRows);
            }
            // Written rows are counted by their line ends.
            written += static_cast<int>(out.count(QStringLiteral("\r\n")));
        }
        painter = std::min(painter, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        writtenRows = written;
    }

    Snapshot pristine;
    pristine.take();
    setTerminalDestination(TerminalKind::memory);
    int parsedRequests = 0;
    double engine = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        int parsed = 0;
        for (const auto& request : requests) {
            // The restore comes first, because it would wipe out the file name and output kind set
            // below. Restore, pool reset and the copy of the lines all fall within the engine's
            // measured time.
            pristine.restore();
            rtPoolReset();
            // setRequestText takes the lines by move, so a copy is given and the request stays
            // whole for the next round.
            std::vector<std::string> lines = request;
            const std::string& first = lines.front();
            // The file name is the last word of the first line: "TABLE FILE LEDGER" gives LEDGER.
            engineBlock<FLDTAB>().setFileName(first.substr(first.rfind(' ') + 1));
            engineBlock<OUTKND>().setOutputKind(OUTKND::kScreen);
            // The length, 17 here, is read before the move below, after which the reference into
            // the lines must not be used.
            const size_t column = first.size();
            setRequestText(std::move(lines), 0, column);
            REQCTL();
            parsed += engineBlock<REQSTS>().errorByte() == 0 ? 1 : 0;
            // The work file goes after each request, so the next one does not start with the rows
            // of the last.
            table::removeRowWorkFile();
        }
        engine = std::min(engine, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        parsedRequests = parsed;
    }
    closeTerminalDestination();
    // With an error code passed in, a directory that cannot be removed does not throw and the
    // results are still printed.
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    const bool parsed = parsedRequests == static_cast<int>(requests.size());

    std::printf("painter: %d rows in %zu requests opened and %d written back in %.4f s (best of %d, %d boxes)\n", count,
                requests.size(), writtenRows, painter, rounds, boxes);
    std::printf("engine:  %d of %zu requests parsed in %.4f s (best of %d)\n", parsedRequests, requests.size(), engine,
                rounds);
    std::printf("ratio painter/engine: %.2f (goal: within 3)\n", engine > 0 ? painter / engine : 0.0);
    // The exit code depends on every request of the last round parsing and on no box having been
    // shown. The ratio is only printed, so missing the goal does not fail the run.
    return parsed && boxes == 0 ? 0 : 1;
}
