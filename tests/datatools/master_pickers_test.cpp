// The master pickers with the database types: the type list against the data-source table,
// "&Add >>" and the master list, Paint and Assist of the report's data description chooser, the
// files added through the open-file dialog, the watch of an auto-connect run, the generated
// masters it registers and moves, and the file move with its failures.
#include "tests/support/qt_app.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include "datatools/datatools_tools.h"
#include "datatools/file_choosers.h"

#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"
#include "shell/data_sources.h"
#include "shell/shell_settings.h"
#include "shell/tool_launchers.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zolva::datatools {
namespace {

using zolva::engineif::CZOLAPP;

// Copies the row texts in the widget's own order, so a caller that does not care about order has
// to sort the result before comparing.
QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Each test gets a scratch folder, shell settings and a record of message boxes. The settings and
// the box handler are process-wide, so the fixture installs them and takes them out again around
// every test.
class MasterPickersTest : public ::testing::Test {
protected:
    MasterPickersTest() { shell::setShellSettings(&settings); }
    ~MasterPickersTest() override
    {
        // The destructor body runs before the members go, so the shell lets go of the settings
        // pointer, and the box handler with its captured this is dropped, while both are still
        // valid.
        shell::setShellSettings(nullptr);
        ui::setMessageBoxHandler({});
    }

    QString path(const QString& name) const { return QString::fromStdString((dir / name.toStdString()).string()); }
    void touch(const QString& name, const QByteArray& bytes = "x")
    {
        dir.write(name.toStdString(), bytes.toStdString());
    }
    // SALES.QSN with the listed data descriptions; its data path is its own folder unless given.
    QString application(const QStringList& data, const QString& dataOrigin = {})
    {
        engineif::ApplicationFileContent content;
        content.zolvaOrigin = QString::fromStdString(dir.str());
        content.dataOrigin = dataOrigin;
        content.data = data;
        const QString file = path(QStringLiteral("SALES.QSN"));
        // The name is fixed, so a second call in the same test rewrites SALES.QSN: its data list
        // and data path replace the earlier ones instead of adding to them.
        touch(QStringLiteral("SALES.QSN"), engineif::formatApplicationFile(content).toLatin1());
        return file;
    }
    // The action is queued before DoModal starts and runs inside the dialog's own event loop, once
    // the dialog is up. Capturing by reference holds because DoModal blocks until the dialog
    // closes. The action must therefore close the dialog, or the call does not return.
    template <typename Dialog>
    int run(Dialog& dialog, std::function<void(Dialog&)> act)
    {
        QTimer::singleShot(0, &dialog, [&] { act(dialog); });
        return dialog.DoModal();
    }
    // Boxes are answered and kept.
    void answerBoxes(int answer = ui::IDOK)
    {
        // The handler answers at once instead of showing a box that would wait for a user. The
        // kept requests let a test check how many boxes came and what they said.
        ui::setMessageBoxHandler([this, answer](const ui::MessageBoxRequest& r) {
            boxes.push_back(r);
            return answer;
        });
    }

