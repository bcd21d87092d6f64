// The edit pane: its font from the [FONT] section of ZAVIZE.INI and from the font dialog, the
// colours it takes when built, and closing that deletes it.
#include "pane_fixture.h"

#include "platform/win/profile.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QTimer>

using zolva::editor::CTextPos;
using zolva::editor::TWpEditPane;

using namespace zolva::editor;

namespace {

// Drives a live edit pane to check its font, its palette colours and its deletion on close.
// writeIni puts raw bytes into ZAVIZE.INI in the fixture's temporary directory, which ZOLVA_WINDIR
// names, so a font lookup is expected to see just what the case wrote. The font tests use the pane
// shown by makePane(); the colour and closing tests build one under a host widget of their own,
// because they need to control the moment of construction or deletion.
void writeIni(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A fatal assertion leaves this helper only, not the calling test, which runs on with the
    // failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

class EditPaneTest : public PaneTest {};

TEST_F(EditPaneTest, DefaultFontComesFromTheFontSection)
{
    struct Case {
        const char* name;
        QByteArray ini;  // null: no file
        QString face;
        int size;
    };
    // The long name has 36 characters, 26 letters and 10 digits; the 31 kept are the letters and
    // 01234. A missing key falls back to the default face, while a key with an empty value yields
    // an empty face, so the two must stay apart.
    const Case cases[] = {
        {"no file", QByteArray(), "Swiss Monospaced", 0},
        {"no NAME key", "[FONT]\r\nSIZE=12\r\n", "Swiss Monospaced", 12},
        {"a face of its own", "[font]\r\nname=Courier 10 Pitch\r\n", "Courier 10 Pitch", 0},
        {"an empty value", "[FONT]\r\nNAME=\r\n", "", 0},
        {"a face longer than 31 characters is cut", "[FONT]\r\nNAME=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\n",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 0},
    };
    // One pane serves all the cases. Since they expect different faces, a face remembered from an
    // earlier file would fail here.
    makePane();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(place.iniPath());
        // A null QByteArray leaves the file absent; an empty but non-null one would create an
        // empty file.
        if (!c.ini.isNull())
            writeIni(place.iniPath(), c.ini);
        EXPECT_EQ(defaultFontFace(), c.face);
        EXPECT_EQ(defaultFontSize(), c.size);

        // An empty face asks for the default one. The pitch flag passed is false, yet the pane
        // must report fixed pitch below, so the default face overrides the flag.
        ASSERT_EQ(pane->SetPaneFont(QString(), 0, false, 700, true), 1);
        EXPECT_EQ(pane->fontFaceName(), c.face);
        EXPECT_TRUE(pane->fontFixed()) << "the [FONT] face is always asked with fixed pitch";
        if (c.face.isEmpty()) {
            EXPECT_EQ(pane->paneFont(), QFontDatabase::systemFont(QFontDatabase::GeneralFont))
                << "an empty face gives the system's variable-pitch font";
        } else {
            // The face kept is the one asked; the font drawn is an installed
            // fixed-pitch one, whatever fonts the machine has near the name.
            const QString family = pane->paneFont().family();
            EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
            // Where the machine has the named face, the family drawn may be that face, so the
            // fallback is checked only where it is missing.
            if (!QFontDatabase::hasFamily(c.face)) {
                EXPECT_TRUE(QFontDatabase::isFixedPitch(family)) << family.toStdString();
            }
            EXPECT_TRUE(QFontInfo(pane->paneFont()).fixedPitch()) << "a missing face falls back to a fixed-pitch one";
        }
    }
    // The program only reads the section.
    QFile::remove(place.iniPath());
    // Asking for the default font with no file present must not create one.
    pane->UseDefaultFont(false);
    EXPECT_FALSE(QFile::exists(place.iniPath()));
}

TEST_F(EditPaneTest, PaneFontFieldsAndMetricsFollowTheFont)
{
    makePane();
    setLines({"a", "b", "c"});
    // Measured before the font changes, as the base for the comparisons below.
    const int smallHeight = pane->lineHeight();
    // A negative height gives the character size in pixels, so -30 must come out as a pixel size
    // of 30.
    ASSERT_EQ(pane->SetPaneFont(QStringLiteral("DejaVu Sans"), -30, false, 700, true), 1);
    pane->RefreshMetrics();
    EXPECT_EQ(pane->fontFaceName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(pane->fontHeight(), -30);
    EXPECT_EQ(pane->fontWeight(), 700);
    EXPECT_TRUE(pane->fontItalic());
    EXPECT_FALSE(pane->fontFixed());
    EXPECT_EQ(pane->paneFont().pixelSize(), 30);
    EXPECT_TRUE(pane->paneFont().italic());
    EXPECT_GT(pane->lineHeight(), smallHeight);
    // The division rounds up so that a partial row counts: a 200 pixel viewport with 36 pixel
    // lines gives 235 / 36 = 6 rows, the last one cut.
    EXPECT_EQ(pane->visibleLines(), (pane->viewport()->height() + pane->lineHeight() - 1) / pane->lineHeight());

    // SetFont acts only when both flags are 0.
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(12);
    EXPECT_FALSE(pane->SetFont(mono, 1, 0));
    EXPECT_EQ(pane->fontFaceName(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(pane->SetFont(mono, 0, 0));
    EXPECT_EQ(pane->fontFaceName(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(pane->fontHeight(), -12);
    EXPECT_TRUE(pane->fontFixed());
    EXPECT_LT(pane->lineHeight(), smallHeight + 30);
}

TEST_F(EditPaneTest, ChoosingAFontKeepsTheCaretOnItsLine)
{
    makePane(6);
    QStringList text;
    for (int i = 0; i < 40; ++i)
        text << QStringLiteral("line %1 of the text").arg(i);
    setLines(text);
    setCaret(20, 7);
    const int before = pane->lineHeight();

    bool answered = false;
    // ChooseFont() blocks in the dialog's own event loop, so the answer is queued beforehand and
    // runs once that loop turns. An assertion in the lambda ends the lambda alone, hence the
    // answered flag tested afterwards.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QFont bigger(QStringLiteral("DejaVu Sans Mono"));
        bigger.setPixelSize(before * 2);
        dialog->setCurrentFont(bigger);
        answered = true;
        dialog->accept();
    });
    pane->ChooseFont();
    ASSERT_TRUE(answered);
    EXPECT_EQ(pane->fontFaceName(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_GT(pane->lineHeight(), before);
    EXPECT_EQ(caret(), (CTextPos{20, 0})) << "the caret goes to column 0 of its own line";
    EXPECT_GE(20, pane->topLine());
    EXPECT_LT(20, pane->topLine() + pane->visibleLines());

    // Cancelling changes nothing.
    const QFont kept = pane->paneFont();
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    pane->ChooseFont();
    EXPECT_EQ(pane->paneFont(), kept);
}

TEST_F(EditPaneTest, ColoursAreTakenWhenBuilt)
{
    // The palette belongs to the whole application. The checks before it is put back are
    // non-fatal, so a failing one cannot leave the changed palette to later tests.
    const QPalette saved = QApplication::palette();
    QPalette first = saved;
    first.setColor(QPalette::Text, QColor(1, 2, 3));
    first.setColor(QPalette::Base, QColor(250, 240, 230));
    first.setColor(QPalette::HighlightedText, QColor(9, 8, 7));
    first.setColor(QPalette::Highlight, QColor(10, 20, 200));
    QApplication::setPalette(first);
    QWidget host;
    // Built by hand instead of with makePane(), since the palette has to be in place before the
    // constructor runs.
    auto pane = new TWpEditPane(&host, QRect(0, 0, 100, 50));
    EXPECT_EQ(pane->textColor(), QColor(1, 2, 3));
    EXPECT_EQ(pane->backColor(), QColor(250, 240, 230));
    EXPECT_EQ(pane->selTextColor(), QColor(9, 8, 7));
    EXPECT_EQ(pane->selBackColor(), QColor(10, 20, 200));
    EXPECT_EQ(pane->controlId(), 1);

    QPalette second = first;
    second.setColor(QPalette::Base, Qt::black);
    QApplication::setPalette(second);
    EXPECT_EQ(pane->backColor(), QColor(250, 240, 230)) << "a later change does not recolour it";
    QApplication::setPalette(saved);

    pane->SetTextColor(Qt::red);
    EXPECT_EQ(pane->textColor(), QColor(Qt::red));
}

TEST_F(EditPaneTest, ClosingDeletesThePane)
{
    QWidget host;
    QPointer<TWpEditPane> pane = new TWpEditPane(&host, QRect(0, 0, 100, 50));
    host.show();
    pane->close();
    // QPointer turns null when the object is destroyed. Waiting runs the event loop, so a deferred
    // deletion also passes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.isNull(); }));
}

}  // namespace
