// The canvas tests' application object: the one the test program already has, else a plain
// QApplication made on first use.
#pragma once

#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QString>

#include <ostream>

inline QApplication& visTestApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    static int argc = 1;
    static char name[] = "appmgr_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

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
