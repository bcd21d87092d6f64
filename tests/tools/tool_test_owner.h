// What the command tool tests share: an opener that answers the update question as told and
// records what the tool asked, and an MDI area to open the tools in.
#pragma once

#include "shell/shell_object.h"
#include "tests/shell/shell_test_app.h"
#include "tests/support/qt_settle.h"

#include "platform/ui/message_box.h"

#include <QMainWindow>
#include <QMdiArea>

#include <cstdlib>
#include <memory>
#include <string>

// Lets the windows that closed go (their deferred deletes).
inline void flushDeletes()
{
    zolva::test::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    zolva::test::settle();
}

// ZOLPATH set to the sample application's folder while it lives, then put back as it was.
class SamplePath {
public:
    SamplePath()
    {
        const char* old = std::getenv("ZOLPATH");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("ZOLPATH", ZOLVA_EXAMPLES, 1);
    }
    ~SamplePath()
    {
        if (had_)
            setenv("ZOLPATH", old_.c_str(), 1);
        else
            unsetenv("ZOLPATH");
    }
    SamplePath(const SamplePath&) = delete;
    SamplePath& operator=(const SamplePath&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

using zolva::shell::CShellObject;
using zolva::shell::CToolDocument;

class TestOwner : public CToolDocument {
public:
    int answer = zolva::ui::IDYES;
    int asked = 0;
    unsigned lastBox = 0;
    int closings = 0;
    bool letGo = true;
    int Confirm(std::int16_t, QWidget*, CShellObject*, unsigned boxType) override
    {
        ++asked;
        lastBox = boxType;
        return answer;
    }
    bool ToolClosing(CShellObject*) override
    {
        ++closings;
        return letGo;
    }
};

// A main window with an MDI area of 900 by 700.
struct ToolArea {
    ToolArea()
    {
        testApp();
        window = std::make_unique<QMainWindow>();
        area = new QMdiArea(window.get());
        window->setCentralWidget(area);
        window->resize(900, 700);
        window->show();
        zolva::test::settle();
    }
    std::unique_ptr<QMainWindow> window;
    QMdiArea* area = nullptr;
};
