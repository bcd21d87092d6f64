// Every TABLE request of the sample application read into the model, or refused with the message
// that names what the painter cannot hold; the two totals requests of CATEGORY alike; and sample
// requests cut at random places read or refused with a message, never a crash.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <random>
#include <string>
#include <vector>

#include "request_fixture.h"

namespace {

using zolva::request::test::ParsedRequest;
using zolva::request::test::RequestPlace;

struct SampleRequest {
    QString file;
    int index = 0;  // from 1 within its file
    QString text;
};

// The TABLE requests of the sample procedures: from TABLE FILE to the END or RUN line.
std::vector<SampleRequest> sampleRequests()
{
    std::vector<SampleRequest> requests;
    const QDir examples(QStringLiteral(ZOLVA_EXAMPLES));
    for (const QString& name : examples.entryList({QStringLiteral("*.ZEX")}, QDir::Files, QDir::Name)) {
        QFile file(examples.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
        QStringList current;
        int index = 0;
        for (const QString& raw : lines) {
            const QString line = QString(raw).remove(QLatin1Char('\r'));
            if (current.isEmpty() && !line.trimmed().startsWith(QLatin1String("TABLE FILE")))
                continue;
            current << line;
            const QString word = line.trimmed();
            if (word == QLatin1String("END") || word == QLatin1String("RUN")) {
                requests.push_back({name, ++index, current.join(QLatin1Char('\n'))});
                current.clear();
            }
        }
    }
    return requests;
}

TEST(SampleRequestsTest, EverySampleRequestIsReadOrRefusedWithItsMessage)
{
    struct Expected {
        const char* file;
        int index;
        const char* message;  // empty: read into the model
    };
    const Expected expected[] = {
        // A RECAP spread over the columns is no row the FOR rows hold.
        {"BALANCE.ZEX", 1, "RECAP SHARE(1,*) is not currently supported in FOR rows."},
        {"BALANCE.ZEX", 2, ""},
        {"BRANCHES.ZEX", 1, ""},
        {"BRANCHES.ZEX", 2, ""},
        {"CATEGORY.ZEX", 1, ""},
        {"CATEGORY.ZEX", 2, ""},
        {"JOINED.ZEX", 1, "MULTI-PASS is not currently supported."},
        {"JOINED.ZEX", 2, "MULTI-PASS is not currently supported."},
        {"LEDGER.ZEX", 1, ""},
        {"LEDGER.ZEX", 2, ""},
        {"LEDGER.ZEX", 3, ""},
        {"MARGINS.ZEX", 1, "On Table Subhead/Subfoot Not Supported"},
        // The computed fields of a DEFINE FILE that has not run are no fields yet.
        {"NETSALES.ZEX", 1, "Cannot find field 'NET_UNITS'"},
        // An &-variable stands in the request's texts as it is written.
        {"ONEREGION.ZEX", 1, ""},
        {"PASSES.ZEX", 1, "MULTI-PASS is not currently supported."},
        {"PAYROLL.ZEX", 1, "Cannot find field 'EXTRA_PAY'"},
        {"PAYROLL.ZEX", 2, ""},
        {"PICKUP.ZEX", 1, ""},
        {"PRICES.ZEX", 1, ""},
        {"REGIONS.ZEX", 1, ""},
        {"STYLED.ZEX", 1, ""},
        {"SUBHEADS.ZEX", 1, ""},
    };
    const auto requests = sampleRequests();
    ASSERT_EQ(requests.size(), std::size(expected));
    for (size_t i = 0; i < requests.size(); ++i) {
        const auto& r = requests[i];
        const auto& e = expected[i];
        const std::string name = r.file.toStdString() + " #" + std::to_string(r.index);
        ASSERT_EQ(r.file, QLatin1String(e.file)) << name;
        ASSERT_EQ(r.index, e.index) << name;
        RequestPlace place;
        ParsedRequest parsed(r.text);
        // The opener's lines are never changed, refused or not.
        EXPECT_EQ(parsed.lines, r.text.split(QLatin1Char('\n'))) << name;
        if (*e.message == '\0') {
            EXPECT_EQ(parsed.result, 1) << name << ": " << place.texts().toStdString();
            EXPECT_TRUE(place.boxes.empty()) << name;
            EXPECT_FALSE(parsed.request->verbGroups.IsEmpty()) << name;
        } else {
            EXPECT_EQ(parsed.result, 0) << name;
            EXPECT_EQ(place.texts(), QLatin1String(e.message)) << name;
        }
    }
}

TEST(SampleRequestsTest, TotalsOnTheTableAndOnTheSortPhrasesGiveTheSameModel)
{
    const auto requests = sampleRequests();
    std::vector<QString> models;
    for (const auto& r : requests) {
        if (r.file != QLatin1String("CATEGORY.ZEX"))
            continue;
        RequestPlace place;
        ParsedRequest parsed(r.text);
        ASSERT_EQ(parsed.result, 1) << place.texts().toStdString();
        models.push_back(zolva::request::test::modelText(*parsed.request)
                             .replace(QStringLiteral("REVENUE"), QStringLiteral("UNITS")));
    }
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0], models[1]);
    EXPECT_EQ(models[0], QStringLiteral("SUM{UNITS, BY REGION, ACROSS CATEGORY} rowtotal columntotal"));
}

TEST(SampleRequestsTest, RequestsCutAtRandomPlacesAreReadOrRefused)
{
    const auto requests = sampleRequests();
    std::mt19937 random(11);
    RequestPlace place;
    for (int round = 0; round < 200; ++round) {
        const auto& r = requests[random() % requests.size()];
        const auto cut = static_cast<qsizetype>(random() % static_cast<unsigned>(r.text.size() + 1));
        const QString text = r.text.left(cut);
        place.boxes.clear();
        ParsedRequest parsed(text);
        // A refusal always says why; a request read says nothing.
        EXPECT_EQ(place.boxes.empty(), parsed.result == 1) << text.toStdString();
        EXPECT_EQ(parsed.lines, r.text.left(cut).split(QLatin1Char('\n')));
    }
}

}  // namespace
