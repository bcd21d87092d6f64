// What the tools' pages made in code share: a control named by its id (the tests find it by the
// name), a push button that never becomes the default, and the text of a data description's
// parse result.
#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

namespace zolva::tools {

template <typename W>
W* named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

inline QPushButton* pushButton(QWidget* parent, int id, const char* text)
{
    auto* b = named(new QPushButton(QString::fromUtf8(text), parent), id);
    b->setAutoDefault(false);
    return b;
}

// The message of CFileFieldList::FillFieldList's result for a data description that cannot be used.
inline QString MasterParseMessage(int result)
{
    switch (result) {
        case 1:
            return QStringLiteral("Cannot find master file");
        case 3:
            return QStringLiteral("ZOLVA is busy: Cannot parse Master file");
        case 4:
            return QStringLiteral("Incorrect Password");
        case 5:
            return QStringLiteral("Error in Define in Master file");
        default:
            return QStringLiteral("Error encountered while parsing master file");
    }
}

}  // namespace zolva::tools
