// The form tool and the form chooser: the form file found along the application's
// procedure search path, the painter's plain refusal, and the chooser driven with keys.
#include "shell/form_tool.h"

#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"
#include "shell_test_app.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using zolva::shell::CFormChooserDialog;
using zolva::shell::CFormTool;
using zolva::shell::CShellObject;
using zolva::shell::CToolDocument;

using namespace zolva;
using namespace zolva::shell;

namespace {

// The tests drive CFormTool and CFormChooserDialog against an application saved by the fixture,
// whose task origin points at a separate folder holding two form files. Both reach that folder
// only through the application's file name, which the tool takes from its document and the chooser
// from an argument. Message boxes are collected in place_.boxes, so a test clears that list before
// an action and counts it afterwards. The document records the tools handed to ToolClosing and
// lets them close, which shows whether a tool ever reported the end of a session.
class RecordingDocument : public CToolDocument {
public:
    bool ToolClosing(CShellObject* tool) override
    {
        closing << tool;
        return true;
    }
    QList<CShellObject*> closing;
};

// An application whose procedures are in a folder of their own, with two form files.
class FormToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        procs_ = QDir(place_.windowsDir()).filePath(QStringLiteral("procs"));
        QDir().mkpath(procs_);
        // The second name contains a blank, so a form name runs to the end of its FORM line. The
        // mixed case on disk matters too: asking for ORDERS.FRM must still find Orders.frm.
        write(QStringLiteral("Orders.frm"), "FORM ORDERS\nFIELD CUSTOMER\nFORM ORDER LINES\n");
        // There is no FORM line here, so the chooser lists the file but has no form to offer for
        // it.
        write(QStringLiteral("EMPTY.FRM"), "* no forms yet\n");
        engineif::CZOLAPP app;
        // Success is 0 from NEWSAVE but 1 from SAVE. The origin has to be set between the two,
        // because the tests later pass on nothing but the saved file's name.
        ASSERT_EQ(app.NEWSAVE(QStringLiteral("SHOP")), 0);
        app.SETRESOLVEDTASKORIGIN(procs_);
        ASSERT_EQ(app.SAVE(), 1);
        application_ = app.GETFILENAME();
        document_.SetPath(application_);
    }
    void write(const QString& name, const QByteArray& text)
    {
        // The file is flushed and closed when it goes out of scope, so its text is on disk before
        // the next step of SetUp.
        QFile file(QDir(procs_).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    ShellTestPlace place_;
    QString procs_;
    QString application_;
    RecordingDocument document_;
};

TEST_F(FormToolTest, TheFormFileIsFoundAlongTheProcedurePathOrGoesToTheWritePath)
{
    struct Case {
        const char* line;
        const char* form;
        QString path;
    };
    // ORDERS.FRM matches a file and comes back with the spelling on disk. new.frm.bak matches
    // none, so it goes to the procedure folder with everything from the first dot replaced by
    // .FRM; tabs and double blanks separate words as one blank does. Without IN the base name is
    // empty, which leaves just "/.FRM".
    const Case cases[] = {
        {"-WINFORM ORDERS IN ORDERS.FRM", "ORDERS", procs_ + QStringLiteral("/Orders.frm")},
        {"-WINFORM\tNEWFORM  IN\tnew.frm.bak", "NEWFORM", procs_ + QStringLiteral("/new.FRM")},
        {"-WINFORM ORDERS", "ORDERS", procs_ + QStringLiteral("/.FRM")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        place_.boxes.clear();
        // The tool is given the address of this list, so the list is declared first and outlives
        // it.
        QStringList lines{QString::fromLatin1(c.line)};
        CFormTool tool(&lines, &document_, lines.front());
        EXPECT_EQ(tool.formName(), QString::fromLatin1(c.form));
        EXPECT_EQ(tool.formFilePath(), c.path);
        // The painter is not available: it says so, and the tool is not open.
        EXPECT_FALSE(tool.Open());
        ASSERT_EQ(place_.boxes.size(), 1u);
        EXPECT_TRUE(place_.boxes[0].text.contains(QStringLiteral("not available")));
        // A tool that failed to open still counts as modified, yet that does not stop it from
        // closing.
        EXPECT_TRUE(tool.IsModified());
        EXPECT_TRUE(tool.CanClose());
        EXPECT_TRUE(document_.closing.isEmpty()) << "no session began, so none ended";
    }
}

TEST_F(FormToolTest, ALaunchedToolIsDeletedByClose)
{
    QStringList lines{QStringLiteral("-WINFORM ORDERS IN ORDERS")};
    // Launch returns a tool even though the painter refuses to open. The tool lives on the heap
    // and ends through Close, so the test has no delete of its own.
    CFormTool* tool = CFormTool::Launch(&lines, &document_, lines.front());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->procedureLine(), lines.front());
    // Activating opens the form again.
    place_.boxes.clear();
    tool->Activate();
    EXPECT_EQ(place_.boxes.size(), 1u);
    tool->Close();  // deletes it; nothing of it may be used afterwards

    // What counts is the availability at construction: it is switched back on before Open, and
    // Open still fails. Restoring it at once also keeps the setting from reaching later tests.
    forms::setFormsModuleAvailable(false);
    place_.boxes.clear();
    CFormTool withoutLibrary(&lines, &document_, lines.front());
    forms::setFormsModuleAvailable(true);
    EXPECT_FALSE(withoutLibrary.Open());
    ASSERT_EQ(place_.boxes.size(), 1u);
    EXPECT_EQ(place_.boxes[0].text, QStringLiteral("vuzeza.dll"));
    EXPECT_EQ(place_.boxes[0].caption, QStringLiteral("edit_form"));
}

TEST_F(FormToolTest, TheChooserListsFormFilesAndTheirFormsAndGivesBackTheChoice)
{
    CFormChooserDialog dialog(dlg::FormChooserTemplate, QStringLiteral("Choose Form"), nullptr, application_, QString(),
                              QString());
    EXPECT_TRUE(place_.boxes.empty()) << "an empty form file is nothing to look for";
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QComboBox* files = dialog.formFiles();
    QComboBox* forms = dialog.forms();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose Form"));
    QStringList names;
    for (int i = 0; i < files->count(); ++i)
        names << files->itemText(i);
    // Both .frm and .FRM are picked up and the extension is dropped. The order is by name, not by
    // creation, as Orders was written first.
    EXPECT_EQ(names, (QStringList{"EMPTY", "Orders"}));
    EXPECT_TRUE(files->currentText().isEmpty()) << "no file is chosen at first";
    EXPECT_FALSE(dialog.okButton()->isEnabled());

    // Typing a file name and leaving the box lists its forms.
    files->setFocus();
    // The forms are read when the box loses focus, hence the Tab. The lower-case name still finds
    // Orders.frm, and its first form is selected without further input.
    QTest::keyClicks(files->lineEdit(), QStringLiteral("orders"));
    QTest::keyClick(files->lineEdit(), Qt::Key_Tab);
    ASSERT_EQ(forms->count(), 2);
    EXPECT_EQ(forms->itemText(1), QStringLiteral("ORDER LINES"));
    EXPECT_EQ(forms->currentText(), QStringLiteral("ORDERS"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());

    // A file without forms leaves OK disabled.
    files->setFocus();
    // Selecting the old text makes the typed name replace it instead of being added to it.
    files->lineEdit()->selectAll();
    QTest::keyClicks(files->lineEdit(), QStringLiteral("EMPTY"));
    QTest::keyClick(files->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(forms->count(), 0);
    EXPECT_FALSE(dialog.okButton()->isEnabled());

    // Back to the first file with the keyboard, then the second form.
    files->setFocus();
    files->lineEdit()->selectAll();
    QTest::keyClicks(files->lineEdit(), QStringLiteral("Orders"));
    QTest::keyClick(files->lineEdit(), Qt::Key_Tab);
    forms->setFocus();
    // Listing the file again selected its first form, so one Down moves from ORDERS to ORDER
    // LINES.
    QTest::keyClick(forms, Qt::Key_Down);
    EXPECT_EQ(forms->currentText(), QStringLiteral("ORDER LINES"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.GetFormFile(), QStringLiteral("Orders"));
    EXPECT_EQ(dialog.GetFormName(), QStringLiteral("ORDER LINES"));
}

TEST_F(FormToolTest, TheChooserKeepsAFoundOrStarredFileAndClearsAMissingOne)
{
    struct Case {
        const char* file;
        const char* form;
        bool kept;
        bool box;
    };
    // A found name is kept as given, not respelled as on disk. A star is kept with its form and
    // without a box, though no file has that name. A missing file clears the form name as well and
    // shows one box.
    const Case cases[] = {
        {"ORDERS", "ORDER LINES", true, false},
        {"*", "ANY", true, false},
        {"GONE", "OLD", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        place_.boxes.clear();
        CFormChooserDialog dialog(dlg::FormChooserTemplate, QStringLiteral("Form"), nullptr, application_,
                                  QString::fromLatin1(c.file), QString::fromLatin1(c.form));
        EXPECT_EQ(place_.boxes.size(), c.box ? 1u : 0u);
        // The dialog is never opened in this loop, so the check and the clearing happen in the
        // constructor.
        EXPECT_EQ(dialog.GetFormFile(), c.kept ? QString::fromLatin1(c.file) : QString());
        EXPECT_EQ(dialog.GetFormName(), c.kept ? QString::fromLatin1(c.form) : QString());
    }
    CFormChooserDialog dialog(dlg::FormChooserTemplate, QStringLiteral("Form"), nullptr, application_,
                              QStringLiteral("orders"), QStringLiteral("ORDER LINES"));
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Once the dialog is open, the box shows the spelling on disk for the "orders" passed in.
    EXPECT_EQ(dialog.formFiles()->currentText(), QStringLiteral("Orders"));
    EXPECT_EQ(dialog.forms()->currentText(), QStringLiteral("ORDER LINES"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), 0);
}

}  // namespace