    zolva::test::ScratchDir dir{"pickers"};
    shell::CShellSettings settings{"ZAVIZE.INI", false};
    std::vector<ui::MessageBoxRequest> boxes;
};

TEST_F(MasterPickersTest, TheDatabaseTypesFollowTheDataSourceTable)
{
    struct Case {
        int row;
        std::int16_t kind;
    };
    // The row is an index into shell::kDataSources, not a position in the offered list: the eighth
    // entry is row 10, since rows 7 to 9 are not offered. Kinds need not be unique, as rows 3 and
    // 4 share 24980.
    const Case cases[] = {{0, 24981}, {1, 24983}, {2, 24986}, {3, 24980},
                          {4, 24980}, {5, 24982}, {6, 24984}, {10, 24985}};
    // A wrong size has to stop the test here, because the loop below indexes the offered types by
    // the positions of the cases.
    ASSERT_EQ(OfferedDataTypes().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const OfferedDataType& type = OfferedDataTypes()[i];
        EXPECT_EQ(type.row, cases[i].row);
        EXPECT_EQ(type.kind, cases[i].kind) << type.row;
        const auto& record = shell::kDataSources[static_cast<std::size_t>(type.row)];
        EXPECT_EQ(type.displayName.toStdString(), std::string(record.displayName)) << type.row;
        EXPECT_EQ(record.serverFlag, 1) << type.row;
    }
    // The shown list has ten names against eight offered types, and is sorted without regard to
    // case: dBASE comes after DB2/2 and before Microsoft SQL Server.
    EXPECT_EQ(DataTypeListNames(), (QStringList{"Btrieve", "DB2/2", "dBASE", "Microsoft SQL Server", "ODBC", "Oracle",
                                                "Sybase SQL Server", "Teradata", "ZDX", "ZOLVA"}));
    QStringList suffixes;
    // The suffix is turned into text with its explicit length, so nothing depends on a terminating
    // zero. The comparison then demands the suffixes of the whole table, in table order, not just
    // those of the offered rows.
    for (const auto& record : shell::kDataSources)
        suffixes << QString::fromLatin1(record.suffix.data(), static_cast<qsizetype>(record.suffix.size()));
    EXPECT_EQ(MasterSuffixes(), suffixes);
    // The match ignores case but takes the whole name with its extension: HOLD.MAS is reserved
    // while HOLD.ACX is not, and SYBCOL2.MAS does not count as SYBCOL.MAS.
    for (const char* name : {"SYBCOL.MAS", "sybcol.mas", "HOLD.MAS", "ORATABLE.ACX"})
        EXPECT_TRUE(IsReservedCatalogueName(QString::fromLatin1(name))) << name;
    for (const char* name : {"SYBCOL2.MAS", "EMP.MAS", "HOLD.ACX"})
        EXPECT_FALSE(IsReservedCatalogueName(QString::fromLatin1(name))) << name;
}

TEST_F(MasterPickersTest, AddShowsTheTypeListAndAMasterHidesItAgain)
{
    touch(QStringLiteral("EMP.MAS"));
    touch(QStringLiteral("CAR.MAS"));
    touch(QStringLiteral("OLDCUST.DBF"));
    // The empty data list is what makes the dialog open on the path list; with entries it opens on
    // the application's list, as the chooser test below expects.
    const QString app = application({});
    CMasterTypeListDlg dialog(app, QStringLiteral("Choose a Data Description"), kDataDescriptionTemplate);
    const int result = run<CMasterTypeListDlg>(dialog, [this](CMasterTypeListDlg& d) {
        // No data entries: the path list, with the dBASE files, names without extensions.
        EXPECT_TRUE(d.pathRadio()->isChecked());
        QStringList names = items(d.list());
        names.sort();
        EXPECT_EQ(names, (QStringList{"CAR", "EMP", "OLDCUST"}));
        EXPECT_EQ(d.okButton()->text(), QStringLiteral("&Paint"));
        EXPECT_FALSE(d.okButton()->isEnabled());
        EXPECT_FALSE(d.assistButton()->isEnabled());
        EXPECT_FALSE(d.typeList()->isVisible());
        EXPECT_FALSE(d.addToListButton()->isVisible());
        // The button opens the type list and disables itself. It becomes available again when a
        // master is chosen and the type list goes away.
        QTest::mouseClick(d.addMoreButton(), Qt::LeftButton);
        EXPECT_TRUE(d.typeList()->isVisible());
        EXPECT_TRUE(d.typeList()->isEnabled());
        EXPECT_TRUE(d.typeLabel()->isVisible());
        EXPECT_TRUE(d.addToListButton()->isEnabled());
        EXPECT_FALSE(d.addMoreButton()->isEnabled());
        EXPECT_EQ(items(d.typeList()), DataTypeListNames());
        zolva::test::saveShot(d.grab(), QStringLiteral("picker_type_list.png"));
        // Row 3 is Microsoft SQL Server, counting from Btrieve as 0. Choosing a type is not
        // choosing a master, so Paint must stay disabled.
        d.typeList()->setCurrentRow(3);
        EXPECT_FALSE(d.okButton()->isEnabled());
        // The row is looked up by its text because the order of the path list is not fixed by this
        // test. Selecting a master reverses the state set by the add button and enables both Paint
        // and Assist.
        d.list()->setCurrentRow(d.list()->row(d.list()->findItems(QStringLiteral("EMP"), Qt::MatchExactly).front()));
        EXPECT_FALSE(d.typeList()->isVisible());
        EXPECT_FALSE(d.addToListButton()->isEnabled());
        EXPECT_TRUE(d.addMoreButton()->isEnabled());
        EXPECT_TRUE(d.okButton()->isEnabled());
        EXPECT_TRUE(d.assistButton()->isEnabled());
        QTest::mouseClick(d.assistButton(), Qt::LeftButton);
    });
    // Assist closes the dialog with 2, where the OK button gives 1 and Escape 0. The result is the
    // row's text, so a master chosen from the path list comes back without its extension.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(dialog.GetResult(), QStringLiteral("EMP"));
}

TEST_F(MasterPickersTest, TheReportsDataDescriptionChooserPaintsAssistsOrCancels)
{
    touch(QStringLiteral("EMP.MAS"));
    const QString app = application({QStringLiteral("EMP.MAS")});
    RegisterDataTools();
    // Setting an empty chooser hands back the one RegisterDataTools installed. The test calls that
    // one directly, and no chooser stays registered afterwards.
    const shell::DataDescriptionChooser chooser = shell::setDataDescriptionChooser({});
    ASSERT_TRUE(chooser);
    struct Case {
        const char* name;
        const char* button;  // object name of the button pressed, or "Escape"
        int result;
        const char* chosen;
    };
    const Case cases[] = {{"paint", "1", 1, "EMP.MAS"}, {"assist", "10038", 2, "EMP.MAS"}, {"escape", "", 0, ""}};
    for (const Case& c : cases) {
        // The chooser builds its dialog itself, so the test has no object to hand to run(). The
        // queued action finds it as the active modal widget once the chooser's event loop is
        // running.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<CMasterTypeListDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr) << c.name;
            EXPECT_TRUE(d->appListRadio()->isChecked()) << c.name;
            // An empty button name stands for the Escape key, which must give result 0 and an
            // empty name even though the application lists a master.
            if (*c.button == '\0') {
                QTest::keyClick(d, Qt::Key_Escape);
                return;
            }
            // The application's list shows names with their extension, hence EMP.MAS in the
            // answers and not EMP as from the path list.
            d->list()->setCurrentRow(0);
            QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
        });
        const shell::ChooserAnswer answer = chooser(app);
        EXPECT_EQ(answer.result, c.result) << c.name;
        EXPECT_EQ(answer.name, QString::fromLatin1(c.chosen)) << c.name;
    }
}

