// The WYD editor's file kinds and its settings in section "zvved" of ZAVIZE.INI,
// with the Tab size and File Characteristic dialogs of its Options menu.
#pragma once

#include "platform/ui/help_dialog.h"
#include "shell/shell_settings.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace zolva::editor {

// One file kind: extension (upper case, no point), description, the longest
// line that typing may make, and whether typed letters are upper-cased.
struct CFileKindDesc {
    QString extension;
    QString description;
    std::int16_t maxLineLength = 80;
    std::int16_t allUpper = 0;
};

// The editor's file kinds: the working list (changed by the settings and the
// File Characteristic dialog), the five built-in kinds (never changed) and
// the current kind. Built from the string table.
class CFileKindTable {
public:
    CFileKindTable();

    // The kind of a file name, as a string id 16474 (ZEX) ... 16478 (OTHER):
    // no point, or a point in front, gives ZEX; else the three characters after
    // the last point, compared case-sensitively with MAS, DAT, FTM, ZEX.
    static int KindIdOfName(const QString& name);

    // Makes the working kind with the id's built-in extension current (the
    // last working kind when none has it); answers the current kind.
    const CFileKindDesc& SelectKind(int kindId);
    // SelectKind(KindIdOfName(name)).
    const CFileKindDesc& SelectKindOfName(const QString& name);

    const CFileKindDesc& Current() const;
    std::size_t CurrentIndex() const { return current_; }
    void SetCurrentIndex(std::size_t index);

    std::vector<CFileKindDesc>& Working() { return working_; }
    const std::vector<CFileKindDesc>& Working() const { return working_; }
    const std::vector<CFileKindDesc>& Defaults() const { return defaults_; }

    // A setting read for an extension: the working kind with it takes the
    // values; when none has it, a new kind with it (the ZEX kind's
    // description) is appended first.
    void ApplySetting(const QString& extension, std::int16_t maxLineLength, std::int16_t allUpper);

private:
    std::vector<CFileKindDesc> working_;
    std::vector<CFileKindDesc> defaults_;
    std::size_t current_ = 0;
};

// The frame's settings: loaded from "zvved" when made, written back when
// destroyed (or by Save).
class CEditorOptions : public shell::CIniFile {
public:
    static constexpr const char* kSection = "zvved";

    // kinds is the frame's table (not owned); name is the frame's title.
    CEditorOptions(CFileKindTable* kinds, const QString& name, std::string fileName = "ZAVIZE.INI");
    ~CEditorOptions() override;

    // Both answer 1.
    int Load() override;
    int Save() override;

    QString fontName;
    std::int16_t fontSize = 0;
    std::int16_t fixedPitch = 1;
    std::int16_t italic = 0;
    std::int16_t weight = 0;
    QString name;
    std::int16_t tabSize = 8;
    std::int16_t showStatus = 1;
    // Left, top, right, bottom, relative to the MDI client.
    QRect windowRect{QPoint(25, 25), QPoint(500, 500)};

    CFileKindTable* kinds() const { return kinds_; }

private:
    CFileKindTable* kinds_;
};

// Template 16417 "Tab size": the range 2 to 100 and the pane's tab size.
// Default shows 8 and sets it at once; OK sets a legal value, else message
// 16446 and the dialog stays.
class CTabSizeDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CTabSizeDlg(QWidget* parent, int tabSize, std::function<void(int)> setTabSize);

    QLineEdit* edit() const { return edit_; }
    QPushButton* defaultButton() const { return default_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // A legal tab size: 2 to 100.
    static bool IsLegalTabSize(long value);

protected:
    void accept() override;

private:
    QLineEdit* edit_;
    QPushButton* ok_;
    QPushButton* default_;
    QPushButton* cancel_;
    std::function<void(int)> setTabSize_;
};

// Template 16424 "File Characteristic": edits the working kinds of a table.
class CFileCharDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CFileCharDlg(QWidget* parent, CFileKindTable* kinds);

    QListWidget* list() const { return list_; }
    QRadioButton* allUpperButton() const { return allUpper_; }
    QRadioButton* mixedCaseButton() const { return mixed_; }
    QLineEdit* lengthEdit() const { return length_; }
    QLabel* descriptionLabel() const { return description_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* defaultButton() const { return default_; }
    QPushButton* cancelButton() const { return cancel_; }

    // A legal maximum line length: 80 to 2000.
    static bool IsLegalLineLength(long value);

protected:
    void accept() override;

private:
    void show(const CFileKindDesc& kind);
    void showSelected();
    void showDefault();
    bool apply();

    CFileKindTable* kinds_;
    QListWidget* list_;
    QRadioButton* allUpper_;
    QRadioButton* mixed_;
    QLineEdit* length_;
    QLabel* description_;
    QPushButton* ok_;
    QPushButton* save_;
    QPushButton* default_;
    QPushButton* cancel_;
};

}  // namespace zolva::editor
