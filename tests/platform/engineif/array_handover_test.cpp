// CZOLVA::EXECUTEZEXFROMARRAY while a procedure of a real zavize waits for the workbench: the
// lines are handed to the paused procedure through the pipe, which runs them in place and goes on.
// The lines may hold a password: no file, nor the session, nor the Output lines ever hold it.
#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_process.h"
#include "platform/ui/message_box.h"
#include "platform/win/directories.h"
#include "test_app.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace zolva;
using namespace zolva::engineif;
using zolva::engineif::testing::waitUntil;

namespace {

// The files under folder whose bytes hold text.
QStringList filesHolding(const QString& folder, const QByteArray& text)
{
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << path;
    }
    return found;
}

class ArrayHandover : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
            boxes_ << request.text;
            return ui::IDOK;
        });
        engine_.setProgram(QStringLiteral(ZOLVA_BINDIR "/zavize"));
        engine_.setShellArguments({});
        engine_.setValuePrompt([](const QString&) { return std::optional<QString>(); });
        QObject::connect(&engine_, &EngineProcess::shellCommandLine, [this](const QString& line) {
            all_ << line;
            if (line.startsWith("OUTPUT WRITE "))
                written_ << line.mid(QStringLiteral("OUTPUT WRITE ").size());
        });
        ASSERT_TRUE(engine_.start());
    }
    void TearDown() override
    {
        engine_.stop();
        EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
        ui::setMessageBoxHandler(previous_);
    }
    // Starts a procedure that pauses for the workbench between two lines.
    void pause()
    {
        ASSERT_TRUE(engine_.runLines({"-TYPE before", "ZOLSHELL WORKBENCH REPORT EDIT", "-TYPE after"}, "WORK"));
        ASSERT_TRUE(waitUntil([&] { return engine_.runToolFlag() == 1; }));
    }

    ui::MessageBoxHandler previous_;
    QStringList boxes_;
    EngineProcess engine_;
    QStringList all_;
    QStringList written_;
};

}  // namespace

TEST_F(ArrayHandover, WhileAProcedureWaitsTheLinesAreHandedToItThroughThePipe)
{
    const QString password = QStringLiteral("Pw-7q3Zx-unique");
    pause();
    CZOLVA().EXECUTEZEXFROMARRAY({"-* SERVER PASSWORD " + password, "-TYPE handed é", ".TYPE dotted"},
                                 QStringLiteral("SERVERS"));
    EXPECT_EQ(engine_.runToolFlag(), 3);
    ASSERT_TRUE(waitUntil([&] { return !engine_.busy(); }));
    // The line that begins with "." reaches the engine as written (it knows no such command).
    ASSERT_EQ(written_.size(), 4) << written_.join('\n').toStdString();
    EXPECT_EQ(written_[0], "before");
    EXPECT_EQ(written_[1], "handed é");
    EXPECT_TRUE(written_[2].contains("UNKNOWN COMMAND: .TYPE (LINE 3 OF SERVERS)")) << written_[2].toStdString();
    EXPECT_EQ(written_[3], "after");
    // No file of TEMP (the private directory is in it) or of the Windows directory holds the
    // password, nor the session or any line the shell was given.
    const QByteArray secret = password.toUtf8();
    const QString temp = QString::fromStdString(win::tempDirectory());
    EXPECT_TRUE(filesHolding(temp, secret).isEmpty()) << filesHolding(temp, secret).join('\n').toStdString();
    const win::PathResult windows = win::windowsDirectory();
    ASSERT_TRUE(windows);
    EXPECT_TRUE(filesHolding(QString::fromStdString(windows.path), secret).isEmpty());
    EXPECT_FALSE(engine_.sessionLines().join('\n').contains(password));
    EXPECT_TRUE(engine_.sessionLines().contains("> RUNTOOL 5 SERVERS"));
    EXPECT_FALSE(all_.join('\n').contains(password));
}

// A wait that a break ended leaves nothing hanging: the answer is no longer taken, and the lines
// then run as lines of their own.
TEST_F(ArrayHandover, AfterTheWaitEndedTheLinesRunOnTheirOwn)
{
    pause();
    engine_.sendBreak();
    ASSERT_TRUE(waitUntil([&] { return !engine_.busy() && engine_.runToolFlag() == 0; }));
    EXPECT_FALSE(engine_.answerRunToolLines({"-TYPE late"}, QStringLiteral("SERVERS")));
    CZOLVA().EXECUTEZEXFROMARRAY({"-TYPE handed"}, QStringLiteral("SERVERS"));
    ASSERT_TRUE(waitUntil([&] { return !engine_.busy(); }));
    EXPECT_EQ(engine_.lastStatus(), 0);
    EXPECT_EQ(written_.last(), "handed");
    EXPECT_FALSE(written_.contains("after"));
    EXPECT_FALSE(written_.contains("late"));
}
