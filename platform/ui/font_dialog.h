// The program's own font dialog: the installed faces, Regular/Bold/Italic styles, sizes 4 to
// 127 points, Underline as the only effect, a colour box, a sample, and OK, Cancel, Apply, Help.
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;

namespace zolva::ui {

struct FontChoice {
    QString face;
    int points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
};

// What a caller lets the user choose: the sizes offered, and whether underline and colour are.
struct FontLimits {
    int minPoints = 4;
    int maxPoints = 127;
    bool effects = true;
};

class CFontDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1543;
    static constexpr int kMinPoints = 4;
    static constexpr int kMaxPoints = 127;

    // Apply hands the current choice over without closing.
    using ApplyHandler = std::function<void(const FontChoice&)>;
    CFontDialog(const FontChoice& start, QWidget* parent = nullptr, ApplyHandler apply = {}, FontLimits limits = {});

    FontChoice choice() const;
    // Modal: true and the choice on OK; nothing changes on Cancel.
    static bool ChooseFont(FontChoice& choice, QWidget* parent = nullptr, ApplyHandler apply = {},
                           FontLimits limits = {});

    QListWidget* faceList() const { return faces_; }
    QComboBox* styleBox() const { return style_; }
    QListWidget* sizeList() const { return sizes_; }
    QCheckBox* underlineBox() const { return underline_; }
    QComboBox* colorBox() const { return color_; }
    QLabel* sample() const { return sample_; }

private:
    void UpdateSample();

    QListWidget* faces_;
    QComboBox* style_;
    QListWidget* sizes_;
    QCheckBox* underline_;
    QComboBox* color_;
    QLabel* sample_;
    ApplyHandler apply_;
};

}  // namespace zolva::ui
