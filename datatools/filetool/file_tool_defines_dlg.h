// "File Tool Defines": the computed fields of one segment of the painted master, one line each,
// added, edited and deleted through the define dialog; every change goes straight into the master.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QRect>
#include <QString>

class QListWidget;
class QPushButton;

namespace zolva::schema {
class CMASTERSEGMENT;
}

namespace zolva::datatools {

inline constexpr unsigned kFileToolDefinesTemplate = 9871;

class CFileToolDefinesDlg : public zolva::ui::CModelessHelpDialog {
    Q_OBJECT
public:
    CFileToolDefinesDlg(QWidget* parent, schema::CMASTERSEGMENT* segment);

    void SetSegment(schema::CMASTERSEGMENT* segment);
    schema::CMASTERSEGMENT* segment() const { return segment_; }
    // Shows the window, or hides it unless it is the window given.
    void Show(bool flag, QWidget* except);
    // The list line of define number n (from 1): "  1. NETPAY / D12.2 = GROSS - TAX".
    static QString LineText(int number, const QString& name, const QString& format, const QString& expression);

    // Add and Edit run the define dialog on all the segment's defines; unless it is cancelled,
    // its list replaces them. Delete removes the selected define.
    void OnAdd();
    void OnEdit();
    void OnDelete();

    QListWidget* list() const { return list_; }
    QPushButton* button(int id) const;

    // The window's place on the screen (its frame's top left and its size), taken again each time it is shown (a window system may
    // still report the place the window had when it was first mapped); a move by the user while
    // it is shown becomes the new place.
    void SetPlace(const QRect& place);
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void fill();
    void runDefineDialog();
    void updateButtons();

    schema::CMASTERSEGMENT* segment_;
    QListWidget* list_ = nullptr;
    QPushButton* buttons_[4]{};
    QRect place_;
};

}  // namespace zolva::datatools
