// The forms library: the form list of a .frm file through its two-call protocol, the
// painter entry that opens nothing and says so, and the failure boxes of a missing
// module or entry.
#include "platform/forms/forms_library.h"

#include "platform/ui/message_box.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace zolva;
using namespace zolva::forms;

namespace {

// Replaces the message box handler for each test, so boxes are gathered in boxes_ and no test
// waits for a user. The handler and the availability switches outlive a fixture, so TearDown puts
// them all back, whatever a test turned off.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler captures this, so it must not stay installed once the fixture is gone; the
        // one it replaces is kept for TearDown.
        oldHandler_ = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
            boxes_.push_back(request);
            return ui::IDOK;
        });
    }
    void TearDown() override
    {
        ui::setMessageBoxHandler(oldHandler_);
        setFormsModuleAvailable(true);
        for (const char* entry : {kEditFormEntry, kCloseFormPainterEntry, kGetFormListEntry})
            setFormsEntryAvailable(entry, true);
    }
    // Writes the text as ORDERS.FRM and gives its path. The QFile closes on return, so the text is
    // on disk before the library reads it. The name is fixed: a second call in one test would
    // overwrite the first form, and the path holds only while dir_ lives.
    QString formFile(const QByteArray& text)
    {
        const QString path = dir_.filePath(QStringLiteral("ORDERS.FRM"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    QTemporaryDir dir_;
    std::vector<ui::MessageBoxRequest> boxes_;
    ui::MessageBoxHandler oldHandler_;
};

TEST(FormNamesTest, FormLinesNameTheForms)
{
    struct Case {
        const char* what;
        const char* text;
        QStringList names;
    };
    // A name runs to the end of its line without the blanks and carriage return there, so inner
    // spaces stay: "Order Lines \r" gives "Order Lines". FORM must be a whole word with a name
    // after it, which is why FORMS, a bare FORM and a FORM with blanks alone give nothing.
    const Case cases[] = {
        {"two forms with their lines",
         "FORM ORDERS\nFIELD A\nFORM Order Lines \r\nFIELD B\n",
         {"ORDERS", "Order Lines"}},
        {"keyword in any case, tab after it", "form one\nForm\ttwo\n", {"one", "two"}},
        {"remarks and look-alikes", "* FORM none\nFORMS many\nFORM\nFORM   \n", {}},
        {"no line end at the end", "FORM LAST", {"LAST"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formNamesOfText(QString::fromUtf8(c.text)), c.names);
    }
}

TEST_F(FormsTest, TheFormListIsAskedForItsSizeAndThenFilled)
{
    const QString path = formFile("FORM ORDERS\nFIELD CUSTOMER\nFORM INVOICE\n");
    CFormPainterLink link;
    ASSERT_TRUE(link.isLoaded());
    const GetFormListEntry list = link.getFormList();
    ASSERT_NE(list, nullptr);

    // Both start at -1, a value no answer gives, so the checks show that the call has set them.
    int count = -1;
    int size = -1;
    // With an empty buffer the call only measures. Each name counts with its line feed: "ORDERS\n"
    // is 7 and "INVOICE\n" is 8, which makes 15. The closing zero byte is not in that size, so the
    // caller adds one for it.
    EXPECT_EQ(list(nullptr, path, {}, &count, &size), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(size, 15);
    std::vector<char> buffer(std::size_t(size) + 1, 'x');
    EXPECT_EQ(list(nullptr, path, buffer, &count, &size), 1);
    EXPECT_STREQ(buffer.data(), "ORDERS\nINVOICE\n");

    // A buffer too small gets what fits and its zero byte.
    std::vector<char> small(4, 'x');
    // Four bytes take three letters and the zero. The size still comes back as the full 15, so a
    // caller can tell that the list was cut.
    list(nullptr, path, small, &count, &size);
    EXPECT_STREQ(small.data(), "ORD");
    EXPECT_EQ(size, 15);

    // The buffer still holds the list from the call before; a file that can't be read must empty
    // it as well as zero both numbers, and it is reported by the answer 0 alone, without a box.
    EXPECT_EQ(list(nullptr, dir_.filePath(QStringLiteral("NONE.FRM")), buffer, &count, &size), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(size, 0);
    EXPECT_STREQ(buffer.data(), "");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(FormsTest, ThePainterOpensNothingAndSaysSo)
{
    const QString path = formFile("FORM ORDERS\n");
    const QByteArray before("FORM ORDERS\n");
    CFormPainterLink link;
    bool completed = false;
    const EditFormEntry edit = link.editForm();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit(
                  nullptr, [&completed] { completed = true; }, path, QStringLiteral("ORDERS"),
                  QStringLiteral("-WINFORM ORDERS IN ORDERS.FRM")),
              0);
    EXPECT_FALSE(completed) << "no session began, so none ends";
    // One box tells the user, and it names the form that was asked for.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.contains(QStringLiteral("not available")));
    EXPECT_TRUE(boxes_[0].text.contains(QStringLiteral("ORDERS")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);

    const CloseFormPainterEntry close = link.closeFormPainter();
    ASSERT_NE(close, nullptr);
    // Closing with no painter open is allowed and adds no second box.
    close();
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(FormsTest, AMissingModuleOrEntryShowsTheStopBoxAndGivesNothing)
{
    // Turning off one entry leaves the others usable: the list lookup gives null and one box,
    // while the edit lookup on the same link still succeeds.
    setFormsEntryAvailable(kGetFormListEntry, false);
    {
        CFormPainterLink link;
        EXPECT_EQ(link.getFormList(), nullptr);
        EXPECT_NE(link.editForm(), nullptr);
    }
    setFormsModuleAvailable(false);
    // Making a link without the module shows no box by itself; each lookup on it does. The three
    // boxes counted below are the list lookup above and the two here.
    CFormPainterLink unloaded;
    EXPECT_LE(unloaded.handle(), 32u);
    EXPECT_EQ(unloaded.editForm(), nullptr);
    EXPECT_EQ(unloaded.closeFormPainter(), nullptr);

    struct Expected {
        const char* caption;
    };
    // The captions stand in the order of the failed lookups, since boxes_ keeps the order in which
    // the boxes came.
    const Expected expected[] = {{kGetFormListEntry}, {kEditFormEntry}, {kCloseFormPainterEntry}};
    ASSERT_EQ(boxes_.size(), std::size(expected));
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        SCOPED_TRACE(expected[i].caption);
        EXPECT_EQ(boxes_[i].text, QString::fromLatin1(kFormsModuleName));
        EXPECT_EQ(boxes_[i].caption, QString::fromLatin1(expected[i].caption));
        // The mask leaves the icon bits alone, so the choice of buttons does not matter here.
        EXPECT_EQ(boxes_[i].style & ui::MB_ICONMASK, ui::MB_ICONSTOP);
    }
}

}  // namespace
