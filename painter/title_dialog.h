// The column Title dialog: up to five title lines in a text pane, the title font and colour,
// Apply, OK, Cancel and Fonts, with the results handed to the title's editor client.
#pragma once

#include <QDialog>
#include <QString>

#include "painter/printer_dc.h"

class QPushButton;

namespace zolva::editor {
class TWpEditPane;
}

namespace zolva::painter {

using COLORREF = std::uint32_t;
class CTitleEditorClient;

class CColumnTitleDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 200;
    static constexpr int kMaxLines = 5;
    enum : int { kApply = 102, kFonts = 103, kHelp = 104 };

    CColumnTitleDlg(const QString& text, const LOGFONT& font, COLORREF textColor, CTitleEditorClient* owner,
                    QWidget* parent = nullptr);
    ~CColumnTitleDlg() override;

    // The pane's lines joined by CR LF into out; the line count.
    int ReadPaneText(QString& out) const;
    void OnOK();
    void OnCancel();
    void OnApply();
    void OnFonts();

    editor::TWpEditPane* pane() const { return pane_; }
    QPushButton* button(int id) const;
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

private:
    struct Record {
        QString text;
        LOGFONT font;
        COLORREF color = 0;
        bool operator==(const Record& other) const
        {
            return text == other.text && font == other.font && color == other.color;
        }
    };
    bool RefuseTooManyLines(int lines);
    void ShowRecordInPane();

    CPrinterDC dc_;
    Record current_;
    Record baseline_;
    CTitleEditorClient* owner_;
    editor::TWpEditPane* pane_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* fonts_ = nullptr;
    QPushButton* help_ = nullptr;
};

}  // namespace zolva::painter
