// Control bars built at run time from a dialog template: one real control per
// template item, reached by its control id through the bar, with an item
// handler of the owner that gives initial texts and takes the notifications.
#pragma once

#include "platform/ui/window_codes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zolva::ui {

// Predefined window-class atoms of template items.
inline constexpr std::uint8_t kClassButton = 0x80;
inline constexpr std::uint8_t kClassEdit = 0x81;
inline constexpr std::uint8_t kClassStatic = 0x82;
inline constexpr std::uint8_t kClassListBox = 0x83;
inline constexpr std::uint8_t kClassScrollBar = 0x84;
inline constexpr std::uint8_t kClassComboBox = 0x85;

// Styles a bar reads.
// (WS_CHILD, WS_VISIBLE, DS_SETFONT, BS_ and SS_ styles: window_codes.h.)

// Type codes of the bar controls.
inline constexpr std::int16_t kBarButton = 128;
inline constexpr std::int16_t kBarEdit = 129;
inline constexpr std::int16_t kBarStatic = 130;
inline constexpr std::int16_t kBarComboBox = 133;
inline constexpr std::int16_t kBarBitmapButton = 134;

// Control ids a bar holds: 0 to 99.
inline constexpr int kBarControlSlots = 100;

// One item of a dialog template, coordinates in dialog units.
struct BarTemplateItem {
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::int16_t id = 0;
    std::uint32_t style = 0;
    std::uint8_t classAtom = kClassStatic;
    QString text;
};

// A dialog template: the header's style and rectangle, then the items.
struct BarTemplate {
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    QString caption;
    std::vector<BarTemplateItem> items;
};

// The program's dialog templates for bars, by id (the owner of a template
// registers it; a later registration replaces the earlier).
void registerBarTemplate(int templateId, BarTemplate barTemplate);
const BarTemplate* findBarTemplate(int templateId);

// Dialog base units: width and height of the dialog font's average character.
QSize dialogBaseUnits();
// A rectangle in dialog units as pixels (x * bx / 4, y * by / 8 ...).
QRect dialogUnitsToPixels(int x, int y, int cx, int cy, QSize baseUnits = dialogBaseUnits());

// The owner's side of a bar. The defaults: no reaction to notifications, the
// template's text as initial text, style 0, no list, the static type.
class CBarItemHandler {
public:
    virtual ~CBarItemHandler();
    virtual void OnClick(int id);
    virtual void OnTextChange(int id, const QString& text);
    virtual void OnSelChange(int id, int index);
    virtual QString GetInitialText(int id, const QString& templateText);
    virtual std::uint32_t GetStyle(int id);
    virtual const QStringList* GetList(int id);
    virtual std::int16_t GetType(int id);
};

// The interface every bar control carries beside its Qt control. An
// operation a control does not offer shows the "Toolbar Error" box naming it
// and answers the default.
class CBarControl {
public:
    CBarControl(CBarItemHandler* handler, std::int16_t typeCode, int id);
    virtual ~CBarControl();

    virtual bool Create(const QString& text, const QRect& rect, QWidget* parent, std::uint32_t style) = 0;
    virtual void SetText(const QString& text);
    virtual void SetBitmap(const QString& name);
    virtual void SetList(const QStringList& list);
    virtual void AddListString(const QString& text);
    virtual void InsertListString(int index, const QString& text);
    virtual void AddList(const QStringList& list);
    virtual void DeleteListString(int index);
    virtual QString GetText();
    virtual int GetCurSel();
    virtual int GetSel(int index);
    virtual QString GetListText(int index);
    virtual void Disable() = 0;
    virtual void Enable() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // In global (screen) coordinates.
    virtual QRect GetWindowRect() const = 0;
    virtual QWidget* GetWindowHandle() = 0;
    void SetId(int id) { id_ = id; }
    int GetId() const { return id_; }
    std::int16_t typeCode() const { return typeCode_; }

protected:
    // The style a control is made with: the one passed, or the handler's with
    // WS_CHILD and WS_VISIBLE when 0 was passed.
    std::uint32_t effectiveStyle(std::uint32_t style) const;
    void notDerived(const char* operation) const;
    CBarItemHandler* handler_;

private:
    std::int16_t typeCode_;
    int id_;
};

class CBarButton : public QPushButton, public CBarControl {
    Q_OBJECT
public:
    CBarButton(CBarItemHandler* handler, int id);
    bool Create(const QString& text, const QRect& rect, QWidget* parent, std::uint32_t style) override;
    void SetText(const QString& text) override;
    QString GetText() override;
    void Disable() override;
    void Enable() override;
    void Show() override;
    void Hide() override;
    QRect GetWindowRect() const override;
    QWidget* GetWindowHandle() override { return this; }
};

