// The one QApplication of the engine-interface test program, made before the
// first test and destroyed after the last; waiting on the event loop; and the
// application's hooks as the shell implements them.
#pragma once

#include "tests/support/qt_app.h"
#include "platform/engineif/czolva.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace zolva::engineif::testing {

// Runs the event loop until done() holds, ten seconds at most.
template <typename Done>
bool waitUntil(Done done)
{
    return QTest::qWaitFor(done, 10000);
}

// The application's hooks as the shell implements them: they note what they
// were given.
class RecordingApplication : public QObject, public ShellApplicationHooks {
public:
    void SetHelpContext(std::uint32_t) override {}
    void SetHelpId(unsigned, std::uint32_t) override {}
    void EndHelpId() override {}
    bool PostShellCommand(const QString& line) override
    {
        lines << line;
        return true;
    }
    bool PostEngineState(unsigned state) override
    {
        states << state;
        return true;
    }
    QStringList lines;
    QList<unsigned> states;
};

}  // namespace zolva::engineif::testing
