// The engine channel's conversion rule: text in OEM, paths as the UTF-8 bytes Linux names them
// with, both ways.
#include "platform/engineif/engine_channel.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zolva::engineif;

// Table-driven checks run each line through the encoders that append to an outgoing buffer, then
// take raw answer lines back through decodeAnswerLine. The encoders report success by their return
// value, and a refusal must give a reason and add no bytes.
TEST(EngineChannelTest, TextGoesAsOemAndPathsAsTheirOwnBytes)
{
    struct Case {
        const char* name;
        QString head;
        std::optional<QString> path;      // none: a text line
        std::optional<QByteArray> bytes;  // none: refused
    };
    // In the first row ü becomes 0x81 and ß 0xE1; the literal is split there because a following
    // "e" would be read as another hex digit of the escape. The "no path" row holds an empty
    // QString, not an empty optional, so it goes through encodePathLine and must give "LINES\n"
    // without a trailing blank.
    const Case cases[] = {
        {"text in OEM",
         QString::fromUtf8("-TYPE Gr\u00FC\u00DFe"),
         {},
         QByteArray("-TYPE Gr\x81\xE1"
                    "e\n")},
        {"text OEM lacks", QString::fromUtf8("-TYPE \u20AC"), {}, std::nullopt},
        {"text with a line end", QStringLiteral("-TYPE a\nb"), {}, std::nullopt},
        {"a path with letters OEM has and lacks", QStringLiteral("EX"),
         QString::fromUtf8("/tmp/Pr\u00E9vision_\u20AC.ZEX"),
         QByteArray("EX /tmp/Pr\xC3\xA9vision_\xE2\x82\xAC.ZEX\n")},
        {"a path in another script", QStringLiteral("ZOLPATH"), QString::fromUtf8("/d/\u6C49;/e"),
         QByteArray("ZOLPATH /d/\xE6\xB1\x89;/e\n")},
        {"no path", QStringLiteral("LINES"), QString(), QByteArray("LINES\n")},
        {"a path with a line end", QStringLiteral("EX"), QStringLiteral("a\rb"), std::nullopt},
        {"a path with a NUL", QStringLiteral("EX"), QStringLiteral("a") + QChar(0) + "b", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting with content shows that a sent line is appended and that a refused one leaves
        // earlier output untouched.
        QByteArray out = "before\n";
        QString why;
        const bool sent = c.path ? encodePathLine(c.head, *c.path, out, why) : encodeTextLine(c.head, out, why);
        EXPECT_EQ(sent, c.bytes.has_value());
        EXPECT_EQ(out, "before\n" + c.bytes.value_or(QByteArray()));
        EXPECT_EQ(why.isEmpty(), sent);
    }
}

TEST(EngineChannelTest, AnswersAreOemExceptTheReportFilesPath)
{
    // The same high bytes are read differently by line: 0x94 is ö in plain output, while after
    // OUTPUT WRITE REPORT FILE the three bytes E2 82 AC form one euro sign.
    const std::pair<QByteArray, QString> cases[] = {
        {"OUTPUT WRITE K\x94ln", QString::fromUtf8("OUTPUT WRITE K\u00F6ln")},
        {"SHELL STATBAR \x90T\x90", QString::fromUtf8("SHELL STATBAR \u00C9T\u00C9")},
        {"OUTPUT WRITE REPORT FILE /tmp/\xE2\x82\xAC/report-abcdef",
         QString::fromUtf8("OUTPUT WRITE REPORT FILE /tmp/\u20AC/report-abcdef")},
    };
    for (const auto& [line, text] : cases)
        EXPECT_EQ(decodeAnswerLine(line), text) << line.toStdString();
}