class CBarEdit : public QLineEdit, public CBarControl {
    Q_OBJECT
public:
    CBarEdit(CBarItemHandler* handler, int id);
    bool Create(const QString& text, const QRect& rect, QWidget* parent, std::uint32_t style) override;
    void SetText(const QString& text) override;
    QString GetText() override;
    void Disable() override;
    void Enable() override;
    void Show() override;
    void Hide() override;
    QRect GetWindowRect() const override;
    QWidget* GetWindowHandle() override { return this; }
};

// A static text; SS_GRAYRECT makes it a grey rectangle. Disable and Enable do nothing.
class CBarStatic : public QLabel, public CBarControl {
    Q_OBJECT
public:
    CBarStatic(CBarItemHandler* handler, int id);
    bool Create(const QString& text, const QRect& rect, QWidget* parent, std::uint32_t style) override;
    void SetText(const QString& text) override;
    QString GetText() override;
    void Disable() override {}
    void Enable() override {}
    void Show() override;
    void Hide() override;
    QRect GetWindowRect() const override;
    QWidget* GetWindowHandle() override { return this; }
};

class CBarComboBox : public QComboBox, public CBarControl {
    Q_OBJECT
public:
    CBarComboBox(CBarItemHandler* handler, int id);
    bool Create(const QString& text, const QRect& rect, QWidget* parent, std::uint32_t style) override;
    void SetText(const QString& text) override;
    void SetList(const QStringList& list) override;
    void AddListString(const QString& text) override;
    void InsertListString(int index, const QString& text) override;
    void AddList(const QStringList& list) override;
    void DeleteListString(int index) override;
    QString GetText() override;
    int GetCurSel() override;
    QString GetListText(int index) override;
    void Disable() override;
    void Enable() override;
    void Show() override;
    void Hide() override;
    QRect GetWindowRect() const override;
    QWidget* GetWindowHandle() override { return this; }
};

// An owner-drawn button whose faces are the bitmaps named after its text:
// the resources ":/bitmaps/<name>U", "<name>D" and "<name>F" (up, down,
// keyboard-selected). It sizes itself to the up face; without bitmaps it
// shows the name.
class CBarBitmapButton : public QPushButton, public CBarControl {
    Q_OBJECT
public:
    CBarBitmapButton(CBarItemHandler* handler, int id);
    bool Create(const QString& text, const QRect& rect, QWidget* parent, std::uint32_t style) override;
    void SetBitmap(const QString& name) override;
    void Disable() override;
    void Enable() override;
    void Show() override;
    void Hide() override;
    QRect GetWindowRect() const override;
    QWidget* GetWindowHandle() override { return this; }
    const QString& bitmapName() const { return bitmapName_; }
    bool hasBitmaps() const { return hasBitmaps_; }

private:
    void loadBitmaps();
    QWidget* parent_ = nullptr;
    QString bitmapName_;
    bool hasBitmaps_ = false;
};

// The bar. The forwarders ignore an id outside 0-99 or an empty slot
// (answering "", -1 for GetCurSel, 0 otherwise).
class CTemplateBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWindowId = 999;
    // The handler is not owned and must outlive the bar.
    explicit CTemplateBar(CBarItemHandler* handler);
    ~CTemplateBar() override;

    // Builds the bar from the template under parent, placed for the docking
    // side (DOCK_NONE keeps the template's own rectangle). Answers the result
    // of the last control creation (of the window when the template has no
    // items); a missing template leaves a bar without controls and answers false.
    bool Create(int templateId, QWidget* parent, std::int16_t side);

    void SetText(int id, const QString& text);
    void SetBitmap(int id, const QString& name);
    void SetList(int id, const QStringList& list);
    void AddListString(int id, const QString& text);
    void InsertListString(int id, int index, const QString& text);
    void AddList(int id, const QStringList& list);
    void DeleteListString(int id, int index);
    QString GetText(int id);
    int GetCurSel(int id);
    int GetSel(int id, int index);
    QString GetListText(int id, int index);
    void Disable(int id);
    void Enable(int id);
    void Show(int id);
    void Hide(int id);

    // The control in the slot, or null.
    CBarControl* control(int id) const;
    // Whether the bar was laid out rotated (a vertical side for a wide template).
    bool rotated() const { return rotated_; }

private:
    void onClicked(int id);
    void onSelChange(int id, int index);
    void onTextChange(int id, const QString& text);
    std::unique_ptr<CBarControl> makeControl(std::int16_t typeCode, int id);

    CBarItemHandler* handler_;
    std::array<std::unique_ptr<CBarControl>, kBarControlSlots> controls_{};
    bool rotated_ = false;
};

}  // namespace zolva::ui
