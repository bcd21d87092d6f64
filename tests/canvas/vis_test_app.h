// The canvas tests' application object: the one the test program already has, else a plain
// QApplication made on first use and deleted after the last test (before the program's exit,
// where Qt's own objects would go first).
#pragma once

#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline std::unique_ptr<QApplication>& visOwnTestApp()
{
    static std::unique_ptr<QApplication> app;
    return app;
}

inline QApplication& visTestApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    static int argc = 1;
    static char name[] = "canvas_tests";
    static char* argv[] = {name, nullptr};
    visOwnTestApp() = std::make_unique<QApplication>(argc, argv);
    return *visOwnTestApp();
}

class VisTestAppEnvironment : public testing::Environment {
public:
    void TearDown() override { visOwnTestApp().reset(); }
};

inline testing::Environment* const visTestAppEnvironment =
    testing::AddGlobalTestEnvironment(new VisTestAppEnvironment);

inline void PrintTo(const QPoint& p, std::ostream* out)
{
    *out << '(' << p.x() << ", " << p.y() << ')';
}

// Rectangles print as (left, top, right, bottom) with right and bottom exclusive.
inline void PrintTo(const QRect& r, std::ostream* out)
{
    *out << '(' << r.x() << ", " << r.y() << ", " << r.x() + r.width() << ", " << r.y() + r.height()
         << ')';
}
