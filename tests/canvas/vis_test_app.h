// The canvas tests' application object (tests/support/qt_app.h) and how their points and
// rectangles print.
#pragma once

#include "tests/support/qt_app.h"

#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline QApplication& visTestApp()
{
    return zolva::test::qtApp();
}

inline void PrintTo(const QPoint& p, std::ostream* out)
{
    *out << '(' << p.x() << ", " << p.y() << ')';
}

// Rectangles print as (left, top, right, bottom) with right and bottom exclusive.
inline void PrintTo(const QRect& r, std::ostream* out)
{
    *out << '(' << r.x() << ", " << r.y() << ", " << r.x() + r.width() << ", " << r.y() + r.height() << ')';
}