TEST_F(MasterPickersTest, TheNewMasterPickerKeepsItsNameAndSuffixAndHasTheTypeList)
{
    const QString app = application({QStringLiteral("SALES.MAS")});
    CNewMasterPickDlg dialog(app, QStringLiteral("New"), kNewMasterPickTemplate);
    const int result = run<CNewMasterPickDlg>(dialog, [](CNewMasterPickDlg& d) {
        EXPECT_EQ(d.assistButton(), nullptr);
        EXPECT_EQ(d.okButton()->text(), QStringLiteral("&OK"));
        QTest::mouseClick(d.addMoreButton(), Qt::LeftButton);
        EXPECT_TRUE(d.typeList()->isVisible());
        // Typing a name is enough to enable OK here, with no row selected in a list. The type list
        // opened just before does not stand in the way.
        QTest::keyClicks(d.nameEdit(), QStringLiteral("ORDERS"));
        EXPECT_TRUE(d.okButton()->isEnabled());
        // If FIX were not in the combo box, findText would give -1 and clear the choice, and the
        // check of GetSuffix below would fail.
        d.suffixCombo()->setCurrentIndex(d.suffixCombo()->findText(QStringLiteral("FIX")));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.GetResult(), QStringLiteral("ORDERS"));
    EXPECT_EQ(dialog.GetSuffix(), QStringLiteral("FIX"));
}

TEST_F(MasterPickersTest, MovingAFileCopiesItThenDeletesTheSourceAndKeepsItOnFailure)
{
    answerBoxes();
    const QByteArray bytes(1000, 'm');  // several blocks and a short one
    touch(QStringLiteral("A.MAS"), bytes);
    EXPECT_TRUE(CMasterTypeListDlg::MoveDataFile(path("A.MAS"), path("B.MAS")));
    EXPECT_FALSE(QFile::exists(path("A.MAS")));
    // Reading the destination back proves the whole content arrived, including the last block,
    // which a test of existence alone would not show.
    QFile moved(path("B.MAS"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), bytes);
    EXPECT_TRUE(boxes.empty());

    struct Case {
        const char* name;
        QString source, destination;
        const char* told;
    };
    touch(QStringLiteral("C.MAS"));
    // The first case fails on reading, the second on writing, since the folder nowhere is never
    // created. The told text tells the two failures apart.
    const Case cases[] = {
        {"no source", path("NONE.MAS"), path("D.MAS"), "cannot be read"},
        {"no destination folder", path("C.MAS"), path("nowhere/C.MAS"), "cannot be written"},
    };
    for (const Case& c : cases) {
        // Boxes are cleared for each case, so a size of 1 means that this one failure was reported
        // exactly once.
        boxes.clear();
        EXPECT_FALSE(CMasterTypeListDlg::MoveDataFile(c.source, c.destination)) << c.name;
        ASSERT_EQ(boxes.size(), 1U) << c.name;
        EXPECT_TRUE(boxes[0].text.contains(QLatin1StringView(c.told))) << c.name << boxes[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(c.destination)) << c.name;
    }
    // The source may be deleted only after a complete copy, so the master must survive the move
    // that could not write its destination.
    EXPECT_TRUE(QFile::exists(path("C.MAS")));
}

// Runs in the scratch folder as the current directory, as the engine's generated masters do.
class CurrentDirectory {
public:
    // The old directory is stored by the initializer before the body changes it. The current
    // directory belongs to the whole process, so it has to be put back for later tests; as a local
    // object this goes before the fixture's scratch folder does.
    explicit CurrentDirectory(const QString& directory) : before_(QDir::currentPath()) { QDir::setCurrent(directory); }
    ~CurrentDirectory() { QDir::setCurrent(before_); }

private:
    QString before_;
};

// The dialog's watch, with the engine given by the test.
class WatchedPicker : public CMasterPickDlg {
public:
    using CMasterPickDlg::CMasterPickDlg;
    // The test sets these fields between ticks and the overrides below hand them to the watch, so
    // no engine has to run.
    bool busy = false;
    int runTool = 0;
    QString status;
    void begin() { BeginWatch(); }
    void tick() { OnTimer(); }
    int collect() { return CollectGeneratedMasters(); }
    void fillPath() { FillFromPath(); }

protected:
    bool EngineBusy() override { return busy; }
    int EngineRunToolFlag() override { return runTool; }
    QString StatusText() override { return status; }
    // Writes land in the same field that StatusText reads, so the test can see what the dialog
    // puts in place of the marker.
    void SetStatusText(const QString& text) override { status = text; }
};

TEST_F(MasterPickersTest, GeneratedMastersAreRegisteredMovedWithTheirCompanionsAndOldOnesLeft)
{
    answerBoxes(ui::IDYES);
    CurrentDirectory here(QString::fromStdString(dir.str()));
    QDir(QString::fromStdString(dir.str())).mkdir(QStringLiteral("data"));
    // The data path names the folder data, which differs from the current directory. This is what
    // makes the collection move the masters instead of leaving them.
    const QString app = application({}, path("data"));
    for (const char* name : {"NEWTAB.MAS", "NEWTAB.ACX", "OLD.MAS", "SYBCOL.MAS"})
        touch(QString::fromLatin1(name));
    QFile old(path("OLD.MAS"));
    // Qt sets a file time only on an open file, so the master is opened before it is aged.
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    old.close();
    WatchedPicker dialog(app, QStringLiteral("Pick"), kMasterPickTemplate);
    // The run is taken to have begun a minute ago: files touched just now count as its work, while
    // OLD.MAS, dated two days back, is older than the run and is left alone.
    dialog.setRunStart(QDateTime::currentSecsSinceEpoch() - 60);
    // The four rows cover an old master, a recent one with a reserved catalogue name, a new one
    // with a companion, and a name with no file behind it.
    for (const char* name : {"OLD", "SYBCOL", "NEWTAB", "MISSING"})
        dialog.list()->addItem(QString::fromLatin1(name));
    // The count is of files moved, not of masters: NEWTAB.MAS and its companion NEWTAB.ACX make 2.
    // The second part of the test returns 0 although it registers a master.
    EXPECT_EQ(dialog.collect(), 2);
    EXPECT_TRUE(QFile::exists(path("data/NEWTAB.MAS")));
    EXPECT_TRUE(QFile::exists(path("data/NEWTAB.ACX")));
    EXPECT_FALSE(QFile::exists(path("NEWTAB.MAS")));
    EXPECT_TRUE(QFile::exists(path("OLD.MAS")));
    EXPECT_TRUE(QFile::exists(path("SYBCOL.MAS")));
    // A fresh CZOLAPP reads the application file again, so this checks what was stored. The
    // companion moves with its master but is not registered itself.
    QStringList registered;
    CZOLAPP(app, 1).GETDATALIST(registered);
    EXPECT_EQ(registered, QStringList{"NEWTAB.MAS"});
    EXPECT_TRUE(boxes.empty());

    // A write path that is the current directory keeps the masters where they are.
    touch(QStringLiteral("SECOND.MAS"));
    // This is the same SALES.QSN written anew with an empty list, which is why SECOND.MAS alone is
    // expected below and NEWTAB.MAS is gone.
    const QString here2 = application({}, QString::fromStdString(dir.str()));
    WatchedPicker same(here2, QStringLiteral("Pick"), kMasterPickTemplate);
    same.setRunStart(QDateTime::currentSecsSinceEpoch() - 60);
    same.list()->addItem(QStringLiteral("SECOND"));
    EXPECT_EQ(same.collect(), 0);
    EXPECT_TRUE(QFile::exists(path("SECOND.MAS")));
    CZOLAPP(here2, 1).GETDATALIST(registered);
    EXPECT_EQ(registered, QStringList{"SECOND.MAS"});
}

TEST_F(MasterPickersTest, TheWatchWaitsForTheEngineThenForTheMarker)
{
    answerBoxes();
    CurrentDirectory here(QString::fromStdString(dir.str()));
    const QString app = application({});
    struct Case {
        const char* name;
        bool busyAtOnce;
        int ticksToPhase1;
    };
    // An engine seen busy on the first tick moves the watch to phase 1 with the count still at 0.
    // One that is never seen busy is given up on when the count reaches 51, so a run that ended
    // very quickly cannot hold the watch in phase 0.
    for (const Case& c : {Case{"starts at once", true, 0}, Case{"never seen starting", false, 51}}) {
        WatchedPicker dialog(app, QStringLiteral("Pick"), kMasterPickTemplate);
        dialog.setRunStart(QDateTime::currentSecsSinceEpoch() - 60);
        dialog.begin();
        ASSERT_TRUE(dialog.watching()) << c.name;
        EXPECT_EQ(dialog.watchInterval(), 100) << c.name;
        // The flag is set after begin(), so it is the tick, not the start of the watch, that
        // notices the busy engine.
        dialog.busy = c.busyAtOnce;
        int ticks = 0;
        // tick() calls OnTimer directly, so no real time has to pass. The limit of 100 ends the
        // loop even if the phase never changes.
        while (dialog.watchPhase() == 0 && ticks < 100) {
            dialog.tick();
            ++ticks;
        }
        EXPECT_EQ(dialog.watchTicks(), c.ticksToPhase1) << c.name;
        EXPECT_EQ(dialog.watchPhase(), 1) << c.name;
        EXPECT_EQ(dialog.watchInterval(), 500) << c.name;
        // Busy, or no marker yet: the watch goes on.
        dialog.busy = true;
        dialog.status = QStringLiteral("Auto-connect done");
        dialog.tick();
        EXPECT_TRUE(dialog.watching()) << c.name;
        dialog.busy = false;
        dialog.status = QStringLiteral("Running");
        dialog.tick();
        EXPECT_TRUE(dialog.watching()) << c.name;
        // The marker ends it: the status is cleared, the path list filled, the new master chosen.
        touch(QStringLiteral("GENMAS.MAS"));
        dialog.status = QStringLiteral("Auto-connect done.");
        dialog.tick();
        EXPECT_FALSE(dialog.watching()) << c.name;
        EXPECT_EQ(dialog.watchInterval(), 0) << c.name;
        // The status is overwritten with 21 blanks, not set to an empty string.
        EXPECT_EQ(dialog.status, QString(21, u' ')) << c.name;
        ASSERT_NE(dialog.list()->currentItem(), nullptr) << c.name;
        EXPECT_EQ(dialog.list()->currentItem()->text(), QStringLiteral("GENMAS.MAS")) << c.name;
        // After the collection the dialog stands on the application's list, where the new master
        // appears under its full name and is already selected, so OK can be pressed at once.
        EXPECT_TRUE(dialog.appListRadio()->isChecked()) << c.name;
        EXPECT_TRUE(dialog.okButton()->isEnabled()) << c.name;
        // The file is removed so that the next case again starts without a generated master in the
        // folder.
        QFile::remove(path("GENMAS.MAS"));
    }
}

TEST_F(MasterPickersTest, AddedFilesJoinTheApplicationAndTheirFolderTheDataPathOnce)
{
    answerBoxes();
    QDir(QString::fromStdString(dir.str())).mkpath(QStringLiteral("DATA"));
    QDir(QString::fromStdString(dir.str())).mkpath(QStringLiteral("DATA2"));
    for (const char* name : {"DATA/EMP.DBF", "DATA/DEPT.DBF", "DATA/NOTES.TXT", "DATA/CARS.MAS"})
        touch(QString::fromLatin1(name));
    const QString data = path("DATA");
    struct Case {
        const char* name;
        QString origin;
        QString mask;
        QStringList picked;
        QString originAfter;
        QStringList registered;
    };
    // The second origin ends in a semicolon, and no second one is added before the new folder. In
    // the third, DATA with a trailing slash counts as the same folder and the path stays as
    // written. In the last, the folder joins the path although the text file itself is not
    // registered.
    const Case cases[] = {
        {"one master", QString(), QStringLiteral("*.mas"), {QStringLiteral("CARS.MAS")}, data, {"CARS.MAS"}},
        {"two dBASE files and a text",
         path("DATA2") + u';',
         QStringLiteral("*.dbf"),
         {QStringLiteral("EMP.DBF"), QStringLiteral("DEPT.DBF"), QStringLiteral("NOTES.TXT")},
         path("DATA2") + u';' + data,
         {"EMP.DBF", "DEPT.DBF"}},
        {"the folder is there already",
         path("DATA2") + u';' + data + u'/',
         QStringLiteral("*.dbf"),
         {QStringLiteral("EMP.DBF")},
         path("DATA2") + u';' + data + u'/',
         {"EMP.DBF"}},
        {"a text only", QString(), QStringLiteral("*.dbf"), {QStringLiteral("NOTES.TXT")}, data, {}},
    };
    for (const Case& c : cases) {
        const QString app = application({}, c.origin);
        CMasterPickDlg dialog(app, QStringLiteral("Pick"), kMasterPickTemplate);
        // AddDataFiles blocks in its file dialog, so the answer is queued first. The dialog is
        // sought by object name below the active modal widget, and otherwise taken to be that
        // widget.
        QTimer::singleShot(0, [&] {
            auto* files = QApplication::activeModalWidget()->findChild<QFileDialog*>(QStringLiteral("AddDataFiles"));
            if (files == nullptr)
                files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr) << c.name;
            EXPECT_EQ(files->windowTitle(), QStringLiteral("Add")) << c.name;
            // The filter is widened to all files so that the mask of the case does not keep
            // NOTES.TXT from being picked. Leaving it out of the application is then the picker's
            // own decision.
            files->setNameFilter(QStringLiteral("All (*)"));
            files->setDirectory(data);
            QStringList quoted;
            // Several names go into the file dialog's line as quoted words with blanks between
            // them, for example "EMP.DBF" "DEPT.DBF" "NOTES.TXT".
            for (const QString& p : c.picked)
                quoted << u'"' + p + u'"';
            files->findChild<QLineEdit*>()->setText(quoted.join(u' '));
            QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
        });
        // The filter text is a description and a pattern, each closed by a bar: the mask *.mas
        // gives Files (*.mas)|*.mas| here.
        dialog.AddDataFiles(c.mask, QStringLiteral("Files (") + c.mask + QStringLiteral(")|") + c.mask + u'|');
        CZOLAPP after(app, 1);
        QString origin;
        after.GETRESOLVEDDATAORIGIN(origin);
        EXPECT_EQ(origin, c.originAfter) << c.name;
        QStringList registered;
        after.GETDATALIST(registered);
        EXPECT_EQ(registered, c.registered) << c.name;
        // The case with the text file registers nothing, so there is no new row to look for.
        // Otherwise the first file registered must be the selected one.
        if (!c.registered.isEmpty()) {
            ASSERT_NE(dialog.list()->currentItem(), nullptr) << c.name;
            EXPECT_EQ(dialog.list()->currentItem()->text(), c.registered.front()) << c.name;
        }
    }
}

}  // namespace
}  // namespace zolva::datatools
