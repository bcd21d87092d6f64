// The FOR rows of the sample requests through the painter and back: the rows read from the
// request, opened in the FOR painter and written again give the engine program the same report
// as the request as it was, and a clause the rows cannot hold is refused with its name.
#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

#include "request/for_painter.h"
#include "request_fixture.h"
#include "tests/examples/engine_run.h"
#include "tests/support/test_place.h"

namespace {

using namespace zolva::request;
using zolva::request::test::RequestPlace;

class Owner : public CForRowOwner {
public:
    explicit Owner(QStringList names) : names(std::move(names)) {}
    void ForVerbFieldNames(QStringList& out) const override { out = names; }
    void NotifyListChanged() override {}
    QStringList names;
};

struct SplitRequest {
    QStringList before;  // up to and with the FOR line
    QString rows;        // the row lines, joined by line ends
    QStringList verbFields;
};

SplitRequest splitAtFor(const QStringList& lines)
{
    SplitRequest split;
    bool inRows = false;
    for (const QString& line : lines) {
        if (inRows) {
            split.rows += line + QStringLiteral("\r\n");
            continue;
        }
        split.before << line;
        if (line.startsWith(QStringLiteral("SUM ")))
            split.verbFields = line.mid(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        inRows = line.startsWith(QStringLiteral("FOR "));
    }
    return split;
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

std::vector<std::string> toStd(const QStringList& lines)
{
    std::vector<std::string> out;
    for (const QString& line : lines)
        out.push_back(line.toStdString());
    return out;
}

// The request with its FOR rows read, opened in a painter on the request's verb fields and
// written back in their place; empty when the reader refused them (refusal then names the clause).
QStringList throughThePainter(const QStringList& lines, QString& refusal)
{
    const SplitRequest split = splitAtFor(lines);
    CForRowArray rows;
    int end = 0;
    if (!ReadForRows(split.rows, rows, end, refusal))
        return {};
    CForRowArray opened;
    EXPECT_TRUE(OpenForRows(split.rows, opened, end));
    QString written;
    {
        Owner owner(split.verbFields);
        CForRowController painter(owner, nullptr, QStringLiteral("ACCOUNT"), &rows);
        WriteForRowsRequest(written, rows);
    }
    QStringList out = split.before;
    for (const QString& line : written.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out << line;
    for (const QString& line : split.rows.mid(end).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out << line.trimmed();
    return out;
}

TEST(ForRoundTrip, SampleRequestsGiveTheSameReportOrAreRefusedByName)
{
    RequestPlace place;
    zolva::examples::EngineRun probe;
    if (!probe.available())
        ZOLVA_SKIP_MISSING() << "the engine program zavize is not built";
    struct Case {
        const char* file;
        const char* dropped;  // a row line left out before the round trip, or null
        const char* refusal;  // what the reader refuses in the whole request, or null
    };
    const Case cases[] = {
        {"PICKUP.ZEX", nullptr, nullptr},
        {"BALANCE.ZEX", nullptr, "RECAP SHARE(1,*)"},
        // The rest of BALANCE.ZEX, without the row that spreads one RECAP over the columns.
        {"BALANCE.ZEX", "RECAP SHARE", nullptr},
    };
    for (const auto& c : cases) {
        QStringList lines = readLines(QStringLiteral(ZOLVA_EXAMPLES "/") + QString::fromUtf8(c.file));
        if (c.dropped != nullptr) {
            const auto at = std::find_if(lines.begin(), lines.end(),
                                         [&](const QString& l) { return l.startsWith(QString::fromUtf8(c.dropped)); });
            ASSERT_NE(at, lines.end()) << c.file;
            lines.erase(at);
        }
        QString refusal;
        const QStringList written = throughThePainter(lines, refusal);
        if (c.refusal != nullptr) {
            EXPECT_TRUE(written.isEmpty()) << c.file;
            EXPECT_EQ(refusal, QString::fromUtf8(c.refusal)) << c.file;
            // Opened in the painter, the refusal is said, and no rows are kept.
            place.boxes.clear();
            CForRowArray rows;
            int end = 0;
            EXPECT_FALSE(OpenForRows(splitAtFor(lines).rows, rows, end)) << c.file;
            EXPECT_EQ(rows.GetCount(), 0) << c.file;
            ASSERT_EQ(place.boxes.size(), 1u) << c.file;
            EXPECT_EQ(place.boxes[0].text, QStringLiteral("RECAP SHARE(1,*) is not currently supported in FOR rows."));
            continue;
        }
        ASSERT_FALSE(written.isEmpty()) << c.file << ": " << refusal.toStdString();
        EXPECT_NE(written, lines) << c.file << ": the painter writes the rows its own way";
        zolva::examples::EngineRun original;
        zolva::examples::EngineRun painted;
        const auto before = original.run(toStd(lines));
        const auto after = painted.run(toStd(written));
        EXPECT_EQ(before.status, 0) << c.file << "\n" << before.output;
        EXPECT_TRUE(before.messages.empty() || before.messages == after.messages) << c.file;
        EXPECT_GT(before.output.size(), 200u) << c.file;
        EXPECT_EQ(after.output, before.output) << c.file << "\n" << written.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace
