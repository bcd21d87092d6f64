// The Page Setup dialog under the offscreen platform, driven by clicks and keys: the unit switch
// there and back, Defaults then Cancel, OK storing what is shown, papers the printer lacks and
// emptied margins.
#include "painter/page_setup_dlg.h"
#include "painter/paper_sizes.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace zolva::painter;
namespace ids = pagesetupids;
namespace ui = zolva::ui;

// Compares the margins exactly, without a tolerance, because Cancel has to bring back the very
// same values and not recomputed ones.
bool sameSettings(const CPageSettings& a, const CPageSettings& b)
{
    return a.paper == b.paper && a.landscape == b.landscape && a.squeeze == b.squeeze && a.units == b.units &&
           a.topMargin == b.topMargin && a.leftMargin == b.leftMargin && a.bottomMargin == b.bottomMargin &&
           a.rightMargin == b.rightMargin;
}

// A shown Page Setup dialog on its own settings.
struct Shown {
    explicit Shown(const CPageSettings& start) : settings(start), dialog(nullptr, &settings)
    {
        zolva::test::qtApp();
        dialog.show();
        zolva::test::settle();
    }
    // The list of available papers lives outside the dialog, so a test that narrows it must not
    // leave it so for the next one.
    ~Shown() { ResetPaperAvailability(); }
    template <typename T = QWidget>
    T* at(int id)
    {
        // Gives null if the control is of another type, and the callers use the result unchecked,
        // so the type must fit the id.
        return qobject_cast<T*>(dialog.control(id));
    }
    QString text(int id) { return at<QLineEdit>(id)->text(); }
    void click(int id)
    {
        QWidget* w = dialog.control(id);
        // Eight pixels from the left and at half height lies on the mark of a radio button or
        // check box, however wide the control is.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
        zolva::test::settle();
    }
    // Replaces the whole content as a user would. Backspace does the clearing, so an empty text
    // leaves the field empty.
    void type(int id, const QString& text)
    {
        QLineEdit* e = at<QLineEdit>(id);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    // The order is top, left, bottom, right, and the expected lists below follow it.
    QStringList margins()
    {
        return {text(ids::TopMargin), text(ids::LeftMargin), text(ids::BottomMargin), text(ids::RightMargin)};
    }

    // Declared before the dialog, which receives its address in the constructor and works on it
    // directly.
    CPageSettings settings;
    CPageSetupDlg dialog;
};

CPageSettings halfInch()
{
    CPageSettings s;
    s.paper = 12;  // A4
    s.topMargin = s.leftMargin = s.bottomMargin = s.rightMargin = 0.5f;
    return s;
}

TEST(PageSetupDlg, OpensOnTheSettings)
{
    CPageSettings start = halfInch();
    start.landscape = true;
    start.squeeze = false;
    // One margin differs from the rest, so a mix-up between the fields would show.
    start.leftMargin = 1.25f;
    Shown s(start);
    EXPECT_EQ(s.dialog.windowTitle(), QStringLiteral("Page Setup"));
    EXPECT_EQ(s.margins(), (QStringList{"0.500000", "1.250000", "0.500000", "0.500000"}));
    auto* paper = s.at<QComboBox>(ids::Paper);
    // No paper has been marked as available here, so the list holds every row of the table.
    EXPECT_EQ(paper->count(), kPaperRowCount);
    EXPECT_EQ(paper->currentText(), QStringLiteral("A4"));
    EXPECT_TRUE(s.at<QRadioButton>(ids::Landscape)->isChecked());
    EXPECT_TRUE(s.at<QRadioButton>(ids::Inches)->isChecked());
    EXPECT_FALSE(s.at<QCheckBox>(ids::Squeeze)->isChecked());
    EXPECT_TRUE(zolva::test::saveShot(s.dialog.grab(), QStringLiteral("page_setup_dlg.png")));
}

TEST(PageSetupDlg, InchesToCentimetresAndBackShowTheFirstMargins)
{
    Shown s(halfInch());
    s.click(ids::Centimeters);
    // 0.5 * 2.54 = 1.27, shown with six decimals.
    EXPECT_EQ(s.margins(), (QStringList{"1.270000", "1.270000", "1.270000", "1.270000"}));
    // The unit reaches the settings with the click, before OK, which is why Cancel has something
    // to undo.
    EXPECT_EQ(s.settings.units, 1);
    // Clicking the unit already chosen changes nothing.
    s.click(ids::Centimeters);
    EXPECT_EQ(s.text(ids::TopMargin), QStringLiteral("1.270000"));
    s.click(ids::Inches);
    EXPECT_EQ(s.margins(), (QStringList{"0.500000", "0.500000", "0.500000", "0.500000"}));
    EXPECT_EQ(s.settings.units, 0);
}

TEST(PageSetupDlg, ATypedMarginGoesWithTheUnitSwitch)
{
    Shown s(halfInch());
    // The switch has to convert what the field shows, 1 * 2.54 = 2.54. Using the stored 0.5 would
    // give 1.27.
    s.type(ids::TopMargin, QStringLiteral("1"));
    s.click(ids::Centimeters);
    EXPECT_EQ(s.text(ids::TopMargin), QStringLiteral("2.540000"));
}

TEST(PageSetupDlg, DefaultsThenCancelLeavesTheSettingsAsTheyWere)
{
    // Every value set here differs from what Defaults brings, so each of them has to be restored.
    CPageSettings start = halfInch();
    start.units = 1;
    start.landscape = true;
    start.squeeze = false;
    start.topMargin = 2.0f;
    Shown s(start);
    s.click(ids::Inches);
    s.click(ids::Defaults);
    // Defaults puts in its margins with five decimals, unlike the six that a unit switch shows.
    EXPECT_EQ(s.margins(), (QStringList{"0.25000", "0.25000", "0.25000", "0.25000"}));
    EXPECT_EQ(s.at<QComboBox>(ids::Paper)->currentIndex(), 0);
    EXPECT_TRUE(s.at<QRadioButton>(ids::Portrait)->isChecked());
    EXPECT_TRUE(s.at<QCheckBox>(ids::Squeeze)->isChecked());
    // The settings themselves have already changed at this point, so Cancel must restore them from
    // the values the dialog opened with.
    EXPECT_EQ(s.settings.topMargin, 0.25f);
    s.click(ui::IDCANCEL);
    EXPECT_EQ(s.dialog.result(), ui::IDCANCEL);
    EXPECT_TRUE(sameSettings(s.settings, start));
}

TEST(PageSetupDlg, OkStoresWhatIsShown)
{
    Shown s(halfInch());
    // Turns the margins into 1.27 first; a field that can't be read later keeps this converted
    // value and not the original 0.5.
    s.click(ids::Centimeters);
    s.click(ids::Landscape);
    s.click(ids::Squeeze);
    s.type(ids::LeftMargin, QStringLiteral("2.5"));
    s.type(ids::RightMargin, QString());             // emptied: keeps its margin
    s.type(ids::BottomMargin, QStringLiteral("x"));  // no number: keeps its margin
    s.type(ids::TopMargin, QStringLiteral(" 3cm"));  // read up to the number's end
    auto* paper = s.at<QComboBox>(ids::Paper);
    paper->setFocus();
    // Moves the closed list on by one row, from A4 to the next paper.
    QTest::keyClick(paper, Qt::Key_Down);
    s.click(ui::IDOK);
    EXPECT_EQ(s.dialog.result(), ui::IDOK);
    EXPECT_EQ(s.settings.units, 1);
    EXPECT_TRUE(s.settings.landscape);
    EXPECT_FALSE(s.settings.squeeze);
    EXPECT_FLOAT_EQ(s.settings.leftMargin, 2.5f);
    EXPECT_FLOAT_EQ(s.settings.rightMargin, 1.27f);
    EXPECT_FLOAT_EQ(s.settings.bottomMargin, 1.27f);
    EXPECT_FLOAT_EQ(s.settings.topMargin, 3.0f);
    EXPECT_EQ(GetPaperName(s.settings.paper), QStringLiteral("TABLOID")) << "the row after A4";
}

TEST(PageSetupDlg, APaperThePrinterLacksOpensOnTheFirstItHas)
{
    // Has to happen before the dialog is built, so that its list is made from these two papers.
    MarkAvailablePapers(std::vector<std::int16_t>{9, 5});
    CPageSettings start = halfInch();
    start.paper = 0;  // LETTER, which this printer lacks
    Shown s(start);
    auto* paper = s.at<QComboBox>(ids::Paper);
    // Stops the test if the list has another size, before its first row is read.
    ASSERT_EQ(paper->count(), 2);
    EXPECT_EQ(paper->itemText(0), QStringLiteral("LEGAL"));
    EXPECT_EQ(paper->currentIndex(), 0);
    // OK without touching the list stores the paper that is shown, so the LETTER of the start is
    // replaced.
    s.click(ui::IDOK);
    EXPECT_EQ(GetPaperName(s.settings.paper), QStringLiteral("LEGAL"));
}

TEST(PageSetupDlg, PointsShowAsCentimetres)
{
    CPageSettings start = halfInch();
    start.units = 2;
    // 36 points are 36 / 72 = 0.5 inch, which is 1.27 cm.
    start.topMargin = start.leftMargin = start.bottomMargin = start.rightMargin = 36.0f;
    Shown s(start);
    EXPECT_TRUE(s.at<QRadioButton>(ids::Centimeters)->isChecked());
    EXPECT_EQ(s.text(ids::TopMargin), QStringLiteral("1.270000"));
    s.click(ui::IDCANCEL);
    // Opening in centimetres converts the points, and Cancel must still give back unit 2 and the
    // 36.
    EXPECT_TRUE(sameSettings(s.settings, start));
}

TEST(PageSetupDlg, MarginsInInches)
{
    struct Case {
        std::int16_t units;
        double value, inches;
    };
    // All three are half an inch: 0.5 as it is, 1.27 / 2.54 and 36 / 72.
    const Case cases[] = {{0, 0.5, 0.5}, {1, 1.27, 0.5}, {2, 36, 0.5}};
    for (const Case& c : cases) {
        CPageSettings s;
        s.units = c.units;
        EXPECT_DOUBLE_EQ(MarginInInches(c.value, s), c.inches) << "units " << c.units;
    }
    // Leading blanks are skipped and reading stops where the number ends, so .75in gives 0.75, and
    // 1e1 is taken as 10. A sign is accepted, so a negative margin is read as such.
    struct Read {
        const char* text;
        bool read;
        float value;
    };
    const Read reads[] = {{"0.5", true, 0.5f}, {"  2", true, 2.0f},  {".75in", true, 0.75f}, {"-1", true, -1.0f},
                          {"", false, 9.0f},   {"abc", false, 9.0f}, {"1e1", true, 10.0f},   {"1.", true, 1.0f}};
    for (const Read& r : reads) {
        // The 9 is a value no readable text yields, so finding it afterwards shows that a failed
        // read left the margin alone.
        float value = 9.0f;
        EXPECT_EQ(ReadMargin(QString::fromLatin1(r.text), value), r.read) << r.text;
        EXPECT_FLOAT_EQ(value, r.value) << r.text;
    }
}

}  // namespace
